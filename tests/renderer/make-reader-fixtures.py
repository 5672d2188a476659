#!/usr/bin/python3
"""Writes the input-reader fixtures into FOLDER, with FOLDER/manifest listing what each must read as.

    make-reader-fixtures.py FOLDER

Two kinds of file. Hand-made ones put one chunk rule each in front of the reader (pad bytes, open
sizes, RF64, AIFF sound-data offsets, cut-off data, sizes that lie); their expected samples are
the values they were written with. Tool-made ones are what users have: ffmpeg, sox, flac and
libsndfile (python3-soundfile) writing with their metadata switched on, to files and into pipes;
their expected samples are what ffmpeg decodes from them.

Manifest lines, tab-separated:
    NAME  samples  CHANNELS  RATE   NAME.f32 holds the interleaved float samples it must give
    NAME  refused  MESSAGE          the one-line refusal, {path} standing for the name given
    NAME  agrees                    no oracle (Ogg Vorbis decoders differ): path and stream agree
"""
import math
import os
import struct
import subprocess
import sys
import zlib

import numpy
import soundfile

folder = sys.argv[1]
manifest = []


def path(name):
    return os.path.join(folder, name)


def save(name, data):
    with open(path(name), "wb") as out:
        out.write(data)


def expect_samples(name, channels, rate, floats):
    numpy.asarray(floats, dtype="<f4").tofile(path(name + ".f32"))
    manifest.append(f"{name}\tsamples\t{channels}\t{rate}")


def expect_decoded(name):
    """The oracle for tool-made files: the samples ffmpeg decodes, as 32-bit float."""
    info = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                           "stream=channels,sample_rate", "-of", "csv=p=0", path(name)],
                          check=True, capture_output=True, text=True).stdout.strip().split(",")
    rate, channels = int(info[0]), int(info[1])
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path(name), "-f", "f32le", "-"],
                         check=True, capture_output=True).stdout
    with open(path(name + ".f32"), "wb") as out:
        out.write(raw)
    manifest.append(f"{name}\tsamples\t{channels}\t{rate}")


def expect_refusal(name, message):
    manifest.append(f"{name}\trefused\t{message}")


# ---- hand-made --------------------------------------------------------------------------------

def chunk(cid, payload, size=None):
    """A RIFF chunk: little-endian size, padded to an even length."""
    size = len(payload) if size is None else size
    return cid + struct.pack("<I", size & 0xFFFFFFFF) + payload + (b"\0" if len(payload) % 2 else b"")


def big_chunk(cid, payload, size=None):
    size = len(payload) if size is None else size
    return cid + struct.pack(">I", size & 0xFFFFFFFF) + payload + (b"\0" if len(payload) % 2 else b"")


def riff(chunks, form=b"RIFF", size=None):
    body = b"WAVE" + b"".join(chunks)
    return form + struct.pack("<I", (len(body) if size is None else size) & 0xFFFFFFFF) + body


