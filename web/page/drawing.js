// The window's painting in its 720 x 460 design space (or the narrow one below): header, the MASS and LIFT cards with
// their meters, the footer's level meters, the settings panel's backdrop, and the dials.

const css = getComputedStyle(document.documentElement);
const colour = (name) => css.getPropertyValue(`--${name}`).trim();

// Colour helpers: #rrggbb in, rgba()/hex out.
function rgb(hex) { const n = parseInt(hex.slice(1), 16); return [(n >> 16) & 255, (n >> 8) & 255, n & 255]; }
function rgba(hex, alpha) { const [r, g, b] = rgb(hex); return `rgba(${r},${g},${b},${alpha})`; }
function mix(hexA, hexB, amount) {
    const a = rgb(hexA), b = rgb(hexB);
    return `rgb(${a.map((v, i) => Math.round(v + (b[i] - v) * amount)).join(',')})`;
}

function roundedRect(g, x, y, w, h, r) {
    g.beginPath();
    g.roundRect(x, y, Math.max(0, w), Math.max(0, h), r);
}

function text(g, value, font, fill, x, y, w, h, align = 'left') {
    g.font = font;
    g.fillStyle = fill;
    g.textBaseline = 'middle';
    g.textAlign = align;
    g.fillText(value, align === 'right' ? x + w : x, y + h / 2);
}

const ui = (size, bold) => `${bold ? 'bold ' : ''}${size}px "Segoe UI", "Open Sans", sans-serif`;
const mono = (size) => `${size}px Consolas, "JetBrains Mono", monospace`;

function segmentBar(g, x, y, w, h, proportion, fill) {
    const pitch = w / 36;
    const lit = Math.min(36, Math.max(0, Math.round(proportion * 36)));
    for (let i = 0; i < 36; ++i) {
        g.fillStyle = i < lit ? rgba(fill, 0.53 + 0.47 * i / 36) : '#392f43';
        roundedRect(g, x + i * pitch, y, pitch - 2, h, 1.2);
        g.fill();
    }
}

function card(g, x, title, subtitle, label, value, proportion, accent) {
    const y = 87, w = 329, h = 282;
    const gradient = g.createLinearGradient(x, y, x, y + h);
    gradient.addColorStop(0, mix(accent, '#2b2334', 0.94));
    gradient.addColorStop(1, '#211a2a');
    g.fillStyle = gradient;
    roundedRect(g, x, y, w, h, 10); g.fill();
    g.strokeStyle = mix(accent, colour('outlineColour'), 0.86); g.lineWidth = 1;
    roundedRect(g, x + 0.5, y + 0.5, w - 1, h - 1, 10); g.stroke();
    g.fillStyle = accent;
    roundedRect(g, x + 18, y + 19, 3, 19, 1.5); g.fill();
    text(g, title, ui(25, true), colour('textColour'), x + 30, 101, 270, 27);
    text(g, subtitle, ui(14), colour('mutedTextColour'), x + 18, 133, 285, 17);
    g.fillStyle = colour('panelColour');
    roundedRect(g, x + 14, 312, w - 28, 45, 6); g.fill();
    g.strokeStyle = colour('outlineColour');
    roundedRect(g, x + 14.5, 312.5, w - 29, 44, 6); g.stroke();
    text(g, label, ui(12, true), colour('mutedTextColour'), x + 25, 318, 121, 16);
    text(g, value, mono(12), accent, x + 116, 318, w - 141, 16, 'right');
    segmentBar(g, x + 25, 341, w - 50, 5, proportion, accent);
}

const decibels = (level) => (level > 0 ? Math.max(-60, 20 * Math.log10(level)) : -60);

const levelText = (level) => { const d = decibels(level); return `${d <= -60 ? '\u2212\u221e' : d.toFixed(1)} dBFS`; };
const reductionOf = (meters) => (meters.gainReductionDb < 0.05 ? 0 : meters.gainReductionDb);
const liftReading = (meters) => (meters.liftHighPassHz > 0 ? `HP ${frequencyText(meters.liftHighPassHz)}` : 'Full range');

