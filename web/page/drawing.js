// The window's painting from the editor's own design table (design.js, written at build time from
// source/editor/WindowDesign.h): the header with its artwork, the MASS and LIFT cards with their
// meters, the footer's level meters, the settings panel's backdrop, and the dials. Every position,
// size, shade, font and word comes from the table; the narrow layout only moves what it draws.
import { design } from './design.js';
import { colour, rgba, mix } from './shades.js';
import { cssFont } from './fonts.js';
import { layouts } from './layouts.js';
import { highPassText, isFullScale, levelProportion, levelText, litSegments, reductionProportion, reductionText } from './meter-text.js';

const moved = ({ x, y, width, height }, dx, dy) => ({ x: x + dx, y: y + dy, width, height });
const inset = ({ x, y, width, height }, by) => ({ x: x + by, y: y + by, width: width - 2 * by, height: height - 2 * by });

function roundedRect(g, { x, y, width, height }, corner) {
    g.beginPath();
    g.roundRect(x, y, Math.max(0, width), Math.max(0, height), corner);
}

function ellipse(g, { x, y, width, height }) {
    g.beginPath();
    g.ellipse(x + width / 2, y + height / 2, Math.max(0, width / 2), Math.max(0, height / 2), 0, 0, 2 * Math.PI);
}

// A line of the table ({ box, font, align }), moved by (dx, dy).
function text(g, value, line, fill, dx = 0, dy = 0) {
    const { x, y, width, height } = moved(line.box, dx, dy);
    g.font = cssFont(line.font);
    g.fillStyle = fill;
    g.textBaseline = 'middle';
    g.textAlign = line.align;
    g.fillText(value, line.align === 'right' ? x + width : x, y + height / 2);
}

// A filled rounded panel with a one-pixel outline inside its edge.
function panel(g, box, corner) {
    g.fillStyle = colour('panelColour');
    roundedRect(g, box, corner); g.fill();
    g.strokeStyle = colour('outlineColour'); g.lineWidth = 1;
    roundedRect(g, inset(box, 0.5), corner); g.stroke();
}

// The header's two pictures, as the editor's window draws them; a missing identity leaves its
// title in words, a missing brand leaves nothing.
const picture = (source) => { const image = new Image(); image.src = source; return image.decode().then(() => image, () => null); };
const [identityPicture, brandPicture] = await Promise.all([picture('identity.svg'), picture('brand.png')]);

// As large as fits the box, centred in it.
function drawWithin(g, image, { x, y, width, height }) {
    const scale = Math.min(width / image.naturalWidth, height / image.naturalHeight);
    const w = image.naturalWidth * scale, h = image.naturalHeight * scale;
    g.drawImage(image, x + (width - w) / 2, y + (height - h) / 2, w, h);
}

// The band and its rule reach the window's right edge.
function header(g, layout) {
    const look = design.header;
    const stretch = layout.width - design.width;
    const band = g.createLinearGradient(look.shadeFrom.x, look.shadeFrom.y, look.shadeTo.x, look.shadeTo.y);
    band.addColorStop(0, look.shadeFromColour); band.addColorStop(1, look.shadeToColour);
    g.fillStyle = band;
    g.fillRect(look.band.x, look.band.y, look.band.width + stretch, look.band.height);
    const { x, y, width, height } = look.rule;
    const rule = g.createLinearGradient(x, y, x + width + stretch, y);
    rule.addColorStop(0, rgba(colour('massAccent'), look.ruleMassAlpha)); rule.addColorStop(1, rgba(colour('liftAccent'), look.ruleLiftAlpha));
    g.fillStyle = rule;
    g.fillRect(x, y, width + stretch, height);
    if (identityPicture) drawWithin(g, identityPicture, look.identity);
    else text(g, look.title.text, look.title, colour('textColour'));
    if (brandPicture) drawWithin(g, brandPicture, layout.brand);
}

function segmentBar(g, box, proportion, fill) {
    const { segments, gap, corner, firstAlpha, alphaRise, unlitColour } = design.segmentBar;
    const pitch = box.width / segments;
    const lit = litSegments(proportion);
    for (let i = 0; i < segments; ++i) {
        g.fillStyle = i < lit ? rgba(fill, firstAlpha + alphaRise * i / segments) : unlitColour;
        roundedRect(g, { x: box.x + i * pitch, y: box.y, width: pitch - gap, height: box.height }, corner);
        g.fill();
    }
}

function card(g, box, words, value, proportion, accent) {
    const look = design.card;
    const { x, y } = box;
    const shade = g.createLinearGradient(x, y, x, y + box.height);
    shade.addColorStop(0, mix(accent, look.topColour, look.topColourMix));
    shade.addColorStop(1, look.bottomColour);
    g.fillStyle = shade;
    roundedRect(g, box, look.corner); g.fill();
    g.strokeStyle = mix(accent, colour('outlineColour'), look.outlineMix); g.lineWidth = 1;
    roundedRect(g, inset(box, 0.5), look.corner); g.stroke();
    g.fillStyle = accent;
    roundedRect(g, moved(look.tab, x, y), look.tabCorner); g.fill();
    text(g, words.title, look.title, colour('textColour'), x, y);
    text(g, words.subtitle, look.subtitle, colour('mutedTextColour'), x, y);
    panel(g, moved(look.meterStrip, x, y), look.meterStripCorner);
    text(g, words.meterLabel, look.meterLabel, colour('mutedTextColour'), x, y);
    text(g, value, look.meterValue, accent, x, y);
    segmentBar(g, moved(look.meterBar, x, y), proportion, accent);
}

