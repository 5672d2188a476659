#!/usr/bin/python3
"""The page in headless Chromium: it loads without console errors, the dials and the Lift style
selector change what plays (the meters move), its offline renders are the same bits as
tavorn-render's with the same settings whatever the file's format and whenever it was chosen,
it refuses the files the renderer refuses, in words for the page's user, every control is
reached and set from the keyboard and read through the accessibility tree, and the window is
drawn from the editor's design table (drawn_from_table.py).

usage: web/test-page.py PAGE_DIR TAVORN_RENDER [--screenshot PNG]
"""
import argparse
import json
import http.server
import math
import pathlib
import random
import re
import struct
import subprocess
import sys
import tempfile
import threading
import time

import drawn_from_table
import page_server
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.support.ui import Select, WebDriverWait

# The settings of the render check, as the page's controls take them and as tavorn-render does.
RENDER_SETTINGS = {"mass": "80", "lift": "55", "style": "Spiral", "voicing": "Focus", "tone": "0.3", "drive": "6"}
RENDER_OPTIONS = ["--mass", "0.8", "--lift", "0.55", "--style", "spiral", "--voicing", "focus",
                  "--tone", "0.3", "--drive", "6", "--block", "128", "--format", "float"]

failures = []


def check(condition, message):
    print(("ok    " if condition else "FAIL  ") + message)
    if not condition:
        failures.append(message)


def write_listener_file(path, rate=44100, seconds=3.0):
    """A mono 32-bit float WAV at another rate than the demo: a tone with noise bursts on it."""
    noise = random.Random(13)
    frames = int(rate * seconds)
    samples = [0.4 * math.sin(2 * math.pi * 110 * i / rate)
               + (0.5 * noise.uniform(-1, 1) if (i // 4410) % 3 == 0 else 0.0) for i in range(frames)]
    data = struct.pack(f"<{frames}f", *samples)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3, 1, rate,
                         rate * 4, 4, 32, b"data", len(data))
    path.write_bytes(header + data)


def write_pcm_wav(path, channels, rate, seconds, promised_seconds=None):
    """16-bit PCM; a header that promises more than the file holds when promised_seconds is given."""
    frames = int(rate * seconds)
    samples = [int(8000 * math.sin(2 * math.pi * (220 + 110 * c) * i / rate)) for i in range(frames) for c in range(channels)]
    data = struct.pack(f"<{len(samples)}h", *samples)
    stated = int(rate * promised_seconds) * channels * 2 if promised_seconds else len(data)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + stated, b"WAVE", b"fmt ", 16, 1, channels, rate,
                         rate * channels * 2, channels * 2, 16, b"data", stated)
    path.write_bytes(header + data)


def renderer_refusal(args, path):
    """What tavorn-render says about a file it will not render, for the file named as the page names it."""
    result = subprocess.run([str(pathlib.Path(args.renderer).resolve()), path.name, "out.wav"], cwd=path.parent,
                            capture_output=True, text=True)
    line = result.stderr.strip().splitlines()[-1] if result.stderr.strip() else ""
    # The renderer's own way round a cut-off file is an option of its command line, not the page's.
    return result.returncode, line.removeprefix("tavorn-render: ").split("; --allow-truncated")[0]


def compare_with_renderer(args, source, rendered, label):
    expected = rendered.with_name(rendered.stem + "-expected.wav")
    subprocess.run([args.renderer, str(source), str(expected), *RENDER_OPTIONS], check=True, stdout=subprocess.DEVNULL)
    compare = subprocess.run(["node", str(pathlib.Path(__file__).parent / "compare-renders.mjs"), str(expected), str(rendered)],
                             capture_output=True, text=True)
    check(compare.returncode == 0, f"{label} against tavorn-render " + " ".join(RENDER_OPTIONS) + ": " + compare.stdout.strip())


def render_in_page(driver, downloads, name):
    started = time.monotonic()
    driver.execute_script("window.watched.statuses = []")
    driver.find_element(By.ID, "render").click()
    rendered = downloads / name
    WebDriverWait(driver, 120).until(lambda d: rendered.exists() and "Rendered" in d.find_element(By.ID, "status").text)
    time.sleep(0.5)  # the download is renamed into place once complete
    said = driver.execute_script("return window.watched.statuses")
    check(rendered.exists() and len(said) == 2 and said[0].startswith("Rendering ")
          and re.fullmatch(re.escape(f"Rendered {name}") + r"(; playing .*)?", said[1]) is not None,
          f"offline render {name} downloaded in {time.monotonic() - started:.1f} s, saying {said}")
    return rendered


def serve(directory, isolated=True):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), page_server.handler(directory, isolated, quiet=True))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--autoplay-policy=no-user-gesture-required", "--window-size=780,720",
                 f"--user-data-dir={profile}"):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCHER})
    return driver


