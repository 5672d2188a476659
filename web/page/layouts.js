// The two ways the window is laid out: the plug-in's, and for a screen narrower than the
// plug-in's smallest size the same cards at the same size one above the other. There the Lift
// card takes the footer's place under the Mass card, and under it each level meter has a strip
// of its own, as wide as a card, with the meter centred in it. `mass`, `lift`, `input` and
// `output` are how far each card and meter is moved from its place in the plug-in's window; the brand keeps its distance from
// the window's right edge, narrowed so it never reaches the identity.
import { design } from './design.js';

const { card, footer, header, levelMeter } = design;
const gap = 8; // between the narrow layout's meter strips, and the identity and the brand
const margin = card.mass.x;
const narrowWidth = card.mass.width + 2 * margin;
const brandRight = narrowWidth - (design.width - header.brand.x - header.brand.width);
const brandLeft = header.identity.x + header.identity.width + gap;
const liftShift = [card.mass.x - card.lift.x, footer.panel.y - card.lift.y];
const meterX = card.mass.x + (card.mass.width - levelMeter.bar.width) / 2;
const stripShift = (origin, row) => [meterX - origin.x, liftShift[1] + row * (footer.panel.height + gap)];
const output = stripShift(levelMeter.outputOrigin, 1);

export const layouts = {
    wide: { width: design.width, height: design.height, brand: header.brand, mass: [0, 0], lift: [0, 0], input: [0, 0], output: [0, 0] },
    narrow: { width: narrowWidth, height: footer.panel.y + output[1] + footer.panel.height + margin,
              brand: { ...header.brand, x: brandLeft, width: brandRight - brandLeft },
              mass: [0, 0], lift: liftShift, input: stripShift(levelMeter.inputOrigin, 0), output },
};
