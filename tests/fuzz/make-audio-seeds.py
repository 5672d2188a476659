#!/usr/bin/env python3
"""Writes the seed scripts of the audio fuzz target (AudioFuzzer.cpp reads the same format) into
corpus/audio/, one per part of the script language, each small enough for the fuzzer to build on.

    tests/fuzz/make-audio-seeds.py
"""
import pathlib
import struct

# The rates of the target's list, by position.
RATE_44100, RATE_48000, RATE_8000, RATE_384000 = 5, 6, 0, 12
RATE_8001, RATE_ODD_HALF, RATE_383999, RATE_ZERO, RATE_NAN = 13, 14, 15, 17, 19

MASS, LIFT, TONE, DRIVE, PROFILE, ASCEND, VOICING, BLOOM = range(8)
CLASSIC, AIR, SPIRAL, SURGE, ASCEND_STYLE, BLOOM_STYLE = range(6)

# Audio kinds.
SILENCE, NOISE, DENORMALS, HUGE, FLT_MAX, INFINITIES, NAN, RAW, SPRINKLED, SQUARE, SINE = range(11)

# Control values.
AT_MINIMUM, AT_MAXIMUM, BELOW, ABOVE, PLUS_INF, MINUS_INF, QUIET_NAN, MAX_FLOAT, MINUS_MAX_FLOAT, DENORMAL, BITS = range(11)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def header(rate=RATE_48000, max_block=512, channels=1, recut=0, seed=0x2545F491, any_rate=None):
    """recut: 0 largest blocks, 1 random sizes, 2 random sizes with empty blocks, 3 one to three frames.
    channels: 0 mono, 1 stereo, 2 stereo, 3 none asked (held to mono), 4 three asked (held to stereo)."""
    return bytes([recut]) + u32(seed) + preparation(rate, max_block, channels, any_rate)


def preparation(rate, max_block, channels, any_rate=None):
    if any_rate is None:
        rate_bytes = bytes([rate])
    else:
        whole, fraction = any_rate
        rate_bytes = bytes([0x80]) + u32(whole - 8000) + bytes([fraction])
    return rate_bytes + u16(max_block - 1) + bytes([channels])


def block(frames, kind=NOISE, level=21, seed=1, channels=2, full=False, second_kind=None):
    op = (channels % 3) << 3
    if full:
        op |= 0x80
    kind_byte = kind
    if second_kind is not None:
        op |= 0x40
        kind_byte = kind | second_kind << 4
    body = b"" if full else u16(frames)
    return bytes([op]) + body + bytes([kind_byte, level]) + u32(seed)


def value(choice, extra=b""):
    return bytes([choice]) + extra


def within(fraction):
    return bytes([11]) + u16(round(fraction * 65535))


def set_control(parameter, encoded, on_grid=False):
    return bytes([3, parameter | (0x80 if on_grid else 0)]) + encoded


def load(*encoded):
    return bytes([4]) + b"".join(encoded)


def style(number):
    return bytes([5, number])


def reset():
    return bytes([6])


def raw_settings(mass, lift, tone, drive, profile, ascend, voicing, bloom):
    return (bytes([0x86]) + struct.pack("<ffff", mass, lift, tone, drive) + struct.pack("<i", profile)
            + bytes([ascend]) + struct.pack("<i", voicing) + bytes([bloom]))


def prepare(rate=RATE_48000, max_block=512, channels=1, any_rate=None):
    return bytes([7]) + preparation(rate, max_block, channels, any_rate)