# Put into every page before its own scripts: counts each animation frame and timer the page asks
# for, and lets the test hold an audio context suspended the way a browser without a sound
# device or with an autoplay rule does (resume() never settles).
WATCHER = """
window.watched = { frames: 0, timers: 0, contexts: [], holdSuspended: false, statuses: [] };
document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('status');
    new MutationObserver(() => window.watched.statuses.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
});
for (const [name, count] of [['requestAnimationFrame', 'frames'], ['setTimeout', 'timers'], ['setInterval', 'timers']]) {
    const original = window[name];
    window[name] = function (...args) { window.watched[count] += 1; return original.apply(this, args); };
}
const RealAudioContext = window.AudioContext;
window.AudioContext = class extends RealAudioContext {
    constructor(...args) {
        super(...args);
        window.watched.contexts.push(this);
        if (window.watched.holdSuspended) this.suspend();
    }
    resume() { return window.watched.holdSuspended ? new Promise(() => {}) : super.resume(); }
};
"""


def status_text(driver):
    return driver.find_element(By.ID, "status").text


def check_stop_goes_quiet(driver):
    """Stop: the status says so, and once the meters have fallen the page asks for no frame or timer
    for two seconds and its audio context is suspended."""
    driver.find_element(By.ID, "play").click()
    stopped = status_text(driver)
    check(stopped.startswith("Stopped demo.wav:") and driver.find_element(By.ID, "play").text == "Play",
          f"after Stop: \"{stopped}\"")
    settled = WebDriverWait(driver, 15, poll_frequency=0.05).until(lambda d: (lambda m: m["inputPeak"] <= 0.001
        and m["outputPeak"] <= 0.001 and m["gainReductionDb"] < 0.05 and m["ambienceLevel"] <= 0.001)(meters(d)))
    time.sleep(0.2)  # a frame or two for the page to see it too
    before = driver.execute_script("return Object.assign({}, window.watched, { contexts: undefined })")
    time.sleep(2.0)
    after = driver.execute_script("return Object.assign({}, window.watched, { contexts: undefined })")
    state = driver.execute_script("return window.watched.contexts.map((c) => c.state)")
    check(settled and after["frames"] == before["frames"] and after["timers"] == before["timers"],
          f"two seconds after the meters fell: {after['frames'] - before['frames']} animation frames, "
          f"{after['timers'] - before['timers']} timers asked for")
    check(state == ["suspended"], f"the audio context after the tail: {state}")
    check(status_text(driver) == stopped, f"the status still says \"{status_text(driver)}\"")


def check_suspended_context(driver):
    """A context the browser keeps suspended: Play says so in words, and stays Play."""
    driver.execute_script("window.watched.holdSuspended = true")
    driver.find_element(By.ID, "play").click()
    WebDriverWait(driver, 10).until(lambda d: "sound" in status_text(d))
    words = status_text(driver)
    LONG_MESSAGES.append(words)
    check(words.startswith("The browser has not started sound for this page") and "press Play again" in words
          and driver.find_element(By.ID, "play").text == "Play", f"a suspended audio context: \"{words}\"")
    driver.execute_script("window.watched.holdSuspended = false")


def meters(driver):
    return driver.execute_script("return Object.assign({}, window.tavorn.meters)")


def meters_after(driver, seconds):
    """The largest value each meter showed over the next few seconds, read ten times a second."""
    largest = {}
    for _ in range(int(seconds * 10)):
        time.sleep(0.1)
        for name, value in meters(driver).items():
            largest[name] = max(largest.get(name, 0), value)
    return largest


def set_dial(driver, dial_id, percent):
    box = driver.find_element(By.CSS_SELECTOR, f"#{dial_id} input")
    box.click()  # selects the value box's text, as for a listener
    box.send_keys(percent + Keys.ENTER)


def set_slider(driver, panel_id, value):
    driver.execute_script("const s = document.querySelector(arguments[0]); s.value = arguments[1];"
                          "s.dispatchEvent(new Event('input'));", f"#{panel_id} input", value)


def apply_settings(driver, mass, lift, style, voicing, tone, drive, **_):
    set_dial(driver, "mass", mass)
    set_dial(driver, "lift", lift)
    Select(driver.find_element(By.ID, "liftStyle")).select_by_visible_text(style)
    driver.find_element(By.ID, "massSettings").click()
    Select(driver.find_element(By.ID, "massVoicing")).select_by_visible_text(voicing)
    set_slider(driver, "massTone", tone)
    set_slider(driver, "massDrive", drive)
    driver.find_element(By.ID, "massSettings").click()


REST_SETTINGS = {"mass": "0", "lift": "0", "style": "Bloom", "voicing": "Tilt", "tone": "0", "drive": "0"}


def choose_file(driver, path):
    driver.find_element(By.ID, "file").send_keys(str(path))
    WebDriverWait(driver, 30).until(lambda d: path.name in d.find_element(By.ID, "status").text
                                    and not d.find_element(By.ID, "status").text.startswith("Reading"))
    return driver.find_element(By.ID, "status").text


def value_of(node):
    """A number as the tree has it (a float32 held value, 0.30000001192...) to six digits."""
    value = node.get("value", {}).get("value")
    return float(f"{value:.6g}") if isinstance(value, float) else value


def controls(driver):
    """The page's controls as the accessibility tree has them: name -> (role, value, description)."""
    tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})
    found = {}
    for node in tree["nodes"]:
        role = node.get("role", {}).get("value")
        if node.get("ignored") or role not in ("slider", "combobox", "button", "textbox"):
            continue
        properties = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
        found[node.get("name", {}).get("value", "")] = (
            role, value_of(node), node.get("description", {}).get("value"),
            properties.get("valuemin"), properties.get("valuemax"), properties.get("pressed"))
    return found