def fmt(channels, rate, bits, tag=1, valid_bits=None):
    block = channels * ((bits + 7) // 8)
    base = struct.pack("<HHIIHH", tag if valid_bits is None else 0xFFFE, channels, rate, rate * block, block, bits)
    if valid_bits is None:
        return chunk(b"fmt ", base)
    guid = struct.pack("<H", tag) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    return chunk(b"fmt ", base + struct.pack("<HHI", 22, valid_bits, 3 if channels == 2 else 4) + guid)


def integers(frames, channels, bits):
    """Signed test values that reach both ends of the range, different per channel."""
    span = 1 << bits
    values = []
    for i in range(frames):
        for c in range(channels):
            values.append(((i * 7919 + c * 104729 + (i * i) % 977) % span) - span // 2)
    return values


def pcm(values, bits, big=False, unsigned=False):
    width = (bits + 7) // 8
    out = bytearray()
    for v in values:
        word = (v + (1 << (bits - 1))) if unsigned else v & ((1 << bits) - 1)
        out += word.to_bytes(width, "big" if big else "little")
    return bytes(out)


def scaled(values, bits):
    """The renderer's float of an integer sample: exactly v / 2^(bits-1), rounded once to float."""
    return [v / float(1 << (bits - 1)) for v in values]


def info_list(*entries):
    return chunk(b"LIST", b"INFO" + b"".join(chunk(cid, text) for cid, text in entries))


stereo16 = integers(48000, 2, 16)
data16 = pcm(stereo16, 16)

# ffmpeg's tags between fmt and data: an odd ICMT (17 bytes, padded to 18), an even INAM. Some
# writers leave the last pad byte out of the LIST's own size, which makes the LIST odd-sized too.
odd_list = chunk(b"LIST", b"INFOICMT" + struct.pack("<I", 17) + b"seventeen bytes!\0")
save("hand-list-odd.wav", riff([fmt(2, 48000, 16), odd_list, chunk(b"data", data16)]))
expect_samples("hand-list-odd.wav", 2, 48000, scaled(stereo16, 16))
save("hand-list-even.wav", riff([fmt(2, 48000, 16), info_list((b"INAM", b"an even title!\0\0")), chunk(b"data", data16)]))
expect_samples("hand-list-even.wav", 2, 48000, scaled(stereo16, 16))

# Every chunk a broadcast or sampler file carries, odd ones among them, some after the data.
mono24 = integers(4800, 1, 24)
every = [
    chunk(b"JUNK", b"\0" * 28),
    fmt(1, 44100, 24),
    chunk(b"fact", struct.pack("<I", 4800)),
    chunk(b"bext", b"description".ljust(602, b"\0")),
    chunk(b"iXML", b"<BWFXML><NOTE>odd</NOTE></BWFXML>\n"),
    chunk(b"PAD ", b"\0" * 7),
    chunk(b"cue ", struct.pack("<I", 1) + struct.pack("<II4sIII", 1, 0, b"data", 0, 0, 100)),
    chunk(b"smpl", b"\0" * 36),
    info_list((b"ISFT", b"hand\0"), (b"ICOP", b"odd!\0")),
    chunk(b"data", pcm(mono24, 24)),
    chunk(b"LIST", b"adtllabl" + struct.pack("<I", 5) + b"\1\0\0\0x"),
    chunk(b"id3 ", b"ID3\4\0\0\0\0\0\0"),
]
save("hand-every-chunk.wav", riff(every))
expect_samples("hand-every-chunk.wav", 1, 44100, scaled(mono24, 24))

# Sizes left open, as writers into a pipe leave them: read to the end.
short16 = integers(2400, 2, 16)
for name, size in (("hand-size-zero.wav", 0), ("hand-size-ones.wav", 0xFFFFFFFF), ("hand-size-sox.wav", 0x7FFFF048)):
    save(name, riff([fmt(2, 48000, 16), chunk(b"LIST", b"INFOICMT\5\0\0\0five\0"), chunk(b"data", pcm(short16, 16), size)], size=size))
    expect_samples(name, 2, 48000, scaled(short16, 16))
floats = [math.sin(i * 0.01) * (4.0 if i % 100 == 0 else 0.5) for i in range(4000)] + [-0.0, 1e-40, 3.0e38, -1.0]
save("hand-size-zero-float.wav", riff([fmt(1, 48000, 32, tag=3), chunk(b"data", struct.pack(f"<{len(floats)}f", *floats), 0)], size=0))
expect_samples("hand-size-zero-float.wav", 1, 48000, floats)

# Sample formats: 8-bit unsigned, 24 in a 32-bit container, 32-bit integer, float.
mono8 = integers(3000, 1, 8)
save("hand-u8.wav", riff([fmt(1, 22050, 8), chunk(b"data", pcm(mono8, 8, unsigned=True))]))
expect_samples("hand-u8.wav", 1, 22050, scaled(mono8, 8))
in32 = [v << 8 for v in integers(3000, 2, 24)]
save("hand-24-in-32.wav", riff([fmt(2, 96000, 32, valid_bits=24), chunk(b"data", pcm(in32, 32))]))
expect_samples("hand-24-in-32.wav", 2, 96000, scaled(in32, 32))
int32 = integers(3001, 1, 32)
save("hand-s32.wav", riff([fmt(1, 8000, 32), chunk(b"data", pcm(int32, 32))]))
expect_samples("hand-s32.wav", 1, 8000, scaled(int32, 32))

# RF64: the sizes live in ds64; all ones there too means a stream of unknown length.
ds64 = chunk(b"ds64", struct.pack("<QQQI", 0, len(data16), 48000, 0))
save("hand-rf64.wav", riff([ds64, fmt(2, 48000, 16), chunk(b"data", data16, 0xFFFFFFFF), info_list((b"INAM", b"x\0"))],
                           form=b"RF64", size=0xFFFFFFFF))
expect_samples("hand-rf64.wav", 2, 48000, scaled(stereo16, 16))
open_ds64 = chunk(b"ds64", struct.pack("<qqqI", -1, -1, -1, 0))
save("hand-rf64-open.wav", riff([open_ds64, fmt(2, 48000, 16), chunk(b"data", pcm(short16, 16), 0xFFFFFFFF)],
                                form=b"RF64", size=0xFFFFFFFF))
expect_samples("hand-rf64-open.wav", 2, 48000, scaled(short16, 16))


def extended(rate):
    """An integer rate as the 80-bit float of AIFF's COMM."""
    exponent = rate.bit_length() - 1
    return struct.pack(">HQ", 16383 + exponent, rate << (63 - exponent))


def comm(channels, frames, bits, rate, compression=None):
    body = struct.pack(">hIh", channels, frames, bits) + extended(rate)
    if compression is not None:
        body += compression + b"\x0bnot none!!!"  # a pascal string, odd length with its count
    return big_chunk(b"COMM", body)


def form(kind, chunks):
    body = kind + b"".join(chunks)
    return b"FORM" + struct.pack(">I", len(body)) + body


def ssnd(data, offset=0, block=0):
    return big_chunk(b"SSND", struct.pack(">II", offset, block) + b"\xAA" * offset + data)


aiff16 = integers(24000, 2, 16)
marks = big_chunk(b"MARK", struct.pack(">hhI", 1, 1, 10) + b"\x03one")
annotation = big_chunk(b"ANNO", b"an odd annotation")
id3 = big_chunk(b"ID3 ", b"ID3\3\0\0\0\0\0\0")
save("hand-offset.aiff", form(b"AIFF", [comm(2, 24000, 16, 48000), marks, annotation, id3, ssnd(pcm(aiff16, 16, big=True), 6, 4)]))
expect_samples("hand-offset.aiff", 2, 48000, scaled(aiff16, 16))
mono8s = integers(2000, 1, 8)
# The first COMM chunk is the file's; a later one naming another layout is not read.
save("hand-two-comms.aiff", form(b"AIFF", [comm(2, 24000, 16, 48000), comm(1, 3, 8, 1800000000),
                                           ssnd(pcm(aiff16, 16, big=True))]))
expect_samples("hand-two-comms.aiff", 2, 48000, scaled(aiff16, 16))
save("hand-s8.aiff", form(b"AIFF", [comm(1, 2000, 8, 11025), ssnd(pcm(mono8s, 8, big=True))]))
expect_samples("hand-s8.aiff", 1, 11025, scaled(mono8s, 8))
save("hand-sowt.aifc", form(b"AIFC", [big_chunk(b"FVER", struct.pack(">I", 0xA2805140)),
                                      comm(2, 24000, 16, 48000, b"sowt"), ssnd(pcm(aiff16, 16))]))
expect_samples("hand-sowt.aifc", 2, 48000, scaled(aiff16, 16))
save("hand-fl32.aifc", form(b"AIFC", [comm(1, len(floats), 32, 48000, b"fl32"), ssnd(struct.pack(f">{len(floats)}f", *floats))]))
expect_samples("hand-fl32.aifc", 1, 48000, floats)

# Cut-off files: the refusal names what they really hold, counted from where the data starts.
cut = riff([fmt(2, 8000, 16), odd_list, chunk(b"data", pcm(integers(8000, 2, 16), 16))])
save("hand-cut-after-odd-list.wav", cut[:len(cut) - 6000 * 4 + 3])
expect_refusal("hand-cut-after-odd-list.wav", "{path} is cut short: its header promises 1.000 s of audio but it holds "
                                              "0.250 s (2000 frames); --allow-truncated renders what is there")
whole = form(b"AIFF", [comm(2, 24000, 16, 48000), annotation, ssnd(pcm(aiff16, 16, big=True), 8)])
save("hand-cut.aiff", whole[:len(whole) - 6 * 4 + 2])
expect_refusal("hand-cut.aiff", "{path} is cut short: its header promises 0.500 s of audio but it holds "
                                "0.500 s (23994 frames); --allow-truncated renders what is there")
# An SSND that holds less than COMM promises, cut off before even that: a stream must wait for
# its end to count what it holds, as a file of the same bytes knows from its length.
short = form(b"AIFF", [comm(2, 24000, 16, 48000), big_chunk(b"SSND", struct.pack(">II", 0, 0) + pcm(aiff16[:2 * 12000], 16, big=True))])
save("hand-short-ssnd-cut.aiff", short[:len(short) - 7000 * 4])
expect_refusal("hand-short-ssnd-cut.aiff", "{path} is cut short: its header promises 0.500 s of audio but it holds "
                                           "0.104 s (5000 frames); --allow-truncated renders what is there")
# Whole, it is cut short all the same: COMM's count is the promise, whatever follows the SSND.
save("hand-short-ssnd.aiff", short + annotation)
expect_refusal("hand-short-ssnd.aiff", "{path} is cut short: its header promises 0.500 s of audio but it holds "
                                       "0.250 s (12000 frames); --allow-truncated renders what is there")
# Samples that would begin past the end, or a sound data chunk too short for its own offset.
save("hand-ssnd-open-offset-past-end.aiff", form(b"AIFF", [comm(2, 24000, 16, 48000)]) + b"SSND" + struct.pack(">III", 0, 5000, 0)
     + pcm(aiff16[:2 * 1000], 16, big=True))
expect_refusal("hand-ssnd-open-offset-past-end.aiff", "cannot read {path}: it ends before its sample data")
save("hand-ssnd-shorter-than-offset.aiff", form(b"AIFF", [comm(2, 0, 16, 48000), big_chunk(b"SSND", struct.pack(">II", 64, 0))])
     + b"\0" * 64)
expect_refusal("hand-ssnd-shorter-than-offset.aiff", "cannot read {path}: its sound data chunk is shorter than its own offset")
# Samples of 12 or 20 bits are read by their whole-byte container; an AIFF-C COMM names its coding.
save("hand-12-bit.wav", riff([chunk(b"fmt ", fmt(2, 48000, 16)[8:22] + struct.pack("<H", 12)), chunk(b"data", pcm(short16, 16))]))
expect_samples("hand-12-bit.wav", 2, 48000, scaled(short16, 16))
save("hand-20-bit.aiff", form(b"AIFF", [comm(1, 2000, 20, 48000), ssnd(pcm(integers(2000, 1, 24), 24, big=True))]))
expect_samples("hand-20-bit.aiff", 1, 48000, scaled(integers(2000, 1, 24), 24))
save("hand-aifc-short-comm.aifc", form(b"AIFC", [comm(1, 2000, 8, 11025), ssnd(pcm(mono8s, 8, big=True))]))
expect_refusal("hand-aifc-short-comm.aifc", "cannot read {path}: its COMM chunk is too short")
# A rate in fractions of a hertz (old 22 kHz files) is taken in whole hertz, as the page takes it.
fraction = struct.pack(">HQ", 16383 + 14, round(22254.545454 * 2 ** (63 - 14)))
save("hand-rate-fraction.aiff", form(b"AIFF", [big_chunk(b"COMM", struct.pack(">hIh", 1, 2000, 8) + fraction),
                                                ssnd(pcm(mono8s, 8, big=True))]))
expect_samples("hand-rate-fraction.aiff", 1, 22254, scaled(mono8s, 8))

# A size that runs past the end is the end of the file, not a reason to read on.
save("hand-bext-2gib.wav", riff([fmt(2, 48000, 16), chunk(b"bext", b"\0" * 10000, 0x80000000), chunk(b"data", pcm(short16, 16))]))
expect_refusal("hand-bext-2gib.wav", "cannot read {path}: it ends before its sample data")
# A chunk sized all ones runs 4 GiB on: its pad byte must not wrap the size round to nothing.
save("hand-junk-all-ones.wav", riff([fmt(2, 48000, 16), b"JUNK" + struct.pack("<I", 0xFFFFFFFF) + bytes(8), chunk(b"data", pcm(short16, 16))]))
expect_refusal("hand-junk-all-ones.wav", "cannot read {path}: it ends before its sample data")
save("hand-anno-all-ones.aiff", form(b"AIFF", [comm(2, 24000, 16, 48000), b"ANNO" + struct.pack(">I", 0xFFFFFFFF) + bytes(8),
                                                ssnd(pcm(aiff16, 16, big=True))]))
expect_refusal("hand-anno-all-ones.aiff", "cannot read {path}: it ends before its sample data")
save("hand-data-before-fmt.wav", riff([chunk(b"data", data16[:400]), fmt(2, 48000, 16)]))
expect_refusal("hand-data-before-fmt.wav", "cannot read {path}: its sample data comes before its format chunk")
# The first format chunk is the file's, as the first data chunk is; a later one is not read.
save("hand-two-formats.wav", riff([fmt(2, 48000, 16), chunk(b"data", pcm(short16, 16)), fmt(1, 1800000000, 8),
                                   chunk(b"data", b"\x80" * 64)]))
expect_samples("hand-two-formats.wav", 2, 48000, scaled(short16, 16))
# A made-up rate would have the engine ask for gigabytes before the first sample.
save("hand-rate-1.8-ghz.wav", riff([fmt(1, 1800000000, 16), chunk(b"data", b"\0" * 800)]))
expect_refusal("hand-rate-1.8-ghz.wav", "{path} has a sample rate of 1800000000 Hz; the renderer renders up to 768000 Hz")
save("hand-rate-768-khz.wav", riff([fmt(1, 768000, 16), chunk(b"data", pcm(short16, 16))]))
expect_samples("hand-rate-768-khz.wav", 1, 768000, scaled(short16, 16))
save("hand-f64.wav", riff([fmt(1, 48000, 64, tag=3), chunk(b"data", b"\0" * 800)]))
expect_refusal("hand-f64.wav", "cannot read {path}: a WAV file of 64-bit samples, which the renderer cannot read; "
                               "convert it to 32-bit float first")
save("hand-3-channels.wav", riff([fmt(3, 48000, 16), chunk(b"data", b"\0" * 600)]))
expect_refusal("hand-3-channels.wav", "{path} has 3 channels; only mono and stereo can be rendered")
save("hand-nothing.wav", b"")
expect_refusal("hand-nothing.wav", "cannot read {path}: not a WAV, AIFF, FLAC or Ogg Vorbis file")

# A FLAC header that promises 2,400 frames, and no frame after it: 64 bytes.
streaminfo = struct.pack(">HH", 4096, 4096) + b"\0" * 6
streaminfo += ((48000 << 44) | (1 << 41) | (15 << 36) | 2400).to_bytes(8, "big") + b"\0" * 16
flac_header = b"fLaC" + bytes([0, 0, 0, 34]) + streaminfo
save("hand-no-frames.flac", flac_header + bytes([0x81, 0, 0, 64 - len(flac_header) - 4]) + b"\0" * (64 - len(flac_header) - 4))
expect_refusal("hand-no-frames.flac", "{path} is cut short: its header promises 0.050 s of audio but it holds "
                                      "0.000 s (0 frames); --allow-truncated renders what is there")

# ---- tool-made ---------------------------------------------------------------------------------

def run(*command, stdout=None):
    subprocess.run(command, check=True, stdout=stdout, stderr=subprocess.DEVNULL)


tone = ["-f", "lavfi", "-i", "sine=frequency=441:sample_rate=48000:duration=1", "-f", "lavfi", "-i",
        "anoisesrc=color=pink:sample_rate=48000:duration=1:seed=7:amplitude=0.3", "-filter_complex", "[0][1]amerge=inputs=2"]
tags = ["-metadata", "title=An even title", "-metadata", "comment=seventeen bytes!!", "-metadata", "artist=Odd"]
ffmpeg = ["ffmpeg", "-v", "error", "-y"]
for name, options in (("ffmpeg-tags.wav", ["-write_bext", "1"]),
                      ("ffmpeg-rf64.wav", ["-rf64", "always", "-c:a", "pcm_s24le"]),
                      ("ffmpeg-f32.wav", ["-c:a", "pcm_f32le"]),
                      ("ffmpeg-u8.wav", ["-c:a", "pcm_u8", "-ac", "1"]),
                      ("ffmpeg-s32.wav", ["-c:a", "pcm_s32le"]),
                      ("ffmpeg-tags.aiff", ["-write_id3v2", "1"]),
                      ("ffmpeg-tags.flac", ["-c:a", "flac"])):
    run(*ffmpeg, *tone, *tags, *options, path(name))
    expect_decoded(name)
# Into a pipe, as users feed the renderer: the sizes stay open.
for name, codec in (("ffmpeg-piped.wav", "pcm_s16le"), ("ffmpeg-piped-f32.wav", "pcm_f32le")):
    with open(path(name), "wb") as out:
        run(*ffmpeg, *tone, *tags, "-c:a", codec, "-f", "wav", "-", stdout=out)
    expect_decoded(name)

sox_tone = ["synth", "0.5", "sine", "300-3000", "pinknoise", "gain", "-6"]
run("sox", "-n", "--comment", "an odd comment", "-c", "2", "-r", "44100", "-b", "24", path("sox-comment.wav"), *sox_tone)
expect_decoded("sox-comment.wav")
run("sox", "-n", "--comment", "an odd comment", "-c", "2", "-r", "44100", path("sox-comment.aiff"), *sox_tone)
expect_decoded("sox-comment.aiff")
with open(path("sox-piped.wav"), "wb") as out:
    run("sox", "-n", "-c", "2", "-r", "44100", "-b", "16", "-t", "wav", "-", *sox_tone, stdout=out)
expect_decoded("sox-piped.wav")


def png_1x1():
    def part(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return b"\x89PNG\r\n\x1a\n" + part(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) \
        + part(b"IDAT", zlib.compress(b"\0\xff\0\0")) + part(b"IEND", b"")


save("cover.png", png_1x1())
for name, bits, channels in (("flac-tags.flac", 16, 2), ("flac-24.flac", 24, 2), ("flac-8-mono.flac", 8, 1)):
    source = path(name + ".source.wav")
    run("sox", "-n", "-c", str(channels), "-r", "48000", "-b", str(bits), source, *sox_tone)
    run("flac", "--silent", "--force", "--tag=TITLE=Tagged", "--tag=COMMENT=odd", "--picture=" + path("cover.png"),
        "--padding=1000", "-o", path(name), source)
    os.remove(source)
    expect_decoded(name)
# An ID3v2 tag in front of the FLAC stream, as some taggers leave.
frame = b"TIT2" + struct.pack(">I", 8) + b"\0\0" + b"\3Tagged\0"
with open(path("flac-tags.flac"), "rb") as plain:
    save("flac-id3.flac", b"ID3\4\0\0" + bytes([0, 0, 0, len(frame)]) + frame + plain.read())
expect_decoded("flac-id3.flac")


def flac_parts(data):
    """A FLAC file's metadata blocks as (type, content) and the frames after them."""
    blocks, at, last = [], 4, False
    while not last:
        last, kind, size = data[at] & 0x80, data[at] & 0x7F, int.from_bytes(data[at + 1:at + 4], "big")
        blocks.append((kind, data[at + 4:at + 4 + size]))
        at += 4 + size
    return blocks, data[at:]


def flac_file(blocks, frames):
    out = b"fLaC"
    for i, (kind, content) in enumerate(blocks):
        out += bytes([kind | (0x80 if i == len(blocks) - 1 else 0)]) + len(content).to_bytes(3, "big") + content
    return out + frames


def unknown_length(streaminfo):
    """STREAMINFO with its total of frames 0, as a writer into a pipe leaves it."""
    return streaminfo[:13] + bytes([streaminfo[13] & 0xF0]) + b"\0\0\0\0" + streaminfo[18:]


def with_rate(streaminfo, rate):
    return streaminfo[:10] + bytes([rate >> 12, (rate >> 4) & 0xFF, (rate & 0x0F) << 4 | (streaminfo[12] & 0x0F)]) + streaminfo[13:]


# Damage is refused, where libFLAC alone would resync and play on past it; the tags and metadata
# blocks are walked by the page's rules. 24,000 frames in blocks of 4,096: the last holds 3,520.
with open(path("flac-tags.flac"), "rb") as plain:
    tagged = plain.read()
blocks, frames = flac_parts(tagged)
assert blocks[0][0] == 0 and len(frames) > 3000
info, others = blocks[0][1], blocks[1:]
damaged_flac = "cannot read {path}: it is a damaged FLAC file: "
frame_crc = frames[:-2] + bytes([frames[-2] ^ 0x01, frames[-1]])
flac_cases = (
    ("hand-flac-id3-footer.flac", b"ID3\4\0\x10" + bytes([0, 0, 0, len(frame)]) + frame + b"3DI\4\0\x10" + bytes([0, 0, 0, len(frame)])
     + tagged, None),
    ("hand-flac-two-id3.flac", b"ID3\3\0\0\0\0\0\0" + b"ID3\4\0\0" + bytes([0, 0, 0, len(frame)]) + frame + tagged, None),
    ("hand-flac-padding-first.flac", flac_file([(1, b"\0" * 10)] + blocks, frames), damaged_flac + "it does not open with its stream information"),
    ("hand-flac-two-streaminfo.flac", flac_file(blocks + [(0, with_rate(info, 8000))], frames),
     damaged_flac + "it does not open with its stream information"),
    ("hand-flac-block-127.flac", flac_file(blocks + [(127, b"\0" * 4)], frames), damaged_flac + "a metadata block is of a type that does not exist"),
    ("hand-flac-short-streaminfo.flac", flac_file([(0, info[:33])] + others, frames), damaged_flac + "its stream information is too short"),
    ("hand-flac-cut-in-picture.flac", tagged[:len(flac_file(blocks[:2], b"")) + 30], "cannot read {path}: it ends before its sample data"),
    ("hand-flac-junk-before-frames.flac", flac_file(blocks, b"\0" * 16 + frames), damaged_flac + "where a frame should begin there is none"),
    ("hand-flac-bad-checksum.flac", flac_file(blocks, frame_crc), damaged_flac + "a frame fails its checksum"),
    ("hand-flac-3-bit.flac", flac_file([(0, info[:12] + bytes([info[12] & 0xFE, 0x20 | (info[13] & 0x0F)]) + info[14:])] + others, frames),
     damaged_flac + "its stream information names a sample size that does not exist"),
    ("hand-flac-rate-800-khz.flac", flac_file([(0, with_rate(info, 800000))] + others, frames),
     "{path} has a sample rate of 800000 Hz; the renderer renders up to 768000 Hz"),
    # A stream of unknown length ends between frames, or with an ID3v1 tag after the last one.
    ("hand-flac-open-id3v1.flac", flac_file([(0, unknown_length(info))] + others, frames + b"TAG" + b"\0" * 124 + b"\xff"), None),
    ("hand-flac-open-junk.flac", flac_file([(0, unknown_length(info))] + others, frames + b"JUNK" * 32), damaged_flac + "where a frame should begin there is none"),
    ("hand-flac-open-cut.flac", flac_file([(0, unknown_length(info))] + others, frames[:-7]),
     "{path} is cut short: it ends inside a frame; --allow-truncated renders what is there"),
)
for name, data, refusal in flac_cases:
    save(name, data)
    if refusal is None:
        with open(path(name + ".f32"), "wb") as out:
            out.write(subprocess.run(["ffmpeg", "-v", "error", "-i", path("flac-tags.flac"), "-f", "f32le", "-"],
                                     check=True, capture_output=True).stdout)
        manifest.append(f"{name}\tsamples\t2\t48000")
    else:
        expect_refusal(name, refusal)

signal = numpy.stack([numpy.sin(numpy.arange(24000) * 0.05), numpy.cos(numpy.arange(24000) * 0.011)], axis=1) * 0.7
for name, kind, subtype in (("sf-pcm16.wav", "WAV", "PCM_16"), ("sf-wavex24.wav", "WAVEX", "PCM_24"),
                            ("sf-float.wav", "WAV", "FLOAT"), ("sf-rf64.wav", "RF64", "PCM_16"),
                            ("sf-pcm16.aiff", "AIFF", "PCM_16"), ("sf-float.aiff", "AIFF", "FLOAT"),
                            ("sf-pcm24.flac", "FLAC", "PCM_24")):
    with soundfile.SoundFile(path(name), "w", 44100, 2, subtype, format=kind) as out:
        out.title = "A title"
        out.comment = "an odd comment"
        out.write(signal)
    expect_decoded(name)

run(*ffmpeg, *tone, "-c:a", "libvorbis", "-metadata", "title=Tagged", path("ffmpeg.ogg"))
manifest.append("ffmpeg.ogg\tagrees")

with open(path("manifest"), "w") as out:
    out.write("\n".join(manifest) + "\n")
