"""How tavorn-render reads files: each rendered at Mass 0 and Lift 0, which passes every sample
through unchanged, to a 32-bit float WAV, all of them in one batch run; the samples before the
tail are the renderer's reading of the file."""
import pathlib
import re
import resource
import shutil
import subprocess
import tempfile

import numpy
import soundfile

PASS_THROUGH = ["--mass", "0", "--lift", "0", "--format", "float"]


def bounded():
    """Limits for each renderer process, which its own children inherit whatever process group
    they run in. A header that promises far more than the file holds, or a rate of gigahertz,
    can make a renderer render or allocate without end: 8 MB of output is more than any of these
    files renders to, 5 s of processor time more than any takes, 4 GB more than any needs."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (8 << 20, 8 << 20))
    resource.setrlimit(resource.RLIMIT_CPU, (5, 5))
    resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))


def renderer_readings(renderer, paths, jobs=2):
    """{path: (rate, frames x channels float32 array)} for the files the renderer read, and
    {path: its words} for the ones it refused. Each file goes in under a name of its own, so
    that a.wav and a.aiff do not render to the same output."""
    readings, refusals = {}, {}
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        inputs, outputs = scratch / "in", scratch / "out"
        inputs.mkdir()
        outputs.mkdir()
        named = {}
        for index, path in enumerate(paths):
            path = pathlib.Path(path)
            copy = inputs / f"f{index}{path.suffix}"
            shutil.copyfile(path, copy)
            named[copy.name] = path
        result = subprocess.run([str(renderer), "--out-dir", str(outputs), "--jobs", str(jobs), *PASS_THROUGH,
                                 *sorted(str(p) for p in inputs.iterdir())], capture_output=True, text=True, preexec_fn=bounded)
        for line in result.stderr.splitlines():
            found = re.search(r"'[^']*/(f\d+\.[^']*)'", line)
            if found and found.group(1) in named:
                refusals[named[found.group(1)]] = line
        for copy, path in named.items():
            rendered = outputs / (pathlib.Path(copy).stem + ".wav")
            if rendered.exists():
                samples, rate = soundfile.read(rendered, dtype="float32", always_2d=True)
                readings[path] = (rate, samples)
                refusals.pop(path, None)
            else:
                refusals.setdefault(path, "(no output, no words)")
    return readings, refusals


def same_samples(expected, got):
    """None when the two float32 arrays are the same bits, else where they first differ."""
    if expected.shape != got.shape:
        return f"{expected.shape[0]} frames of {expected.shape[1]} channels against {got.shape[0]} of {got.shape[1]}"
    differ = numpy.flatnonzero(expected.view(numpy.uint32) != got.view(numpy.uint32))
    if differ.size == 0:
        return None
    frame, channel = divmod(int(differ[0]), expected.shape[1])
    return (f"{differ.size} samples differ, first at frame {frame} channel {channel}: "
            f"{expected[frame, channel]!r} against {got[frame, channel]!r}")


def renderer_stream_reading(renderer, path):
    """The renderer's reading of the file as a stream on standard input: (rate, samples), or its words."""
    with tempfile.TemporaryDirectory() as scratch, open(path, "rb") as stream:
        rendered = pathlib.Path(scratch) / "out.wav"
        result = subprocess.run([str(renderer), "-", str(rendered), *PASS_THROUGH], stdin=stream, capture_output=True,
                                text=True, preexec_fn=bounded)
        if result.returncode != 0 or not rendered.exists():
            return (result.stderr.strip().splitlines() or ["(no words)"])[-1]
        samples, rate = soundfile.read(rendered, dtype="float32", always_2d=True)
        return rate, samples