def accessible_names(driver, role):
    tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})
    return [node.get("name", {}).get("value", "") for node in tree["nodes"]
            if not node.get("ignored") and node.get("role", {}).get("value") == role]


def focused_name(driver):
    return driver.execute_script("const e = document.activeElement;"
                                 "return e.getAttribute('aria-label') || e.textContent.trim() || e.id;")


# Tab from the top of the page with the Tone / Drive panel open, and each stop's name.
TAB_ORDER = ["Mass", "Mass value", "Done", "Mass voicing", "Tone", "Input drive", "Lift", "Lift value",
             "Lift profile", "Play", "Bypass", "Demo loop", "file", "Render to file"]

# Each slider taken to its ends with Home and End, then one page and one step up from the
# bottom: (key, value, text as the plug-in writes it).
KEYBOARD_ENDS = {
    "Mass": [("END", 100, "100%"), ("HOME", 0, "0%"), ("PAGE_UP", 10, "10%"), ("ARROW_UP", 11, "11%")],
    "Lift": [("END", 100, "100%"), ("HOME", 0, "0%"), ("PAGE_UP", 10, "10%"), ("ARROW_RIGHT", 11, "11%")],
    "Tone": [("END", 1, "100"), ("HOME", -1, "-100"), ("ARROW_UP", -0.99, "-99")],
    "Input drive": [("END", 18, "+18.0 dB"), ("HOME", -18, "-18.0 dB"), ("ARROW_UP", -17.9, "-17.9 dB")],
}

# The accessibility tree's line for each control with the render settings applied:
# name: (role, value, description, minimum, maximum, pressed).
RENDER_SETTINGS_TREE = {
    "Mass": ("slider", 80, "80%", 0, 100, None),
    "Mass value": ("textbox", "80%", None, None, None, None),
    "Done": ("button", None, "Adjust tone, voicing and input drive", None, None, None),
    "Mass voicing": ("combobox", "Focus", "Tilt shapes the output. Focus drives a frequency band into saturation.",
                     None, None, None),
    "Tone": ("slider", 0.3, "30", -1, 1, None),
    "Input drive": ("slider", 6, "+6.0 dB", -18, 18, None),
    "Lift": ("slider", 55, "55%", 0, 100, None),
    "Lift value": ("textbox", "55%", None, None, None, None),
    "Lift profile": ("combobox", "Spiral", "Choose a buildup profile", None, None, None),
    "Bypass": ("button", None, "Hear the input without TAVORN", None, None, "false"),
}


# (width, height, the layout the page should choose, whether the whole window fits the height).
SCREENS = [(1366, 768, "wide", True), (390, 844, "narrow", False)]


def check_screens(driver, screenshot):
    for width, height, layout, whole in SCREENS:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        WebDriverWait(driver, 10).until(lambda d: d.execute_script("return window.tavorn.layout()") == layout
                                        and d.execute_script("return innerWidth") == width)
        driver.execute_script("window.scrollTo(0, 0)")
        found = driver.execute_script("""
            const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
            const controls = [...document.querySelectorAll('canvas, button, select, input, .file')]
                .filter((e) => e.getClientRects().length && getComputedStyle(e).opacity !== '0');
            return { scrollWidth: document.documentElement.scrollWidth, window: box(document.getElementById('window')),
                     outside: controls.filter((e) => { const [l, , r] = box(e); return l < 0 || r > innerWidth + 0.5; })
                                      .map((e) => e.id || e.getAttribute('aria-label') || e.tagName),
                     play: box(document.getElementById('play')), render: box(document.getElementById('render')),
                     file: box(document.querySelector('.file')) };""")
        label = f"{width} x {height}"
        check(found["scrollWidth"] <= width and not found["outside"],
              f"{label}: no horizontal scrolling ({found['scrollWidth']} px wide), every control on screen across ({found['outside']})")
        left, top, right, bottom = found["window"]
        design = (720, 460) if layout == "wide" else (377, 817)
        check(abs((right - left) / (bottom - top) - design[0] / design[1]) < 0.002,
              f"{label}: the {layout} window keeps its proportions at {(right - left) / design[0]:.3f} of its size")
        if whole:
            lowest = max(found[name][3] for name in ("play", "render", "file"))
            check(lowest <= height, f"{label}: Play, Render and the file picker on screen without scrolling (lowest at {lowest:.0f} px)")
        check_still_layout(driver, label, height if whole else None)
        if layout == "narrow":
            small = driver.execute_script(
                "return [...document.querySelectorAll('canvas[tabindex], button, select, input:not([type=file]), .file')]"
                ".filter((e) => e.getClientRects().length).map((e) => [e.id || e.getAttribute('aria-label') || e.textContent.trim(),"
                " e.getBoundingClientRect()]).filter(([, r]) => r.width < 44 || r.height < 44)"
                ".map(([n, r]) => `${n} ${r.width.toFixed(1)} x ${r.height.toFixed(1)}`)")
            check(not small, f"{label}: every control at least 44 x 44 px to touch ({small})")
        if screenshot:
            shot = pathlib.Path(screenshot)
            path = shot.with_name(f"{shot.stem}-{width}x{height}{shot.suffix}")
            path.parent.mkdir(parents=True, exist_ok=True)
            check(driver.save_screenshot(str(path)), f"screenshot {path}")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def luminance(css_colour):
    channels = [int(v) / 255 for v in re.findall(r"[\d.]+", css_colour)[:3]]
    linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def check_dial_focus(driver):
    """The dial's focus mark is not its hover mark: a ring that hover does not draw, at 3:1 or more
    against the colours it is drawn over (where hover leaves the window's own colour)."""
    for dial in ("mass", "lift"):
        canvas = driver.find_element(By.CSS_SELECTOR, f"#{dial} canvas")
        driver.execute_script("document.activeElement.blur()")
        webdriver.ActionChains(driver).move_to_element(canvas).perform()
        hovered = driver.execute_script("const s = getComputedStyle(arguments[0]); return [s.outlineStyle, s.outlineWidth]", canvas)
        webdriver.ActionChains(driver).move_to_element(driver.find_element(By.ID, "hint")).perform()
        focused = driver.execute_script("arguments[0].focus({ focusVisible: true }); const s = getComputedStyle(arguments[0]);"
                                        "const root = getComputedStyle(document.documentElement);"
                                        "return [s.outlineStyle, parseFloat(s.outlineWidth), s.outlineColor,"
                                        " ['windowColour', 'panelColour'].map((n) => root.getPropertyValue('--' + n).trim())]", canvas)
        style, width, colour, behind = focused
        ratios = [contrast(colour, "rgb(" + ",".join(str(int(c[i:i + 2], 16)) for i in (1, 3, 5)) + ")") for c in behind]
        check(hovered[0] == "none" and style == "solid" and width >= 2 and min(ratios) >= 3,
              f"{dial} dial: hover draws no outline ({hovered}), focus a {width:g} px {style} ring in {colour}, "
              f"{min(ratios):.1f}:1 against the window")


