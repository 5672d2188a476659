#!/usr/bin/python3
"""The page in headless Chromium: it loads without console errors, the dials and the Lift style
selector change what plays (the meters move), and its offline render of the demo loop is the
same bits as tavorn-render with the same settings.

usage: web/test-page.py PAGE_DIR TAVORN_RENDER [--screenshot PNG]
"""
import argparse
import functools
import http.server
import math
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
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


def compare_with_renderer(args, source, rendered, label):
    expected = rendered.with_name(rendered.stem + "-expected.wav")
    subprocess.run([args.renderer, str(source), str(expected), *RENDER_OPTIONS], check=True, stdout=subprocess.DEVNULL)
    compare = subprocess.run(["node", str(pathlib.Path(__file__).parent / "compare-renders.mjs"), str(expected), str(rendered)],
                             capture_output=True, text=True)
    check(compare.returncode == 0, f"{label} against tavorn-render " + " ".join(RENDER_OPTIONS) + ": " + compare.stdout.strip())


def render_in_page(driver, downloads, name):
    started = time.monotonic()
    driver.find_element(By.ID, "render").click()
    rendered = downloads / name
    WebDriverWait(driver, 120).until(lambda d: rendered.exists() and "Rendered" in d.find_element(By.ID, "status").text)
    time.sleep(0.5)  # the download is renamed into place once complete
    check(rendered.exists(), f"offline render {name} downloaded in {time.monotonic() - started:.1f} s")
    return rendered


def serve(directory):
    class QuietHandler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(QuietHandler, directory=str(directory))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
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
    return driver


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("renderer")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    page = pathlib.Path(args.page).resolve()

    server = serve(page)
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        downloads = scratch / "downloads"
        downloads.mkdir()
        driver = browser(scratch / "profile", downloads)
        try:
            run(driver, f"http://127.0.0.1:{server.server_address[1]}/", page, downloads, args)
        finally:
            logs = driver.get_log("browser")
            driver.quit()
            server.shutdown()
        errors = [entry["message"] for entry in logs if entry["level"] in ("SEVERE", "ERROR")]
        check(not errors, "no console errors" + (": " + "; ".join(errors) if errors else ""))

    print("page test " + ("FAILED" if failures else "passed"))
    return 1 if failures else 0


def run(driver, url, page, downloads, args):
    driver.get(url)
    WebDriverWait(driver, 30).until(lambda d: "demo.wav:" in d.find_element(By.ID, "status").text)
    check(True, "page loaded the engine and the demo loop: " + driver.find_element(By.ID, "status").text)
    styles = [o.text for o in Select(driver.find_element(By.ID, "liftStyle")).options]
    check(styles == ["Classic", "Air", "Spiral", "Surge", "Ascend", "Bloom"], f"Lift styles {styles}")

    driver.find_element(By.ID, "play").click()
    WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "play").text == "Stop")
    rest = meters_after(driver, 1.5)
    check(rest["inputPeak"] > 0.05 and rest["gainReductionDb"] == 0 and rest["liftHighPassHz"] == 0,
          f"playing at rest: input moves, Mass and Lift idle ({rest})")

    set_dial(driver, "mass", "100")
    massed = meters_after(driver, 1.5)
    check(massed["gainReductionDb"] > 0.05, f"Mass dial at 100%: gain reduction {massed['gainReductionDb']:.2f} dB")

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

    # The render: settings through the window's own controls.
    set_dial(driver, "mass", RENDER_SETTINGS["mass"])
    set_dial(driver, "lift", RENDER_SETTINGS["lift"])
    Select(driver.find_element(By.ID, "liftStyle")).select_by_visible_text(RENDER_SETTINGS["style"])
    driver.find_element(By.ID, "massSettings").click()
    Select(driver.find_element(By.ID, "massVoicing")).select_by_visible_text(RENDER_SETTINGS["voicing"])
    set_slider(driver, "massTone", RENDER_SETTINGS["tone"])
    set_slider(driver, "massDrive", RENDER_SETTINGS["drive"])
    time.sleep(1.0)
    if args.screenshot:
        driver.execute_script("window.scrollTo(0, 0)")
        time.sleep(0.3)
        driver.save_screenshot(args.screenshot)
        print(f"      screenshot: {args.screenshot}")

    rendered = render_in_page(driver, downloads, "demo-tavorn.wav")
    compare_with_renderer(args, page / "demo.wav", rendered, "page render of the demo")

    # The listener's own file, through the file picker: mono, 44.1 kHz.
    listener_file = downloads.parent / "listener.wav"
    write_listener_file(listener_file)
    driver.find_element(By.ID, "file").send_keys(str(listener_file))
    WebDriverWait(driver, 30).until(lambda d: "listener.wav:" in d.find_element(By.ID, "status").text)
    check("mono, 44100 Hz" in driver.find_element(By.ID, "status").text,
          "the listener's file is read as it is: " + driver.find_element(By.ID, "status").text)
    rendered = render_in_page(driver, downloads, "listener-tavorn.wav")
    compare_with_renderer(args, listener_file, rendered, "page render of the listener's file")

if __name__ == "__main__":
    sys.exit(main())