// What the meters show, as words for a screen reader.
export function meterText(meters) {
    return `Input ${levelText(meters.inputPeak)}, output ${levelText(meters.outputPeak)}, `
           + `gain reduction ${reductionOf(meters).toFixed(1)} dB, Lift ${liftReading(meters)}`;
}

function levelMeter(g, label, level, x) {
    const d = decibels(level);
    const fill = d >= 0 ? '#ff826f' : '#d1c3dd';
    text(g, label, ui(13, true), colour('textColour'), x, 393, 70, 16);
    text(g, levelText(level), mono(13), fill, x + 100, 393, 129, 16, 'right');
    segmentBar(g, x, 414, 229, 6, (d + 60) / 60, fill);
}

export function frequencyText(hz) {
    return hz >= 1000 ? `${(hz * 0.001).toFixed(2)} kHz` : `${Math.round(hz)} Hz`;
}

// The two ways the window is laid out: the plug-in's, and for a screen narrower than the
// plug-in's smallest size the same cards at the same size one above the other, the Lift card
// and each level meter moved by `lift`, `input` and `output`.
export const layouts = {
    wide: { width: 720, height: 460, lift: [0, 0], input: [0, 0], output: [0, 0] },
    narrow: { width: 377, height: 817, lift: [-343, 295], input: [4, 295], output: [-339, 357] },
};

function shifted(g, [dx, dy], paint) {
    g.save();
    g.translate(dx, dy);
    paint();
    g.restore();
}

// meters: { inputPeak, outputPeak, gainReductionDb, liftHighPassHz, ambienceLevel }
export function paintBackdrop(canvas, meters, { settingsOpen, ascend, layout = layouts.wide }) {
    const g = canvas.getContext('2d');
    const { width, height } = layout;
    g.fillStyle = colour('windowColour');
    g.fillRect(0, 0, width, height);

    const header = g.createLinearGradient(20, 0, 400, 74);
    header.addColorStop(0, '#302235'); header.addColorStop(1, '#19151f');
    g.fillStyle = header; g.fillRect(0, 0, width, 74);
    const rule = g.createLinearGradient(24, 73, width - 24, 73);
    rule.addColorStop(0, rgba(colour('massAccent'), 0.7)); rule.addColorStop(1, rgba(colour('liftAccent'), 0.36));
    g.fillStyle = rule; g.fillRect(24, 73, width - 48, 1);
    text(g, 'TAVORN', ui(34, true), colour('textColour'), 24, 13, 216, 48);
    text(g, 'VELLURANT', ui(15, true), colour('mutedTextColour'), width - 149, 19, 126, 35, 'right');

    const reduction = reductionOf(meters);
    card(g, 24, 'MASS', 'Compression & saturation', 'Gain reduction', `${reduction.toFixed(1)} dB`, reduction / 12, colour('massAccent'));

    if (settingsOpen) {
        g.fillStyle = colour('panelColour');
        roundedRect(g, 149, 156, 190, 144, 6); g.fill();
        g.strokeStyle = colour('outlineColour');
        roundedRect(g, 149.5, 156.5, 189, 143, 6); g.stroke();
        text(g, 'Voicing', ui(14, true), colour('textColour'), 161, 166, 77, 21);
        text(g, 'Tone', ui(14, true), colour('textColour'), 161, 194, 100, 17);
        text(g, 'Warm', ui(12), colour('mutedTextColour'), 161, 235, 49, 14);
        text(g, 'Bright', ui(12), colour('mutedTextColour'), 217, 235, 41, 14, 'right');
        text(g, 'Input drive', ui(14, true), colour('textColour'), 161, 253, 120, 17);
    }

    shifted(g, layout.lift, () => card(g, 367, 'LIFT', ascend ? 'Reverb bloom & rising layer' : 'Filter sweep & ambience',
                                       ascend ? 'Reverb + rise' : 'Ambience', liftReading(meters),
                                       (decibels(meters.ambienceLevel) + 60) / 60, colour('liftAccent')));

    if (layout === layouts.wide) {
        g.fillStyle = colour('panelColour');
        roundedRect(g, 24, 382, 672, 54, 8); g.fill();
        g.strokeStyle = colour('outlineColour');
        roundedRect(g, 24.5, 382.5, 671, 53, 8); g.stroke();
        g.fillStyle = colour('outlineColour'); g.fillRect(360, 394, 1, 29);
        levelMeter(g, 'Input', meters.inputPeak, 70);
        levelMeter(g, 'Output', meters.outputPeak, 413);
        return;
    }
    // One strip for each meter, as wide as a card.
    for (const [offset, label, level, x] of [[layout.input, 'Input', meters.inputPeak, 70], [layout.output, 'Output', meters.outputPeak, 413]]) {
        const [dx, dy] = offset;
        g.fillStyle = colour('panelColour');
        roundedRect(g, 24, 382 + dy, 329, 54, 8); g.fill();
        g.strokeStyle = colour('outlineColour');
        roundedRect(g, 24.5, 382.5 + dy, 328, 53, 8); g.stroke();
        shifted(g, [dx, dy], () => levelMeter(g, label, level, x));
    }
}

