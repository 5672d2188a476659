"""The page's window is the editor's design table: what the window's painting puts on its
canvases (every word, font, rounded panel, segment, rule, gradient, picture and dial stroke) is
where the table in design.js says, and nothing else is written; the window and its controls have
the table's places, sizes and fonts. The same check runs again on a copy of the
page whose table has every number one more, every word and typeface marked, every flag flipped
and every shade changed, so a value written into the page's scripts instead of read from the
table shows as a difference; and a few facts of the editor's window worked out by hand hold the
build's table to the editor's.

Used by web/test-page.py.
"""
import json
import math
import pathlib
import re
import shutil
import tempfile

# Records what the drawing does on a canvas, as it paints the window in two states and a dial in
# three: path building and painting with the styles in force, text with its font, rectangles,
# pictures and gradients, each with the translation in force.
RECORD = """
const done = arguments[arguments.length - 1];
(async () => {
    const { design } = await import('./design.js');
    const { paintBackdrop, paintDial } = await import('./drawing.js');
    const log = [];
    const plain = (args) => args.map((a) => (typeof a === 'object' ? null : a));
    const P = CanvasRenderingContext2D.prototype;
    for (const name of ['beginPath', 'roundRect', 'arc', 'ellipse', 'moveTo', 'lineTo', 'fill', 'stroke', 'fillText',
                        'fillRect', 'drawImage', 'createLinearGradient']) {
        const original = P[name];
        P[name] = function (...args) {
            const t = this.getTransform();
            log.push({ op: name, args: plain(args), dx: t.e, dy: t.f, font: this.font, align: this.textAlign,
                       lineWidth: this.lineWidth, fill: typeof this.fillStyle === 'string' ? this.fillStyle : null,
                       stroke: typeof this.strokeStyle === 'string' ? this.strokeStyle : null });
            return original.apply(this, args);
        };
    }
    const addColorStop = CanvasGradient.prototype.addColorStop;
    CanvasGradient.prototype.addColorStop = function (offset, colour) { log.push({ op: 'addColorStop', args: [offset, colour] }); return addColorStop.call(this, offset, colour); };
    const runs = {};
    for (const [name, meters, settingsOpen, ascend] of arguments[0]) {
        log.length = 0;
        const canvas = document.createElement('canvas');
        canvas.width = design.width; canvas.height = design.height;
        paintBackdrop(canvas, meters, { settingsOpen, ascend });
        runs[name] = [...log];
    }
    for (const [name, position, hovered, width, height] of arguments[1]) {
        log.length = 0;
        const canvas = Object.assign(document.createElement('canvas'), { width, height });
        paintDial(canvas, position, '#336699', { hovered });
        runs[name] = [...log];
    }
    done({ design, runs });
})().catch((e) => done({ error: String(e.stack || e) }));
"""

# (name, meters, settings panel open, the Lift style's rising layer)
STATES = [
    ("closed", {"inputPeak": 0, "outputPeak": 1, "gainReductionDb": 6, "liftHighPassHz": 1500, "ambienceLevel": 0.1}, False, False),
    ("open", {"inputPeak": 0.5, "outputPeak": 0, "gainReductionDb": 0.01, "liftHighPassHz": 480, "ambienceLevel": 0}, True, True),
]
# (name, position, hovered, canvas width, canvas height)
DIALS = [("dial at rest", 0, False, 171, 125), ("dial hovered", 0.37, True, 171, 125), ("dial full", 1, False, 90, 140)]

# The page's window without its engine: the palette and stylesheet, the window's markup, and a
# status line for the test's own watcher of the page.
CHECK_PAGE = ('<!DOCTYPE html><html><head><link rel="icon" href="icon.svg"><link rel="stylesheet" href="palette.css">'
              '<link rel="stylesheet" href="style.css"></head><body>{window}<p id="status"></p></body></html>')

