#!/usr/bin/python3
"""The page's file readers against two readings of the same bytes: libsndfile's, of the plain
file a tool wrote (the fixtures' manifest says which), and tavorn-render's. The fixtures are made
at test time (make_fixtures.py); the inputs the fuzzer found (regressions/) are read again too.

Where tavorn-render reads a file otherwise than the rules the page follows, the file is named in
renderer-differs.txt with the reason; such a difference is reported and passes, unless --strict,
which is for checking a renderer that has been brought to the rules. A difference not named
there fails, and so does a name there that no longer differs.

usage: web/test/check_readers.py TAVORN_RENDER [--strict] [--keep DIR]
"""
import argparse
import json
import pathlib
import subprocess
import sys
import tempfile

import numpy
import soundfile

from renderer_reading import renderer_readings, renderer_stream_reading, same_samples

here = pathlib.Path(__file__).parent
failures = []


def check(condition, message):
    print(("ok    " if condition else "FAIL  ") + message)
    if not condition:
        failures.append(message)


def page_readings(paths, scratch):
    """{path: (rate, samples) or ('refused', words)} as the page reads each file."""
    decoded = scratch / "page"
    decoded.mkdir()
    result = subprocess.run(["node", str(here / "read-files.mjs"), str(decoded), *map(str, paths)],
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        sys.exit(f"read-files.mjs failed: {result.stderr}")
    by_name = {pathlib.Path(p).name: p for p in paths}
    readings = {}
    for line in result.stdout.splitlines():
        entry = json.loads(line)
        path = by_name[entry["name"]]
        if "refused" in entry:
            readings[path] = ("refused", entry["refused"])
        elif "error" in entry:
            readings[path] = ("error", entry["error"])
        else:
            samples = numpy.fromfile(decoded / f"{entry['name']}.f32", dtype="<f4").reshape(-1, entry["channels"])
            readings[path] = (entry["rate"], samples)
    return readings


def known_differences():
    """{file name: why the renderer on main reads it otherwise}."""
    known = {}
    for line in (here / "renderer-differs.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            name, _, why = line.partition(" ")
            known[name] = why.strip()
    return known


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("renderer")
    parser.add_argument("--strict", action="store_true")
    parser.add_argument("--keep", help="make the fixtures in this folder and leave them there")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        fixtures = pathlib.Path(args.keep) if args.keep else scratch / "fixtures"
        subprocess.run(["/usr/bin/python3", str(here / "make_fixtures.py"), str(fixtures)], check=True)
        manifest = json.loads((fixtures / "manifest.json").read_text())
        regressions = sorted((here / "regressions").glob("*"))
        paths = [fixtures / entry["name"] for entry in manifest] + regressions
        page = page_readings(paths, scratch)

        # Never anything but a reading or a refusal in words.
        for path in paths:
            check(page[path][0] != "error", f"{path.name}: the page reads it or refuses it in words {page[path][1] if page[path][0] == 'error' else ''}")

        # The rules, against libsndfile's reading of the plain file a tool wrote.
        for entry in manifest:
            path, (first, second) = fixtures / entry["name"], page[fixtures / entry["name"]]
            if "same" in entry:
                expected, rate = soundfile.read(fixtures / entry["same"], dtype="float32", always_2d=True)
                difference = "refused: " + second if first in ("refused", "error") else \
                    (f"rate {first} against {rate}" if first != rate else same_samples(expected, second))
                check(difference is None, f"{entry['name']}: the samples libsndfile reads from {entry['same']}"
                                          + ("" if difference is None else f" ({difference})"))
            else:
                check(first == "refused" and entry["refuse"] in second,
                      f"{entry['name']}: refused with \"{entry['refuse']}\"" + ("" if first == "refused" and entry["refuse"] in second
                                                                                else f" (page: {first} {second if isinstance(second, str) else ''})"))

        # The same bytes through tavorn-render: the same samples, or both refuse.
        rendered, refused = renderer_readings(args.renderer, paths)
        known = known_differences()
        for path in paths:
            mine = page[path]
            if path in rendered:
                rate, samples = rendered[path]
                frames = 0 if mine[0] in ("refused", "error") else mine[1].shape[0]
                if mine[0] in ("refused", "error"):
                    difference = "the page refuses: " + mine[1]
                elif mine[0] != rate:
                    difference = f"rate {mine[0]} against {rate}"
                elif samples.shape[0] < frames or samples[frames:].any():
                    # What follows the samples read is the tail, silent at Mass 0 and Lift 0.
                    difference = f"the renderer read other than the page's {frames} frames"
                else:
                    difference = same_samples(mine[1], samples[:frames])
            elif "was stopped by signal" in refused[path]:
                difference = f"the renderer did not finish ({refused[path]})"
            else:
                difference = None if mine[0] == "refused" else f"the renderer refuses ({refused[path]})"
            name = path.name
            if difference is None:
                check(name not in known, f"{name}: tavorn-render reads the same" + (" (named in renderer-differs.txt: remove it there)" if name in known else ""))
            elif name in known and not (args.strict and not known[name].startswith("by design")):
                print(f"known {name}: tavorn-render on main differs: {difference}; {known[name]}")
            else:
                check(False, f"{name}: tavorn-render reads the same ({difference})")

            # The renderer reads a WAV stream from standard input too; where its two readings of
            # the same bytes part, that is the renderer's to settle, so it is only reported.
            if path.suffix == ".wav" and path in rendered and path not in regressions:
                streamed = renderer_stream_reading(args.renderer, path)
                rate, samples = rendered[path]
                parted = streamed if isinstance(streamed, str) else \
                    (f"rate {streamed[0]}" if streamed[0] != rate else same_samples(samples, streamed[1]))
                if parted:
                    print(f"note  {name}: tavorn-render reads it otherwise from standard input: {parted}")

    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