const startAngle = 3.926991, endAngle = 8.63938; // 225 to 495 degrees, clockwise from twelve o'clock

// The hover ring only: keyboard focus is the page's own outline around the dial, which must
// stand apart from hover.
export function paintDial(canvas, position, accent, { hovered }) {
    const g = canvas.getContext('2d');
    const w = canvas.width, h = canvas.height;
    g.clearRect(0, 0, w, h);
    const cx = w * 0.5, cy = h * 0.5, r = Math.min(w, h) * 0.398;
    const span = endAngle - startAngle, v = startAngle + span * position;
    const at = (a, rho) => [cx + rho * Math.sin(a), cy - rho * Math.cos(a)];
    const arc = (from, to, radius, width, stroke) => {
        g.beginPath();
        g.arc(cx, cy, radius, from - Math.PI / 2, to - Math.PI / 2);
        g.lineWidth = width; g.lineCap = 'round'; g.strokeStyle = stroke; g.stroke();
    };

    g.lineWidth = 1; g.strokeStyle = '#82708e';
    for (let i = 0; i <= 10; ++i) {
        const a = startAngle + span * i / 10;
        g.beginPath(); g.moveTo(...at(a, i % 5 === 0 ? r + 5 : r + 7)); g.lineTo(...at(a, r + 9)); g.stroke();
    }
    arc(startAngle, endAngle, r, 4, '#55455f');
    if (position > 0) { arc(startAngle, v, r, 8, rgba(accent, 0.12)); arc(startAngle, v, r, 4, accent); }

    const d = r * 1.53, kx = cx - d / 2, ky = cy - d / 2;
    const ellipse = (x, y, size) => { g.beginPath(); g.ellipse(x + size / 2, y + size / 2, Math.max(0, size / 2), Math.max(0, size / 2), 0, 0, 2 * Math.PI); };
    ellipse(kx - 3, ky - 1, d + 6); g.fillStyle = '#100c17'; g.fill();
    const body = g.createLinearGradient(kx, ky, kx + d, ky + d);
    body.addColorStop(0, mix(accent, '#41344d', 0.92)); body.addColorStop(1, '#251d30');
    ellipse(kx, ky, d); g.fillStyle = body; g.fill();
    g.lineWidth = 1;
    ellipse(kx + 0.5, ky + 0.5, d - 1); g.strokeStyle = '#756382'; g.stroke();
    ellipse(kx + 5, ky + 5, d - 10); g.strokeStyle = '#4f405c'; g.stroke();
    if (hovered) { ellipse(kx - 2, ky - 2, d + 4); g.strokeStyle = rgba(accent, 0.55); g.stroke(); }

    g.beginPath(); g.moveTo(...at(v, 0.48 * r)); g.lineTo(...at(v, 0.67 * r));
    g.lineWidth = 2.6; g.lineCap = 'butt'; g.strokeStyle = accent; g.stroke();
}

export { colour };