# Places the controls as the page does, closed and open, and measures them against the window.
PLACE = """
const done = arguments[arguments.length - 1];
(async () => {
    const { layouts } = await import('./layouts.js');
    const { placeControls } = await import('./controls.js');
    const $ = (id) => document.getElementById(id);
    const out = {};
    for (const [name, open] of [['closed', false], ['open', true]]) {
        placeControls(layouts.wide, open);
        for (const element of document.querySelectorAll('.panel')) element.hidden = !open;
        const w = $('window').getBoundingClientRect();
        const box = (e) => { const r = e.getBoundingClientRect(); return [r.left - w.left, r.top - w.top, r.width, r.height]; };
        const font = (e) => { const s = getComputedStyle(e); return [parseFloat(s.fontSize), s.fontWeight === '700',
                                                                     s.fontFamily.split(',').map((f) => f.trim().replace(/"/g, ''))]; };
        const ids = ['mass', 'lift', 'massSettings', 'liftStyle'].concat(open ? ['massVoicing', 'massTone', 'massDrive'] : []);
        out[name] = { window: [w.width, w.height], boxes: Object.fromEntries(ids.map((id) => [id, box($(id))])),
                      fonts: Object.fromEntries(['massSettings', 'liftStyle', 'massVoicing'].map((id) => [id, font($(id))])),
                      canvases: Object.fromEntries(['mass', 'lift'].map((id) => { const c = $(id).querySelector('canvas'); return [id, [c.width, c.height]]; })),
                      valueBox: box(document.querySelector('.valuebox')), valueFont: font(document.querySelector('.valuebox')),
                      detailValue: open ? [box(document.querySelector('.detail .value'))[3], font(document.querySelector('.detail .value'))] : null };
    }
    done(out);
})().catch((e) => done({ error: String(e.stack || e) }));
"""


def close(a, b):
    return a is not None and b is not None and abs(a - b) < 1e-6


def same(a, b):
    return len(a) == len(b) and all(close(x, y) if isinstance(y, (int, float)) else x == y for x, y in zip(a, b))


def shapes(log):
    """Each fill or stroke with the path it painted: (paint, style, line width, [(op, args)])."""
    path, out = [], []
    for entry in log:
        if entry["op"] == "beginPath":
            path = []
        elif entry["op"] in ("roundRect", "arc", "ellipse", "moveTo", "lineTo"):
            args = list(entry["args"])
            args[0] += entry["dx"]
            args[1] += entry["dy"]
            path.append((entry["op"], args))
        elif entry["op"] in ("fill", "stroke"):
            style = entry["fill"] if entry["op"] == "fill" else entry["stroke"]
            out.append((entry["op"], style, entry["lineWidth"], list(path)))
    return out


def font_of(css):
    """(height, bold, [families]) of a canvas font as the canvas writes it back."""
    size = re.search(r"([\d.]+)px (.*)$", css)
    return float(size.group(1)), css.startswith("bold "), [f.strip().strip('"') for f in size.group(2).split(",")]


def decibels(level, floor):
    return max(floor, 20 * math.log10(level)) if level > 0 else floor


def readings(d, meters):
    """The words each reading is drawn in, worked out from the table's scale and words."""
    s = d["meterScale"]

    def level(value):
        db = decibels(value, s["floorDb"])
        return (s["silence"] if db <= s["floorDb"] else f"{db:.1f}") + s["levelUnit"]

    reduction = meters["gainReductionDb"] if meters["gainReductionDb"] >= s["gainReductionShownFromDb"] else 0
    hz = meters["liftHighPassHz"]
    frequency = f"{hz / 1000:.2f}{s['kilohertzUnit']}" if hz >= 1000 else f"{round(hz)}{s['hertzUnit']}"
    return {"reduction": f"{reduction:.1f}{s['reductionUnit']}", "reductionProportion": reduction / s["fullBarGainReductionDb"],
            "lift": s["highPassPrefix"] + frequency if hz > 0 else s["noHighPass"],
            "liftProportion": (decibels(meters["ambienceLevel"], s["floorDb"]) - s["floorDb"]) / -s["floorDb"],
            "input": level(meters["inputPeak"]), "output": level(meters["outputPeak"]),
            "inputProportion": (decibels(meters["inputPeak"], s["floorDb"]) - s["floorDb"]) / -s["floorDb"],
            "outputProportion": (decibels(meters["outputPeak"], s["floorDb"]) - s["floorDb"]) / -s["floorDb"],
            "outputFullScale": decibels(meters["outputPeak"], s["floorDb"]) >= 0,
            "inputFullScale": decibels(meters["inputPeak"], s["floorDb"]) >= 0}