def check_landmarks(driver):
    """Read through the accessibility tree: a heading, the main landmark and named regions, no
    application role, and the status the one live region."""
    tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    shown = [n for n in tree if not n.get("ignored")]
    by_role = lambda role: [n.get("name", {}).get("value", "") for n in shown if n.get("role", {}).get("value") == role]
    properties = lambda n: {p["name"]: p["value"].get("value") for p in n.get("properties", [])}
    headings = [(n.get("name", {}).get("value"), properties(n).get("level")) for n in shown
                if n.get("role", {}).get("value") == "heading"]
    check(headings == [("Vellurant TAVORN", 1)], f"headings {headings}")
    check(len(by_role("main")) == 1 and sorted(by_role("region")) == ["Lift", "Mass", "Player"] and not by_role("application"),
          f"landmarks: main {by_role('main')}, regions {by_role('region')}, application {by_role('application')}")
    live = driver.execute_script(
        "return [...document.querySelectorAll('*')].filter((e) => e.matches('output, [role=status], [role=alert], [role=log],"
        " [role=timer], [role=marquee]') || (e.getAttribute('aria-live') || 'off') !== 'off').map((e) => e.id)")
    roots = [n.get("role", {}).get("value") for n in shown if properties(n).get("live") not in (None, "off")
             and properties(n).get("root") in (None, True)]
    check(live == ["status"] and roots == ["status"], f"live regions: {live}, in the tree {roots}")


# The longest things the status says: a refusal naming a long file, and a suspended sound device.
LONG_MESSAGES = ["'" + "a-recording-with-a-long-name-" * 5 + "final.wav' has 6 channels; only mono and stereo can be rendered"]


def check_still_layout(driver, label, screen_height):
    """Nothing moves when the status changes or Play becomes Stop, the status wraps within the
    screen and, where the whole page fits the screen, it still does."""
    where = ("return ['window', 'play', 'bypass', 'demo', 'render', 'meterPath', 'hint'].map((id) => {"
             " const r = document.getElementById(id).getBoundingClientRect(); return [id, r.left, r.top, r.width, r.height]; })")
    before = driver.execute_script(where)
    said = driver.find_element(By.ID, "status").text
    for message in LONG_MESSAGES:
        found = driver.execute_script("const s = document.getElementById('status'); s.textContent = arguments[0];"
                                      "const r = s.getBoundingClientRect();"
                                      "return [r.left, r.right, s.scrollWidth <= s.clientWidth, document.documentElement.scrollHeight, innerWidth]",
                                      message)
        left, right, fits, page_height, width = found
        after = driver.execute_script(where)
        check(after == before and left >= 0 and right <= width and fits
              and (screen_height is None or page_height <= screen_height),
              f"{label}: a {len(message)}-character status wraps within the screen ({left:.0f}..{right:.0f} px), "
              f"the page {page_height} px tall, nothing moved" + ("" if after == before else f" ({before} -> {after})"))
    driver.execute_script("document.getElementById('status').textContent = arguments[0]", said)
    play = driver.find_element(By.ID, "play")
    for _ in range(2):
        was = play.text
        play.click()
        WebDriverWait(driver, 10).until(lambda d: play.text != was)
        after = driver.execute_script(where)
        check(after == before, f"{label}: nothing moves when {was} becomes {play.text}")