SEEDS = {
    # Mass and Lift rising on noise, blocks of every length class: empty, one frame, odd, full.
    "plain.bin": header() + set_control(MASS, within(1.0)) + set_control(LIFT, within(0.6))
    + block(0) + block(1) + block(37) + block(0, full=True) + block(300) + set_control(LIFT, within(0.2))
    + block(512) + block(511, seed=9),
    # Each profile voice from silence, with Lift settling before the next; Lift back to 0 between
    # voices so that no cross-fade runs.
    "profiles.bin": header(recut=1)
    + b"".join(style(s) + set_control(LIFT, within(0.9)) + block(0, full=True, kind=SQUARE, level=7) + block(0, full=True)
               + set_control(LIFT, value(AT_MINIMUM)) + block(0, full=True) * 3 for s in (CLASSIC, AIR, SPIRAL, SURGE))
    + style(ASCEND_STYLE) + set_control(LIFT, within(0.8)) + block(0, full=True) + set_control(LIFT, within(1.0))
    + block(0, full=True) + block(0, full=True),
    # Styles switched while Lift sounds, one switch interrupting another, and Lift let go under
    # Bloom while it fades in and once it is in; cut into blocks of one to three frames.
    "style-fades.bin": header(rate=RATE_8000, max_block=256, recut=3) + set_control(LIFT, within(0.8))
    + block(0, full=True) * 2 + b"".join(style(s) + block(0, full=True) for s in (AIR, SPIRAL, SURGE, ASCEND_STYLE))
    + style(CLASSIC) + block(90) + style(BLOOM_STYLE) + block(250) + set_control(LIFT, value(AT_MINIMUM))
    + block(0, full=True) * 2 + set_control(LIFT, within(1.0)) + block(0, full=True) * 2
    + set_control(LIFT, value(AT_MINIMUM)) + block(0, full=True) * 2,
    # Every kind of sample on a running engine: the Mass stage and the Classic voice.
    "samples.bin": header(recut=2, channels=1) + set_control(MASS, within(0.7)) + set_control(LIFT, within(0.5))
    + b"".join(block(64, kind=k, seed=k + 3) for k in range(11)) + block(200, kind=SPRINKLED, seed=77)
    + block(64, kind=NAN, second_kind=SILENCE),
    # The same samples on a resting engine, which hands them back as they came.
    "samples-at-rest.bin": header(channels=1) + b"".join(block(40, kind=k, seed=k) for k in range(11)),
    # What a buggy host writes into the controls, straight and through the parameter grid.
    "host-values.bin": header(recut=1)
    + b"".join(set_control(p, value(v, bytes([3])), on_grid=g) + block(23, seed=p * 16 + v)
               for p in range(8) for v in (AT_MINIMUM, BELOW, ABOVE, PLUS_INF, MINUS_INF, QUIET_NAN, MAX_FLOAT,
                                           MINUS_MAX_FLOAT, DENORMAL)
               for g in (False, True)
               if not (p in (LIFT, PROFILE, ASCEND, BLOOM))) + block(0, full=True),
    # Saved states loaded whole, one of them all out of range.
    "loads.bin": header(channels=0, max_block=256)
    + load(within(0.4), within(0.3), within(0.9), within(0.8), value(AT_MINIMUM), value(AT_MINIMUM), value(AT_MAXIMUM),
           value(AT_MINIMUM)) + block(0, full=True) + block(0, full=True)
    + load(value(QUIET_NAN), value(BITS, u32(0xFF800000)), value(ABOVE, b"\x10"), value(BELOW, b"\x20"),
           value(MAX_FLOAT), value(PLUS_INF), value(MINUS_MAX_FLOAT), value(QUIET_NAN))
    + block(0, full=True) + block(0, full=True),
    # Resets and new preparations: odd rates, the lowest and highest, the ones a broken host
    # sends, mono and stereo, a single-frame block size, calls on fewer and more channels.
    "preparations.bin": header(rate=RATE_8001, max_block=1, recut=0)
    + set_control(MASS, within(1.0)) + set_control(LIFT, within(0.7)) + b"".join(block(1, seed=n) for n in range(20))
    + reset() + block(1, channels=1) + prepare(rate=RATE_384000, max_block=2048, channels=0)
    + block(0, full=True, channels=2) + block(700, channels=1) + reset() + block(5, channels=0)
    + prepare(rate=RATE_ODD_HALF, max_block=100, channels=4) + block(99) + prepare(rate=RATE_383999, max_block=64)
    + block(64) + prepare(rate=RATE_NAN, max_block=64) + block(64) + prepare(rate=RATE_ZERO, max_block=64) + block(64)
    + prepare(any_rate=(12347, 128), max_block=333, channels=1) + block(333, kind=SINE, level=30)
    + prepare(rate=RATE_8000, max_block=4096) + block(0, full=True),
    # The settings filled in by a caller that checks nothing.
    "raw-settings.bin": header(recut=3, max_block=64)
    + raw_settings(0.5, 0.5, 3.0, -99.0, 2, 0, 1, 1) + block(64) + block(64)
    + raw_settings(float("nan"), float("inf"), -float("inf"), 1e30, -7, 0, -5, 0) + block(64) + block(64)
    + raw_settings(2.0, 0.0, 0.5, 18.0, 1 << 30, 0, 1 << 30, 1) + block(64, kind=SQUARE) + block(64),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus" / "audio"
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