function levelMeter(g, label, level, origin) {
    const look = design.levelMeter;
    const fill = isFullScale(level) ? look.fullScaleColour : look.colour;
    text(g, label, look.label, colour('textColour'), origin.x, origin.y);
    text(g, levelText(level), look.value, fill, origin.x, origin.y);
    segmentBar(g, moved(look.bar, origin.x, origin.y), levelProportion(level), fill);
}

function settingsPanel(g) {
    const look = design.settingsPanel;
    panel(g, look.area, look.corner);
    for (const heading of look.headings) text(g, heading.text, heading, colour('textColour'));
    for (const hint of look.hints) text(g, hint.text, hint, colour('mutedTextColour'));
}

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
    const { cardWords, footer } = design;
    const meter = design.levelMeter;
    g.fillStyle = colour('windowColour');
    g.fillRect(0, 0, width, height);
    header(g, layout);

    card(g, design.card.mass, cardWords.mass, reductionText(meters.gainReductionDb), reductionProportion(meters.gainReductionDb),
         colour('massAccent'));
    if (settingsOpen) settingsPanel(g);
    shifted(g, layout.lift, () => card(g, design.card.lift, ascend ? cardWords.liftRising : cardWords.lift,
                                       highPassText(meters.liftHighPassHz), levelProportion(meters.ambienceLevel), colour('liftAccent')));

    if (layout === layouts.wide) {
        panel(g, footer.panel, footer.corner);
        const { x, y, width: w, height: h } = footer.divider;
        g.fillStyle = colour('outlineColour'); g.fillRect(x, y, w, h);
        levelMeter(g, meter.inputLabel, meters.inputPeak, meter.inputOrigin);
        levelMeter(g, meter.outputLabel, meters.outputPeak, meter.outputOrigin);
        return;
    }
    // One strip for each meter, as wide as a card.
    for (const [offset, label, level, origin] of [[layout.input, meter.inputLabel, meters.inputPeak, meter.inputOrigin],
                                                  [layout.output, meter.outputLabel, meters.outputPeak, meter.outputOrigin]]) {
        panel(g, { ...moved(footer.panel, 0, offset[1]), width: design.card.mass.width }, footer.corner);
        shifted(g, offset, () => levelMeter(g, label, level, origin));
    }
}

// The hover ring only: keyboard focus is the page's own outline around the dial, which must
// stand apart from hover.
export function paintDial(canvas, position, accent, { hovered }) {
    const look = design.dial;
    const g = canvas.getContext('2d');
    const w = canvas.width, h = canvas.height;
    g.clearRect(0, 0, w, h);
    const cx = w / 2, cy = h / 2, r = Math.min(w, h) * look.radiusOfArea;
    const start = look.startAngle, span = look.endAngle - start, v = start + span * position;
    // Angles clockwise from twelve o'clock, as the table gives them.
    const at = (a, rho) => [cx + rho * Math.sin(a), cy - rho * Math.cos(a)];
    const arc = (from, to, width, stroke) => {
        g.beginPath();
        g.arc(cx, cy, r, from - Math.PI / 2, to - Math.PI / 2);
        g.lineWidth = width; g.lineCap = 'round'; g.strokeStyle = stroke; g.stroke();
    };

    g.lineWidth = look.tickWidth; g.strokeStyle = look.tickColour;
    const last = look.ticks - 1;
    for (let i = 0; i <= last; ++i) {
        const a = start + span * i / last;
        const major = i === 0 || i === Math.floor(last / 2) || i === last;
        g.beginPath(); g.moveTo(...at(a, r + (major ? look.majorTickFrom : look.minorTickFrom))); g.lineTo(...at(a, r + look.tickTo)); g.stroke();
    }
    arc(start, look.endAngle, look.trackWidth, look.trackColour);
    if (position > 0) { arc(start, v, look.glowWidth, rgba(accent, look.glowAlpha)); arc(start, v, look.trackWidth, accent); }

    const d = r * look.knobOfRadius;
    const knob = { x: cx - d / 2, y: cy - d / 2, width: d, height: d };
    const shadow = look.knobShadow;
    ellipse(g, { x: knob.x + shadow.x, y: knob.y + shadow.y, width: d + shadow.width, height: d + shadow.height });
    g.fillStyle = look.knobShadowColour; g.fill();
    const body = g.createLinearGradient(knob.x, knob.y, knob.x + d, knob.y + d);
    body.addColorStop(0, mix(accent, look.knobTopLeftColour, look.knobTopLeftMix)); body.addColorStop(1, look.knobBottomRightColour);
    ellipse(g, knob); g.fillStyle = body; g.fill();
    g.lineWidth = look.ringWidth;
    ellipse(g, inset(knob, look.rimInset)); g.strokeStyle = look.rimColour; g.stroke();
    ellipse(g, inset(knob, look.innerRingInset)); g.strokeStyle = look.innerRingColour; g.stroke();
    if (hovered) { ellipse(g, inset(knob, -look.hoverRingOutset)); g.strokeStyle = rgba(accent, look.hoverAlpha); g.stroke(); }

    g.beginPath(); g.moveTo(...at(v, look.pointerFrom * r)); g.lineTo(...at(v, look.pointerTo * r));
    g.lineWidth = look.pointerWidth; g.lineCap = 'butt'; g.strokeStyle = accent; g.stroke();
}