MODULE_FACTS = """
import { readFileSync } from 'node:fs';
import { TavornEngine } from './src/engine.js';
const module = new WebAssembly.Module(readFileSync(process.argv[1]));
const engine = new TavornEngine(module);
const { styles } = engine.description;
// Every style the selector offers comes back as itself; numbers outside the table change nothing.
const back = styles.map((style) => { engine.setStyle(style.index); return engine.style(); });
const kept = [-1, styles.length, 1e9].map((style) => { engine.setStyle(4); engine.setStyle(style); return engine.style(); });
console.log(JSON.stringify({ description: engine.description, defaultStyle: new TavornEngine(module).style(), back, kept }));
"""


def check_one_source(driver, page):
    """The page's controls are the module's table: ranges, steps, defaults, choices, the style
    list and the identity, read by node from the built module; and the page's own sources hold no
    list of parameters or styles."""
    facts = json.loads(subprocess.run(["node", "--input-type=module", "-e", MODULE_FACTS, str(page / "tavorn-engine.wasm")],
                                      cwd=pathlib.Path(__file__).parent, capture_output=True, text=True, check=True).stdout)
    table = {p["id"]: p for p in facts["description"]["parameters"]}
    styles = facts["description"]["styles"]
    check(facts["back"] == [s["index"] for s in styles] and facts["kept"] == [4, 4, 4],
          f"the module selects each style through the plug-in's parameters {facts['back']} and ignores numbers outside the table {facts['kept']}")
    found = driver.execute_script("""
        const dials = [...document.querySelectorAll('.dial')].map((d) => { const c = d.querySelector('canvas');
            return [d.dataset.parameter, +c.getAttribute('aria-valuemin') / 100, +c.getAttribute('aria-valuemax') / 100,
                    +c.getAttribute('aria-valuenow') / 100, c.getAttribute('aria-label')]; });
        const sliders = [...document.querySelectorAll('input[type=range]')].map((s) => [s.dataset.parameter, +s.min, +s.max, +s.step, +s.value]);
        const choices = [...document.querySelectorAll('select[data-parameter]')].map((s) => [s.dataset.parameter, [...s.options].map((o) => o.text), +s.value]);
        const styles = [...document.getElementById('liftStyle').options].map((o) => o.text);
        return { dials, sliders, choices, styles, style: document.getElementById('liftStyle').selectedIndex, title: document.title };""")
    rounded = lambda x: float(f"{x:.6g}")
    for pid, low, high, now, name in found["dials"]:
        p = table[pid]
        check((rounded(low), rounded(high), rounded(now)) == (p["minimum"], p["maximum"], p["default"]) and name == p["name"],
              f"dial {name}: {low}..{high} at {now} as the module's {pid} ({p['minimum']}..{p['maximum']}, default {p['default']})")
    for pid, low, high, step, value in found["sliders"]:
        p = table[pid]
        check((low, high, rounded(step), value) == (p["minimum"], p["maximum"], rounded(p["step"]), p["default"]),
              f"slider {pid}: {low}..{high} step {step} at {value} as the module's")
    for pid, names, value in found["choices"]:
        check(names == table[pid]["choices"] and value == table[pid]["default"], f"selector {pid}: {names} at {value} as the module's")
    shown = {row[0] for key in ("dials", "sliders", "choices") for row in found[key]}
    offered = [s["name"] for s in styles if s["reachable"]]
    check(found["styles"] == offered and offered[found["style"]] == styles[facts["defaultStyle"]]["name"],
          f"Lift styles {found['styles']}, {found['styles'][found['style']]} at first, as the module's")
    check(shown == {pid for pid, p in table.items() if p["word"]},
          f"a control for each parameter the renderer takes by name: {sorted(shown)}")
    # No list in the page's own sources: no style's name, and no parameter's id in its scripts.
    literal = []
    for source in sorted(pathlib.Path(__file__).parent.glob("page/*")):
        text = source.read_text()
        literal += [f"{source.name}: {s['name']}" for s in styles if re.search(rf"\b{s['name']}\b", text)]
        if source.suffix == ".js":
            literal += [f"{source.name}: {pid}" for pid in table if re.search(rf"(['\"]){pid}\1", text)]
    check(not literal, f"no parameter or style written into the page's sources ({literal})")