def at(box, x=0, y=0):
    return {"x": box["x"] + x, "y": box["y"] + y, "width": box["width"], "height": box["height"]}


def inset(box, by):
    return {"x": box["x"] + by, "y": box["y"] + by, "width": box["width"] - 2 * by, "height": box["height"] - 2 * by}


def expected_window(d, meters, settings_open, ascend):
    """(texts, filled rounded rectangles, stroked ones, rectangles, gradients, colour stops) the
    window's painting must make from table d."""
    words = d["cardWords"]
    read = readings(d, meters)
    texts, filled, stroked, gradients, stops = [], [], [], [], []

    def text(value, line, x=0, y=0):
        box = at(line["box"], x, y)
        anchor = box["x"] + (box["width"] if line["align"] == "right" else 0)
        font = line["font"]
        typeface = d["typefaces"][font["face"]]
        texts.append((value, anchor, box["y"] + box["height"] / 2, line["align"], font["height"], font["bold"],
                      [typeface["name"], typeface["standIn"]]))

    def panel(box, corner):
        filled.append((box, corner, None))
        stroked.append((inset(box, 0.5), corner))

    def bar(box, proportion):
        s = d["segmentBar"]
        pitch = box["width"] / s["segments"]
        lit = round(min(s["segments"], max(0, proportion * s["segments"])))
        for i in range(s["segments"]):
            segment = {"x": box["x"] + i * pitch, "y": box["y"], "width": pitch - s["gap"], "height": box["height"]}
            filled.append((segment, s["corner"], None if i < lit else s["unlitColour"]))

    c = d["card"]
    for area, card_words, value, proportion in [(c["mass"], words["mass"], read["reduction"], read["reductionProportion"]),
                                                (c["lift"], words["liftRising" if ascend else "lift"], read["lift"], read["liftProportion"])]:
        x, y = area["x"], area["y"]
        filled.append((area, c["corner"], None))
        stroked.append((inset(area, 0.5), c["corner"]))
        filled.append((at(c["tab"], x, y), c["tabCorner"], None))
        gradients.append([x, y, x, y + area["height"]])
        stops.append(c["bottomColour"])
        text(card_words["title"], c["title"], x, y)
        text(card_words["subtitle"], c["subtitle"], x, y)
        panel(at(c["meterStrip"], x, y), c["meterStripCorner"])
        text(card_words["meterLabel"], c["meterLabel"], x, y)
        text(value, c["meterValue"], x, y)
        bar(at(c["meterBar"], x, y), proportion)

    if settings_open:
        p = d["settingsPanel"]
        panel(p["area"], p["corner"])
        for label in p["headings"] + p["hints"]:
            text(label["text"], label)

    f, m = d["footer"], d["levelMeter"]
    panel(f["panel"], f["corner"])
    for side in ("input", "output"):
        origin = m[side + "Origin"]
        text(m[side + "Label"], m["label"], origin["x"], origin["y"])
        text(read[side], m["value"], origin["x"], origin["y"])
        bar(at(m["bar"], origin["x"], origin["y"]), read[side + "Proportion"])

    h = d["header"]
    gradients.append([h["shadeFrom"]["x"], h["shadeFrom"]["y"], h["shadeTo"]["x"], h["shadeTo"]["y"]])
    gradients.append([h["rule"]["x"], h["rule"]["y"], h["rule"]["x"] + h["rule"]["width"], h["rule"]["y"]])
    stops += [h["shadeFromColour"], h["shadeToColour"]]
    rectangles = [h["band"], h["rule"], f["divider"]]
    return texts, filled, stroked, rectangles, gradients, stops


