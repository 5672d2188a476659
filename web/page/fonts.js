// The window's two faces as CSS asks for them: the name the editor asks for, the embedded open
// face that stands in for it, then the generic family.
import { design } from './design.js';

const generic = { words: 'system-ui, sans-serif', numbers: 'monospace' };

export function families(face) {
    const { name, standIn } = design.typefaces[face];
    return `"${name}", "${standIn}", ${generic[face]}`;
}

// A font of the design table ({ face, height, bold }) as a CSS font.
export const cssFont = ({ face, height, bold }) => `${bold ? 'bold ' : ''}${height}px ${families(face)}`;