def check_keyboard(driver):
    driver.find_element(By.ID, "massSettings").click()
    # From the first control on, as a click on the page's top would start.
    driver.execute_script("document.querySelector('#mass canvas').focus()")
    order = [focused_name(driver)]
    for _ in TAB_ORDER[1:]:
        webdriver.ActionChains(driver).send_keys(Keys.TAB).perform()
        order.append(focused_name(driver))
    check(order == TAB_ORDER, f"Tab order {order}")
    marked = driver.execute_script(
        "return ['play', 'bypass', 'demo', 'render', 'liftStyle', 'massSettings'].filter((id) => {"
        " const e = document.getElementById(id); e.focus({ focusVisible: true });"
        " return getComputedStyle(e).outlineStyle === 'none'; })")
    picker = driver.execute_script("document.getElementById('file').focus({ focusVisible: true });"
                                   "return getComputedStyle(document.querySelector('.file')).outlineStyle")
    check(not marked and picker != "none", f"a focus mark on every button, selector and the file picker (none on {marked})")
    check_dial_focus(driver)

    selectors = {"Mass": "#mass canvas", "Lift": "#lift canvas", "Tone": "#massTone input", "Input drive": "#massDrive input"}
    for name, presses in KEYBOARD_ENDS.items():
        element = driver.find_element(By.CSS_SELECTOR, selectors[name])
        for key, value, text in presses:
            element.send_keys(getattr(Keys, key))
            role, now, described, *_ = controls(driver)[name]
            check((role, now, described) == ("slider", value, text),
                  f"{name} after {key}: {role} {now} \"{described}\" (expected {value} \"{text}\")")
    overflowing = driver.execute_script(
        "return [...document.querySelectorAll('.detail .value, .valuebox')].filter((e) => e.scrollWidth > e.clientWidth)"
        ".map((e) => e.textContent || e.value)")
    check(not overflowing, f"every value fits its box at the ends ({overflowing})")
    driver.find_element(By.ID, "massSettings").click()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("renderer")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    page = pathlib.Path(args.page).resolve()

    server = serve(page)
    plain_server = serve(page, isolated=False)
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        downloads = scratch / "downloads"
        downloads.mkdir()
        driver = browser(scratch / "profile", downloads)
        try:
            run(driver, f"http://127.0.0.1:{server.server_address[1]}/", page, downloads, args)
            check_meters_by_message(driver, f"http://127.0.0.1:{plain_server.server_address[1]}/")
            drawn_from_table.check_drawing_follows_table(driver, page, serve, check)
            check_offline(driver, page, scratch, args)
        finally:
            logs = driver.get_log("browser")
            driver.quit()
            server.shutdown()
            plain_server.shutdown()
        errors = [entry["message"] for entry in logs if entry["level"] in ("SEVERE", "ERROR")]
        check(not errors, "no console errors" + (": " + "; ".join(errors) if errors else ""))

    print("page test " + ("FAILED" if failures else "passed"))
    return 1 if failures else 0


def identity():
    """The product's identity as identity.env writes it."""
    text = (pathlib.Path(__file__).parent.parent / "identity.env").read_text()
    return dict(re.findall(r'^TAVORN_([A-Z_]+)="([^"]*)"$', text, re.MULTILINE))


def check_offline(driver, page, scratch, args):
    """After one visit the page installs, and with its server gone and the network off it loads
    again, still cross-origin isolated, and renders the demo as tavorn-render does."""
    product = identity()
    server = serve(page)
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    driver.get(url)
    WebDriverWait(driver, 30).until(lambda d: "demo.wav:" in status_text(d))
    kept = driver.execute_async_script("const done = arguments[0]; navigator.serviceWorker.ready"
                                       ".then(() => caches.keys()).then((names) => done(names), (e) => done(String(e)))")
    manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
    installable = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors")
    named = json.loads(manifest.get("data") or "{}").get("name")
    title = driver.title
    check(kept == [f"tavorn-{product['VERSION']}"] and not manifest.get("errors") and named == product["PRODUCT_NAME"]
          and title == f"{product['PRODUCT_NAME']} {product['VERSION']}",
          f"installable: caches {kept}, manifest for {named!r} ({manifest.get('errors')}), title {title!r}, "
          f"the browser's installability errors: {installable}")
    server.shutdown()
    server.server_close()
    driver.execute_cdp_cmd("Network.enable", {})
    # Only the page's own copy may serve it: not the browser's HTTP cache.
    driver.execute_cdp_cmd("Network.clearBrowserCache", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": True, "latency": 0, "downloadThroughput": -1,
                                                                "uploadThroughput": -1})
    try:
        driver.get(url)
        try:
            WebDriverWait(driver, 30).until(lambda d: "demo.wav:" in status_text(d))
        except TimeoutException:
            pass
        path = driver.find_element(By.ID, "meterPath").text
        loaded = "demo.wav:" in status_text(driver)
        check(loaded and path == "Meters through shared memory",
              f"offline, the page loads from its own copy: \"{status_text(driver)}\", {path}")
        if not loaded:
            return
        downloads = scratch / "offline-downloads"
        downloads.mkdir()
        driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
        apply_settings(driver, **RENDER_SETTINGS)
        compare_with_renderer(args, page / "demo.wav", render_in_page(driver, downloads, "demo-tavorn.wav"), "offline page render of the demo")
    finally:
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": False, "latency": 0, "downloadThroughput": -1,
                                                                    "uploadThroughput": -1})


def check_meters_by_message(driver, url):
    """Served without cross-origin isolation, the page cannot share memory with its audio thread."""
    driver.get(url)
    WebDriverWait(driver, 30).until(lambda d: "demo.wav:" in d.find_element(By.ID, "status").text)
    path = driver.find_element(By.ID, "meterPath").text
    driver.find_element(By.ID, "play").click()
    WebDriverWait(driver, 10).until(lambda d: meters(d)["inputPeak"] > 0.05)
    check(path == "Meters through messages", f"without isolation: \"{path}\", and the meters move")