def compare_window(d, run, state, check, label):
    name, meters, settings_open, ascend = state
    texts, filled, stroked, rectangles, gradients, stops = expected_window(d, meters, settings_open, ascend)
    drawn_texts = []
    for entry in (e for e in run if e["op"] == "fillText"):
        height, bold, families = font_of(entry["font"])
        drawn_texts.append((entry["args"][0], entry["args"][1] + entry["dx"], entry["args"][2] + entry["dy"], entry["align"],
                            height, bold, families[:2]))
    unmatched = [t for t in drawn_texts if not any(same(t, e) for e in texts)]
    missing = [e for e in texts if not any(same(t, e) for t in drawn_texts)]
    check(not unmatched and not missing and len(drawn_texts) == len(texts),
          f"{label}, {name}: every word drawn is the table's, in its font and place "
          f"(drawn but not in the table: {unmatched[:4]}; in the table but not drawn: {missing[:4]})")

    painted = shapes(run)
    rounded = [(paint, style, args) for paint, style, _, path in painted for op, args in path if op == "roundRect"]

    def has(paint, box, corner, style=None):
        want = [box["x"], box["y"], box["width"], box["height"], corner]
        return any(p == paint and same(args, want) and (style is None or s == style) for p, s, args in rounded)

    lost = [("fill", box, corner, style) for box, corner, style in filled if not has("fill", box, corner, style)]
    lost += [("stroke", box, corner) for box, corner in stroked if not has("stroke", box, corner)]
    drawn_rects = [[e["args"][i] + (e["dx"], e["dy"], 0, 0)[i] for i in range(4)] for e in run if e["op"] == "fillRect"]
    lost += [("rectangle", box) for box in rectangles
             if not any(same(r, [box["x"], box["y"], box["width"], box["height"]]) for r in drawn_rects)]
    drawn_gradients = [e["args"] for e in run if e["op"] == "createLinearGradient"]
    lost += [("gradient", g) for g in gradients if not any(same(d_, g) for d_ in drawn_gradients)]
    drawn_stops = [e["args"][1] for e in run if e["op"] == "addColorStop"]
    lost += [("colour stop", s) for s in stops if s not in drawn_stops]
    check(not lost, f"{label}, {name}: every panel, segment, rule and shade where the table puts it (not found: {lost[:4]})")

    pictures = [[a + (e["dx"], e["dy"], 0, 0)[i] for i, a in enumerate(e["args"][1:5])] for e in run if e["op"] == "drawImage"]
    boxes = [d["header"]["identity"], d["header"]["brand"]]

    def fits(picture, box):
        x, y, w, h = picture
        return (w <= box["width"] + 1e-6 and h <= box["height"] + 1e-6
                and (close(w, box["width"]) or close(h, box["height"]))
                and close(x + w / 2, box["x"] + box["width"] / 2) and close(y + h / 2, box["y"] + box["height"] / 2))

    check(len(pictures) == 2 and all(fits(p, b) for p, b in zip(pictures, boxes)),
          f"{label}, {name}: the identity and the brand as large as fit their boxes, centred ({pictures})")
    return drawn_texts, rounded


