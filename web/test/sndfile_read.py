#!/usr/bin/python3
"""libsndfile's reading of files, as a second opinion for the fuzzer: one JSON line per file,
{"name", "channels"} with the samples written interleaved as 32-bit floats to OUT_DIR/NAME.f32,
or {"name", "refused"}.

usage: web/test/sndfile_read.py OUT_DIR FILE..."""
import json
import pathlib
import sys

import soundfile

out = pathlib.Path(sys.argv[1])
for path in map(pathlib.Path, sys.argv[2:]):
    try:
        samples, rate = soundfile.read(path, dtype="float32", always_2d=True)
        samples.tofile(out / f"{path.name}.f32")
        print(json.dumps({"name": path.name, "channels": samples.shape[1]}))
    except Exception as error:  # libsndfile's refusals come as several kinds
        print(json.dumps({"name": path.name, "refused": str(error)}))