def run(driver, url, page, downloads, args):
    scratch = downloads.parent
    driver.get(url)
    WebDriverWait(driver, 30).until(lambda d: "demo.wav:" in d.find_element(By.ID, "status").text)
    check(True, "page loaded the engine and the demo loop: " + driver.find_element(By.ID, "status").text)
    path = driver.find_element(By.ID, "meterPath").text
    check(path == "Meters through shared memory", f"served cross-origin isolated: \"{path}\"")
    check_landmarks(driver)
    check_one_source(driver, page)
    styles = [o.text for o in Select(driver.find_element(By.ID, "liftStyle")).options]
    check(styles == ["Classic", "Air", "Spiral", "Surge", "Ascend", "Bloom"], f"Lift styles {styles}")

    # A 44.1 kHz FLAC chosen before anything has played, and the same file again after Play.
    source_wav = scratch / "flac-source.wav"
    write_pcm_wav(source_wav, 2, 44100, 2.0)
    early, late = scratch / "early.flac", scratch / "late.flac"
    subprocess.run(["sox", str(source_wav), str(early)], check=True)
    late.write_bytes(early.read_bytes())
    apply_settings(driver, **RENDER_SETTINGS)
    status = choose_file(driver, early)
    check("stereo, 44100 Hz" in status, f"a FLAC chosen before Play is read at its own rate: {status}")
    early_render = render_in_page(driver, downloads, "early-tavorn.wav")
    compare_with_renderer(args, early, early_render, "page render of a FLAC chosen before Play")
    apply_settings(driver, **REST_SETTINGS)

    check_keyboard(driver)
    apply_settings(driver, **REST_SETTINGS)

    driver.find_element(By.ID, "demo").click()
    WebDriverWait(driver, 30).until(lambda d: "demo.wav:" in d.find_element(By.ID, "status").text)
    loaded = status_text(driver)
    check(loaded.startswith("Loaded demo.wav: stereo"), f"loaded: \"{loaded}\"")
    frames = driver.execute_script("return window.watched.frames")
    time.sleep(1.0)
    check(driver.execute_script("return window.watched.frames") == frames, "no animation frame asked for before Play")
    check_suspended_context(driver)
    driver.find_element(By.ID, "play").click()
    WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "play").text == "Stop")
    playing = status_text(driver)
    check(re.fullmatch(r"Playing demo\.wav: stereo, \d+ Hz, [\d.]+ s, at \d+ Hz", playing) is not None, f"playing: \"{playing}\"")
    rest = meters_after(driver, 1.5)
    check(rest["inputPeak"] > 0.05 and rest["gainReductionDb"] == 0 and rest["liftHighPassHz"] == 0,
          f"playing at rest: input moves, Mass and Lift idle ({rest})")

    set_dial(driver, "mass", "100")
    massed = meters_after(driver, 1.5)
    check(massed["gainReductionDb"] > 0.05, f"Mass dial at 100%: gain reduction {massed['gainReductionDb']:.2f} dB")

    reading = WebDriverWait(driver, 10).until(lambda d: next(
        (name for name in accessible_names(d, "image") if name.startswith("Meters:") and "gain reduction 0.0 dB" not in name), None))
    check(re.fullmatch(r"Meters: Input -?\d+\.\d dBFS, output -?\d+\.\d dBFS, gain reduction \d+\.\d dB, Lift Full range",
                       reading) is not None, f"the meters read as words in the accessibility tree: \"{reading}\"")

    set_dial(driver, "lift", "70")
    lifted = meters_after(driver, 1.0)
    check(lifted["liftHighPassHz"] > 20 and lifted["ambienceLevel"] > 0,
          f"Lift dial at 70%: high-pass {lifted['liftHighPassHz']:.0f} Hz, ambience {lifted['ambienceLevel']:.3f}")

    Select(driver.find_element(By.ID, "liftStyle")).select_by_visible_text("Air")
    air = meters_after(driver, 1.0)
    check(abs(air["liftHighPassHz"] - lifted["liftHighPassHz"]) > 1,
          f"Lift style Air after Bloom: high-pass {lifted['liftHighPassHz']:.0f} -> {air['liftHighPassHz']:.0f} Hz")

    driver.find_element(By.ID, "bypass").click()
    time.sleep(1.0)  # the meters' release takes the effects' last readings away
    bypassed = meters(driver)
    check(bypassed["gainReductionDb"] < 0.01 and bypassed["liftHighPassHz"] == 0
          and bypassed["outputPeak"] == bypassed["inputPeak"],
          f"bypass: the input passes untouched ({bypassed})")
    driver.find_element(By.ID, "bypass").click()

    check_stop_goes_quiet(driver)
    driver.find_element(By.ID, "play").click()
    WebDriverWait(driver, 10).until(lambda d: status_text(d).startswith("Playing demo.wav"))

    # The render: settings through the window's own controls.
    apply_settings(driver, **RENDER_SETTINGS)
    driver.find_element(By.ID, "massSettings").click()
    tree = controls(driver)
    for name, expected in RENDER_SETTINGS_TREE.items():
        check(tree.get(name) == expected, f"accessibility tree: {name}: {tree.get(name)}"
              + ("" if tree.get(name) == expected else f" (expected {expected})"))
    time.sleep(1.0)
    if args.screenshot:
        driver.execute_script("window.scrollTo(0, 0)")
        time.sleep(0.3)
        pathlib.Path(args.screenshot).parent.mkdir(parents=True, exist_ok=True)
        check(driver.save_screenshot(args.screenshot), f"screenshot {args.screenshot}")

    rendered = render_in_page(driver, downloads, "demo-tavorn.wav")
    compare_with_renderer(args, page / "demo.wav", rendered, "page render of the demo")
    check_screens(driver, args.screenshot)

    # The listener's own files, through the file picker, while the demo plays at the device's rate.
    listener_file = scratch / "listener.wav"
    write_listener_file(listener_file)
    status = choose_file(driver, listener_file)
    check("mono, 44100 Hz" in status, "the listener's file is read as it is: " + status)
    rendered = render_in_page(driver, downloads, "listener-tavorn.wav")
    compare_with_renderer(args, listener_file, rendered, "page render of the listener's file")

    status = choose_file(driver, late)
    check("stereo, 44100 Hz" in status, f"the same FLAC chosen while playing is read at its own rate: {status}")
    late_render = render_in_page(driver, downloads, "late-tavorn.wav")
    compare_with_renderer(args, late, late_render, "page render of a FLAC chosen after Play")
    check(late_render.read_bytes() == early_render.read_bytes(), "the FLAC renders the same bytes before and after Play")
    written = late_render.read_bytes()
    check(written[12:50] == struct.pack("<4sIHHIIHHH4sII", b"fmt ", 18, 3, 2, 44100, 352800, 8, 32, 0, b"fact", 4,
                                        (len(written) - 58) // 8) and written[50:54] == b"data",
          "the page's float WAV has an 18-byte format chunk and a fact chunk")
    sox = subprocess.run(["sox", "--i", str(late_render)], capture_output=True, text=True)
    check(sox.returncode == 0 and not sox.stderr, f"sox reads the page's float WAV without a warning {sox.stderr.strip()!r}")

    aiff = scratch / "loop.aiff"
    subprocess.run(["sox", str(source_wav), "-b", "24", str(aiff)], check=True)
    status = choose_file(driver, aiff)
    check("stereo, 44100 Hz" in status, f"an AIFF is read: {status}")
    compare_with_renderer(args, aiff, render_in_page(driver, downloads, "loop-tavorn.wav"), "page render of a 24-bit AIFF")

    # A rate the renderer renders but no browser plays: rendered all the same, and said so.
    slow = scratch / "slow-2000.wav"
    write_pcm_wav(slow, 1, 2000, 1.5)
    status = choose_file(driver, slow)
    check(status == "slow-2000.wav: mono, 2000 Hz, 1.5 s. This browser cannot play audio at 2000 Hz; "
                    "Render to file renders it at its own rate."
          and driver.find_element(By.ID, "play").get_attribute("disabled")
          and driver.find_element(By.ID, "play").text == "Play", f"a 2 kHz WAV: \"{status}\"")
    compare_with_renderer(args, slow, render_in_page(driver, downloads, "slow-2000-tavorn.wav"), "page render of a 2 kHz WAV")

    # Every sample format of WAV the renderer reads, each chosen through the picker.
    for bits, encoding in ((8, "unsigned-integer"), (24, "signed-integer"), (32, "signed-integer"), (32, "floating-point")):
        depth = scratch / f"depth-{bits}-{encoding}.wav"
        subprocess.run(["sox", str(source_wav), "-b", str(bits), "-e", encoding, str(depth)], check=True)
        status = choose_file(driver, depth)
        compare_with_renderer(args, depth, render_in_page(driver, downloads, f"{depth.stem}-tavorn.wav"),
                              f"page render of a {bits}-bit {encoding} WAV ({status})")

    # Files the renderer refuses: the page says why and keeps nothing to render.
    surround, cut, text = scratch / "surround.wav", scratch / "cut.wav", scratch / "notes.wav"
    write_pcm_wav(surround, 6, 48000, 0.5)
    write_pcm_wav(cut, 2, 48000, 0.5, promised_seconds=1.0)
    text.write_text("not audio at all\n")
    double = scratch / "double.wav"
    data = struct.pack("<4800d", *([0.25] * 4800))
    double.write_bytes(struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3, 1, 48000,
                                   48000 * 8, 8, 64, b"data", len(data)) + data)
    # One the renderer reads but the page cannot read to the renderer's bits says so.
    vorbis = scratch / "loop.ogg"
    subprocess.run(["sox", str(source_wav), str(vorbis)], check=True)
    status = choose_file(driver, vorbis)
    check(status == "cannot read 'loop.ogg': the page cannot decode Ogg Vorbis exactly as tavorn-render does; "
                    "convert it to FLAC or WAV, or render it with tavorn-render"
          and driver.find_element(By.ID, "render").get_attribute("disabled"), f"Ogg Vorbis refused: \"{status}\"")

    # The page's own words: what the file is, why it does not play, what to do.
    page_words = {
        surround: "'surround.wav' has 6 channels; the page plays mono and stereo files only, so mix it down to stereo first",
        cut: "'cut.wav' is cut short: its header promises 1.000 s of audio but it holds 0.500 s (24000 frames); "
             "the file is incomplete, so copy or export it again",
        text: "'notes.wav' is text, not a sound file the page can play; choose a WAV, AIFF or FLAC file",
        double: "'double.wav' is a WAV file of 64-bit float samples, which the page cannot play; "
                "convert it to 16-, 24- or 32-bit WAV or FLAC first",
    }
    for path, words in page_words.items():
        code, renderer_words = renderer_refusal(args, path)
        status = choose_file(driver, path)
        check(code != 0 and status == words and driver.find_element(By.ID, "render").get_attribute("disabled"),
              f"{path.name} refused, as tavorn-render refuses it (\"{renderer_words}\"), in the page's words: \"{status}\"")


if __name__ == "__main__":
    sys.exit(main())