def compare_dial(d, run, dial, check, label):
    name, position, hovered, width, height = dial
    k = d["dial"]
    cx, cy = width / 2, height / 2
    r = min(width, height) * k["radiusOfArea"]
    start, end = k["startAngle"], k["endAngle"]
    value = start + (end - start) * position
    point = lambda angle, distance: [cx + distance * math.sin(angle), cy - distance * math.cos(angle)]
    quarter = math.pi / 2
    want = [("stroke", k["trackColour"], k["trackWidth"], [("arc", [cx, cy, r, start - quarter, end - quarter])])]
    if position > 0:
        want.append(("stroke", None, k["glowWidth"], [("arc", [cx, cy, r, start - quarter, value - quarter])]))
        want.append(("stroke", None, k["trackWidth"], [("arc", [cx, cy, r, start - quarter, value - quarter])]))
    last = k["ticks"] - 1
    for i in range(last + 1):
        angle = start + (end - start) * i / last
        reach = k["majorTickFrom"] if i in (0, last // 2, last) else k["minorTickFrom"]
        want.append(("stroke", k["tickColour"], k["tickWidth"], [("moveTo", point(angle, r + reach)), ("lineTo", point(angle, r + k["tickTo"]))]))
    d_ = r * k["knobOfRadius"]
    shadow = k["knobShadow"]
    ellipse = lambda x, y, size: ("ellipse", [x + size / 2, y + size / 2, size / 2, size / 2, 0, 0, 2 * math.pi])
    knob_x, knob_y = cx - d_ / 2, cy - d_ / 2
    want.append(("fill", k["knobShadowColour"], None, [("ellipse", [knob_x + shadow["x"] + (d_ + shadow["width"]) / 2,
                                                                     knob_y + shadow["y"] + (d_ + shadow["height"]) / 2,
                                                                     (d_ + shadow["width"]) / 2, (d_ + shadow["height"]) / 2, 0, 0, 2 * math.pi])]))
    want.append(("fill", None, None, [ellipse(knob_x, knob_y, d_)]))
    want.append(("stroke", k["rimColour"], k["ringWidth"], [ellipse(knob_x + k["rimInset"], knob_y + k["rimInset"], d_ - 2 * k["rimInset"])]))
    want.append(("stroke", k["innerRingColour"], k["ringWidth"],
                 [ellipse(knob_x + k["innerRingInset"], knob_y + k["innerRingInset"], d_ - 2 * k["innerRingInset"])]))
    if hovered:
        out = k["hoverRingOutset"]
        want.append(("stroke", None, k["ringWidth"], [ellipse(knob_x - out, knob_y - out, d_ + 2 * out)]))
    want.append(("stroke", None, k["pointerWidth"], [("moveTo", point(value, k["pointerFrom"] * r)), ("lineTo", point(value, k["pointerTo"] * r))]))

    painted = shapes(run)

    def found(paint, style, line_width, path):
        return any(p == paint and (style is None or s == style) and (line_width is None or close(w, line_width))
                   and len(ops) == len(path) and all(o == q and same(a, b) for (o, a), (q, b) in zip(ops, path))
                   for p, s, w, ops in painted)

    lost = [w for w in want if not found(*w)]
    check(not lost and len(painted) == len(want),
          f"{label}, {name}: each tick, arc, ring and the pointer where the table puts them, nothing else "
          f"({len(painted)} painted, {len(want)} in the table; not found: {lost[:3]})")
    gradient = next((e["args"] for e in run if e["op"] == "createLinearGradient"), None)
    stops = [e["args"][1] for e in run if e["op"] == "addColorStop"]
    check(same(gradient or [], [knob_x, knob_y, knob_x + d_, knob_y + d_]) and k["knobBottomRightColour"] in stops,
          f"{label}, {name}: the knob shades across it to the table's colour ({gradient}, {stops})")


def compare_controls(d, placed, check, label):
    c = d["controls"]
    as_list = lambda box: [box["x"], box["y"], box["width"], box["height"]]
    words = d["typefaces"]["words"]

    def font(font_):
        face = d["typefaces"][font_["face"]]
        return [font_["height"], font_["bold"], face["name"], face["standIn"]]

    def words_height(height):
        return min(c["largestFont"], max(c["smallestFont"], c["fontOfHeight"] * height))

    sized = lambda f: [f[0], f[1], f[2][0], f[2][1]]
    for name, open_ in [("closed", False), ("open", True)]:
        p = placed[name]
        want = {"mass": as_list(c["massDialOpen" if open_ else "massDialClosed"]), "lift": as_list(c["liftDial"]),
                "massSettings": as_list(c["massSettingsButton"]), "liftStyle": as_list(c["liftStyleBox"])}
        if open_:
            want.update(massVoicing=as_list(c["massVoicingBox"]), massTone=as_list(c["massToneSlider"]),
                        massDrive=as_list(c["massDriveSlider"]))
        wrong = {k: p["boxes"].get(k) for k, v in want.items() if not same(p["boxes"].get(k) or [], v)}
        check(not wrong and same(p["window"], [d["width"], d["height"]]),
              f"{label}, {name}: the window {p['window']} and each control where the table puts it (elsewhere: {wrong})")
        canvases = {k: [want[k][2], want[k][3] - c["dialValueBox"]["height"]] for k in ("mass", "lift")}
        fonts = {k: [words_height(box["height"]), True, words["name"], words["standIn"]]
                 for k, box in (("massSettings", c["massSettingsButton"]), ("liftStyle", c["liftStyleBox"]),
                                ("massVoicing", c["massVoicingBox"]))}
        wrong_fonts = {k: sized(p["fonts"][k]) for k, v in fonts.items() if not same(sized(p["fonts"][k]), v)}
        value_box = p["valueBox"][2:]
        detail = p["detailValue"]
        check(p["canvases"] == canvases and not wrong_fonts
              and same(value_box, [c["dialValueBox"]["width"], c["dialValueBox"]["height"]])
              and same(sized(p["valueFont"]), font(c["dialValueFont"]))
              and (detail is None or (close(detail[0], c["detailValueBox"]["height"])
                                      and same(sized(detail[1]), font(c["detailValueFont"])))),
              f"{label}, {name}: the dials' canvases {p['canvases']}, the value boxes {value_box} and the words of the "
              f"selectors, the button and the value boxes in the table's fonts (not: {wrong_fonts}; dial value "
              f"{p['valueFont']}; slider value {detail})")


def doctored(value, key=None):
    """The table with every number one more, every word and typeface marked, every flag flipped
    and every shade changed; the names of faces and alignments stay, being the table's own keys."""
    if isinstance(value, dict):
        return {k: doctored(v, k) for k, v in value.items()}
    if isinstance(value, list):
        return [doctored(v, key) for v in value]
    if isinstance(value, bool):
        return not value
    if isinstance(value, (int, float)):
        return value + 1
    if key in ("face", "align"):
        return value
    if re.fullmatch(r"#[0-9a-f]{6}", value):
        return "#" + value[:0:-1]
    return "\u00a7" + value


def record(driver, serve, directory):
    server = serve(directory)
    try:
        driver.get(f"http://127.0.0.1:{server.server_address[1]}/drawing-check.html")
        driver.set_script_timeout(30)
        found = driver.execute_async_script(RECORD, STATES, DIALS)
        found["placed"] = driver.execute_async_script(PLACE)
        return found
    finally:
        server.shutdown()
        server.server_close()


# Facts of the editor's window, worked out by hand from its drawing: where the first segments of
# the gain reduction and input bars are, and the Mass card's title.
HAND_FACTS = {
    "gain reduction bar": ("fill", [49, 341, 279 / 36 - 2, 5, 1.2]),
    "input bar": ("fill", [70, 414, 229 / 36 - 2, 6, 1.2]),
    "output bar": ("fill", [413, 414, 229 / 36 - 2, 6, 1.2]),
    "footer": ("fill", [24, 382, 672, 54, 8]),
}
MASS_TITLE = ("MASS", 54, 114.5, "left", 25, True, ["Segoe UI", "Open Sans"])


def check_drawing_follows_table(driver, page, serve, check):
    with tempfile.TemporaryDirectory() as scratch:
        for label, change in [("the page's table", None), ("a changed table", doctored)]:
            copy = pathlib.Path(scratch) / label.replace(" ", "-").replace("'", "")
            shutil.copytree(page, copy)
            window = re.search(r'<div id="window">.*?\n  </div>\n', (page / "index.html").read_text(), re.S).group(0)
            (copy / "drawing-check.html").write_text(CHECK_PAGE.format(window=window))
            if change:
                design = json.loads(re.search(r"export const design = (.*);\s*$", (page / "design.js").read_text(), re.S).group(1))
                (copy / "design.js").write_text(f"export const design = {json.dumps(change(design))};\n")
            found = record(driver, serve, copy)
            if "error" in found or "error" in found["placed"]:
                check(False, f"{label}: the drawing and the controls' placing run ({found.get('error')}, {found['placed'].get('error')})")
                continue
            compare_controls(found["design"], found["placed"], check, label)
            d, runs = found["design"], found["runs"]
            for state in STATES:
                texts, rounded = compare_window(d, runs[state[0]], state, check, label)
                if change is None and state[0] == "closed":
                    lost = [name for name, (paint, args) in HAND_FACTS.items()
                            if not any(p == paint and same(a, args) for p, _, a in rounded)]
                    check(not lost and any(same(t, MASS_TITLE) for t in texts),
                          f"the page's table is the editor's: its bars, footer and Mass title where the editor draws them (not: {lost})")
            for dial in DIALS:
                compare_dial(d, runs[dial[0]], dial, check, label)
