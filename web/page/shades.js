// The window's colours as CSS colour strings: the palette's by name (palette.css, taken from the
// editor's), and the opacities and mixes the drawing makes of a #rrggbb colour.
const css = getComputedStyle(document.documentElement);
export const colour = (name) => css.getPropertyValue(`--${name}`).trim();

function rgb(hex) { const n = parseInt(hex.slice(1), 16); return [(n >> 16) & 255, (n >> 8) & 255, n & 255]; }

export function rgba(hex, alpha) { const [r, g, b] = rgb(hex); return `rgba(${r},${g},${b},${alpha})`; }

// hexA taken `amount` of the way towards hexB.
export function mix(hexA, hexB, amount) {
    const a = rgb(hexA), b = rgb(hexB);
    return `rgb(${a.map((v, i) => Math.round(v + (b[i] - v) * amount)).join(',')})`;
}
