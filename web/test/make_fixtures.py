#!/usr/bin/python3
"""The audio files the page's readers are checked on, made at test time: files as ffmpeg, sox,
flac and libsndfile write them (metadata, broadcast extension, RF64, pipes, pictures, tags), and
small files built here byte by byte, one for each rule of the chunk layouts.

usage: web/test/make_fixtures.py OUT_DIR [SECONDS]    writes the files and OUT_DIR/manifest.json

SECONDS (default 0.25) is how long most files are; the fuzzer starts from short ones, for which
the refusals' figures in the manifest do not hold.

Each manifest entry names a file and what reading it must give:
  {"same": "REF"}   the samples libsndfile reads from the file REF (a plain file, made by a tool)
  {"refuse": TEXT}  a refusal whose words contain TEXT
A hand-made file carries the samples of a plain reference file inside another layout, so where
libsndfile and the rules part ways (a length left open, chunks it does not expect) the reference
still says what the samples are.
"""
import json
import pathlib
import struct
import subprocess
import sys

import numpy
import soundfile

out = pathlib.Path(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 0.25
out.mkdir(parents=True, exist_ok=True)
manifest = []


def expect(name, **what):
    manifest.append({"name": name, **what})


def run(*command, stdout=None):
    result = subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))}: {result.stderr}")


def ffmpeg(name, *options, source=f"sine=f=440:d={seconds * 1.2}:r=44100", channels=2, rate=44100):
    # Two sines a fifth apart, so the channels differ, with a little noise for the low bits.
    run("ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", source, "-f", "lavfi", "-i", f"sine=f=660:d={seconds * 1.2}:r={rate}",
        "-f", "lavfi", "-i", f"anoisesrc=d={seconds * 1.2}:a=0.02:r={rate}:seed=7",
        "-filter_complex", f"[0][2]amix=inputs=2:normalize=0[l];[1][2]amix=inputs=2:normalize=0[r];[l][r]amerge=inputs=2,"
        f"pan={'stereo|c0=c0|c1=c1' if channels == 2 else 'mono|c0=c0'}",
        *options, str(out / name))


def ffmpeg_pipe(name, *options):
    with open(out / name, "wb") as file:
        run("ffmpeg", "-nostdin", "-f", "lavfi", "-i", f"sine=f=330:d={seconds * 0.8}:r=48000", *options, "-", stdout=file)


# Files as tools write them; libsndfile's reading of each is what the page must read.
ffmpeg("ffmpeg-16.wav", "-c:a", "pcm_s16le")
ffmpeg("ffmpeg-24.wav", "-c:a", "pcm_s24le")
ffmpeg("ffmpeg-32.wav", "-c:a", "pcm_s32le")
ffmpeg("ffmpeg-float.wav", "-c:a", "pcm_f32le")
ffmpeg("ffmpeg-u8-mono.wav", "-c:a", "pcm_u8", channels=1)
ffmpeg("ffmpeg-metadata.wav", "-c:a", "pcm_s16le", "-metadata", "title=Riser", "-metadata", "artist=Someone",
       "-metadata", "comment=an odd-length comment")
ffmpeg("ffmpeg-bext.wav", "-c:a", "pcm_s24le", "-write_bext", "1", "-metadata", "description=take 3",
       "-metadata", "originator=desk", "-metadata", "origination_date=2026-01-02")
ffmpeg("ffmpeg-rf64.wav", "-c:a", "pcm_s24le", "-rf64", "always", "-metadata", "title=Long take")
ffmpeg("ffmpeg-rf64-float.wav", "-c:a", "pcm_f32le", "-rf64", "always")
ffmpeg("ffmpeg-16.aiff", "-c:a", "pcm_s16be", "-write_id3v2", "1", "-metadata", "title=Loop")
ffmpeg("ffmpeg-24.aiff", "-c:a", "pcm_s24be")
ffmpeg("ffmpeg-float.aifc", "-c:a", "pcm_f32be", "-f", "aiff")
ffmpeg("ffmpeg-sowt.aifc", "-c:a", "pcm_s16le", "-f", "aiff")
ffmpeg("ffmpeg.flac", "-c:a", "flac", "-metadata", "title=Drop", "-sample_fmt", "s32", "-bits_per_raw_sample", "24")
ffmpeg("ffmpeg-16.flac", "-c:a", "flac", "-compression_level", "12")
for name in ("ffmpeg-16.wav", "ffmpeg-24.wav", "ffmpeg-32.wav", "ffmpeg-float.wav", "ffmpeg-u8-mono.wav",
             "ffmpeg-metadata.wav", "ffmpeg-bext.wav", "ffmpeg-rf64.wav", "ffmpeg-rf64-float.wav", "ffmpeg-16.aiff",
             "ffmpeg-24.aiff", "ffmpeg-float.aifc", "ffmpeg-sowt.aifc", "ffmpeg.flac", "ffmpeg-16.flac"):
    expect(name, same=name)

# Written into a pipe: the lengths are left open.
ffmpeg_pipe("ffmpeg-pipe.wav", "-c:a", "pcm_s16le", "-f", "wav")
ffmpeg_pipe("ffmpeg-pipe-rf64.wav", "-c:a", "pcm_s16le", "-rf64", "always", "-f", "wav")
ffmpeg_pipe("ffmpeg-pipe.flac", "-c:a", "flac", "-f", "flac")
ffmpeg("ffmpeg-pipe-reference.wav", "-c:a", "pcm_s16le", source=f"sine=f=330:d={seconds * 0.8}:r=48000")
# That reference is stereo from the mixing graph; the pipes are mono, so make a mono one.
run("ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", f"sine=f=330:d={seconds * 0.8}:r=48000", "-c:a", "pcm_s16le", str(out / "pipe-reference.wav"))
expect("ffmpeg-pipe.wav", same="pipe-reference.wav")
expect("ffmpeg-pipe-rf64.wav", same="pipe-reference.wav")
expect("ffmpeg-pipe.flac", same="pipe-reference.wav")

# sox, with comments (LIST/INFO in WAV, ANNO/COMT in AIFF, VORBIS_COMMENT in FLAC).
sox_source = ["-r", "32000", "-c", "2", "-n"]
sox_synth = ["synth", str(seconds), "sine", "200", "sine", "1234"]
for name, options in (("sox-16.wav", ["-b", "16"]), ("sox-24.wav", ["-b", "24"]), ("sox-32.wav", ["-b", "32"]),
                      ("sox-float.wav", ["-e", "floating-point", "-b", "32"]), ("sox-u8.wav", ["-b", "8", "-e", "unsigned-integer"]),
                      ("sox-24.aiff", ["-b", "24"]), ("sox-16.aifc", ["-b", "16"]),
                      ("sox.flac", ["-b", "24"])):
    run("sox", *sox_source, "--comment", "Bass loop, take two", *options, str(out / name), *sox_synth)
    expect(name, same=name)

# flac's own encoder: tags, a picture, padding and its seek table.
# Without dither, so that the same bytes are made every time: the damaged copies below stay damaged alike.
run("sox", "-D", *sox_source, "-b", "16", str(out / "flac-source.wav"), *sox_synth)
picture = out / "cover.png"
run("ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=red:s=8x8:d=1", "-frames:v", "1", str(picture))
run("flac", "-s", "-f", "--tag=ARTIST=Someone", "--tag=TITLE=Build-up", f"--picture={picture}", "--padding=1000",
    "-o", str(out / "flac-tagged.flac"), str(out / "flac-source.wav"))
run("flac", "-s", "-f", "-8", "--blocksize=1152", "-o", str(out / "flac-blocks.flac"), str(out / "flac-source.wav"))
# Nearly the same in both channels, as most stereo is: the encoder codes mid and side.
rng = numpy.random.default_rng(5)
common = 0.3 * numpy.sin(2 * numpy.pi * 150 * numpy.arange(int(32000 * seconds)) / 32000)
near = numpy.stack([common + rng.normal(0, 0.01, common.size), common + rng.normal(0, 0.01, common.size)], axis=1)
soundfile.write(out / "near-stereo.wav", near, 32000, subtype="PCM_24")
run("flac", "-s", "-f", "-8", "--mid-side", "-o", str(out / "flac-mid-side.flac"), str(out / "near-stereo.wav"))
expect("flac-mid-side.flac", same="near-stereo.wav")
expect("flac-tagged.flac", same="flac-source.wav")
expect("flac-blocks.flac", same="flac-source.wav")

# libsndfile's own writing.
reference, rate = soundfile.read(out / "sox-24.wav", dtype="float32")
for name, kind, subtype in (("sndfile.rf64", "RF64", "PCM_24"), ("sndfile-16.aiff", "AIFF", "PCM_16"),
                            ("sndfile.flac", "FLAC", "PCM_16"), ("sndfile-float.wav", "WAV", "FLOAT")):
    soundfile.write(out / name, reference, rate, format=kind, subtype=subtype)
    expect(name, same=name)


# Hand-made layouts around the samples of a plain 16-bit stereo WAV and a mono 8-bit one.
def chunk(tag, content, little=True, pad=True):
    size = struct.pack("<I" if little else ">I", len(content))
    return tag + size + content + (b"\0" if pad and len(content) % 2 else b"")


def pcm_of(name):
    """The format chunk's content and the sample bytes of a plain WAV made by a tool."""
    data = (out / name).read_bytes()
    position, found = 12, {}
    while position + 8 <= len(data):
        tag, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        found.setdefault(tag, data[position + 8:position + 8 + size])
        position += 8 + size + size % 2
    return found[b"fmt "][:16], found[b"data"]


def riff(*chunks, form=b"RIFF", size=None):
    body = b"WAVE" + b"".join(chunks)
    return form + struct.pack("<I", len(body) if size is None else size) + body


def write(name, data, **what):
    (out / name).write_bytes(data)
    expect(name, **what)


fmt16, samples16 = pcm_of("sox-16.wav")
run("sox", "-r", "11025", "-c", "1", "-n", "-b", "8", "-e", "unsigned-integer", str(out / "odd-8.wav"), "synth", "1001s", "sine", "300")
fmt8, samples8 = pcm_of("odd-8.wav")
expect("odd-8.wav", same="odd-8.wav")
assert len(samples8) % 2 == 1

info = chunk(b"LIST", b"INFO" + chunk(b"INAM", b"Odd name\0") + chunk(b"ICMT", b"x\0"))
bext = chunk(b"bext", b"Description".ljust(256, b"\0") + b"\0" * 346)
ixml = chunk(b"iXML", b"<?xml version=\"1.0\"?><BWFXML><SCENE>12A</SCENE></BWFXML>")
cue = chunk(b"cue ", struct.pack("<II", 1, 1) + b"\0" * 20)
smpl = chunk(b"smpl", b"\0" * 36)
fact = chunk(b"fact", struct.pack("<I", len(samples16) // 4))
odd = chunk(b"odd ", b"abc")
fmt = chunk(b"fmt ", fmt16)
data = chunk(b"data", samples16)
same16 = {"same": "sox-16.wav"}
write("chunks-before-data.wav", riff(fmt, info, bext, ixml, chunk(b"JUNK", b"\0" * 28), chunk(b"PAD ", b"\0" * 4), cue, smpl, fact,
                                     odd, data), **same16)
write("chunks-before-format.wav", riff(chunk(b"JUNK", b"\0" * 92), bext, odd, fmt, data), **same16)
write("chunks-after-data.wav", riff(fmt, data, info, cue, odd, ixml), **same16)
write("odd-data-then-chunk.wav", riff(chunk(b"fmt ", fmt8), chunk(b"data", samples8), info, odd), same="odd-8.wav")
write("odd-data-at-end-no-pad.wav", riff(chunk(b"fmt ", fmt8), chunk(b"data", samples8, pad=False)), same="odd-8.wav")
write("two-data-chunks.wav", riff(fmt, data, chunk(b"data", b"\x01\x02" * 64)), **same16)
write("riff-size-wrong.wav", riff(fmt, data, size=12345), **same16)
write("data-size-0.wav", riff(fmt, b"data" + struct.pack("<I", 0) + samples16), **same16)
write("data-size-ffffffff.wav", riff(fmt, b"data" + struct.pack("<I", 0xffffffff) + samples16, size=0xffffffff), **same16)
write("data-size-0-partial-frame.wav", riff(fmt, b"data" + struct.pack("<I", 0) + samples16 + b"\x01\x02\x03"), **same16)
# The sizes and layouts of WAVE_FORMAT_EXTENSIBLE, with the 16-bit samples in each container.
guid_tail = bytes([0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71])
pairs = numpy.frombuffer(samples16, "<i2").astype(numpy.int32)


def extensible(container, valid, code=1, channels=2, rate=32000):
    return chunk(b"fmt ", struct.pack("<HHIIHHHHI", 0xfffe, channels, rate, rate * channels * container // 8, channels * container // 8,
                                      container, 22, valid, 3) + struct.pack("<H", code) + guid_tail)


write("extensible-16.wav", riff(extensible(16, 16), fact, data), **same16)
widened = (pairs << 8).astype("<i4").view(numpy.uint8).reshape(-1, 4)[:, :3].tobytes()
write("extensible-24.wav", riff(extensible(24, 24), chunk(b"data", widened)), **same16)
write("extensible-24-in-32.wav", riff(extensible(32, 24), chunk(b"data", (pairs << 16).astype("<i4").tobytes())), **same16)
# RF64: the data size in the ds64 chunk, or left open there.
ds64 = lambda data_size: chunk(b"ds64", struct.pack("<QQQI", 0, data_size, len(samples16) // 4, 0))
open_data = b"data" + struct.pack("<I", 0xffffffff) + samples16
write("rf64.wav", riff(ds64(len(samples16)), fmt, open_data, form=b"RF64", size=0xffffffff), **same16)
write("rf64-then-chunks.wav", riff(ds64(len(samples16)), fmt, open_data, info, form=b"RF64", size=0xffffffff), **same16)
write("rf64-open.wav", riff(ds64(2 ** 64 - 1), fmt, open_data, form=b"RF64", size=0xffffffff), **same16)
write("rf64-open-zero.wav", riff(ds64(0), fmt, open_data, form=b"RF64", size=0xffffffff), **same16)
write("rf64-without-ds64.wav", riff(fmt, open_data, form=b"RF64", size=0xffffffff), **same16)

# AIFF: an offset and block size before the samples, chunks around them in any order.
def aiff(*chunks, form=b"AIFF"):
    body = form + b"".join(chunks)
    return b"FORM" + struct.pack(">I", len(body)) + body


def extended(rate):
    exponent, mantissa = 16383 + 63, rate
    while mantissa < 2 ** 63:
        mantissa, exponent = mantissa * 2, exponent - 1
    return struct.pack(">HQ", exponent, mantissa)


frames16 = len(samples16) // 4
big16 = pairs.astype(">i2").tobytes()
comm = chunk(b"COMM", struct.pack(">hIh", 2, frames16, 16) + extended(32000), little=False)
ssnd = lambda offset=0, block=0, size=None: (b"SSND" + struct.pack(">III", 8 + offset + len(big16) if size is None else size, offset, block)
                                            + b"\xa5" * offset + big16)
mark = chunk(b"MARK", struct.pack(">hhI", 1, 1, 100) + b"\x03cue", little=False)
anno = chunk(b"ANNO", b"odd note", little=False)
odd_anno = chunk(b"ANNO", b"odd", little=False)
id3 = chunk(b"ID3 ", b"ID3\x04\0\0\0\0\0\x0a" + b"\0" * 10, little=False)
write("aiff-chunks.aiff", aiff(chunk(b"FVER", b"\xa2\x80\x51\x40", little=False), comm, mark, anno, id3, ssnd()), **same16)
write("aiff-offset.aiff", aiff(comm, odd_anno, ssnd(offset=8, block=4096)), **same16)
write("aiff-odd-offset.aiff", aiff(comm, ssnd(offset=3, block=0) + b"\0"), **same16)
# tavorn-render reads a stream as it comes: the layout has to come before the samples.
write("aiff-ssnd-first.aiff", aiff(ssnd(offset=4), odd_anno, comm, mark), refuse="is a damaged AIFF file: its sound data comes before its COMM chunk")
write("aiff-ssnd-open.aiff", aiff(comm, ssnd(size=0)), **same16)
# Sound data past the frames COMM counts (a writer's block padding) is not samples.
padded = b"SSND" + struct.pack(">III", 8 + len(big16) + 64, 0, 0) + big16 + b"\x7f" * 64
write("aiff-ssnd-padded.aiff", aiff(comm, padded, anno), **same16)
comm_c = lambda code, bits=16: chunk(b"COMM", struct.pack(">hIh", 2, frames16, bits) + extended(32000) + code + b"\x00", little=False)
write("aifc-none.aifc", aiff(chunk(b"FVER", b"\xa2\x80\x51\x40", little=False), comm_c(b"NONE"), ssnd(), form=b"AIFC"), **same16)
sowt = b"SSND" + struct.pack(">III", 8 + len(samples16), 0, 0) + samples16
write("aifc-sowt.aifc", aiff(comm_c(b"sowt"), anno, sowt, form=b"AIFC"), **same16)

# FLAC behind an ID3v2 tag, as some taggers leave it.
frame = b"TIT2" + struct.pack(">I", 6) + b"\0\0" + b"\0Drop\0"
tag = b"ID3\x03\x00\x00" + bytes([0, 0, 0, len(frame) + 10]) + frame + b"\0" * 10
write("id3-then.flac", tag + (out / "flac-tagged.flac").read_bytes(), same="flac-source.wav")

# What the page refuses, and the words it must use.
cut_data = riff(fmt, data)[:-1000]
write("cut-in-data.wav", cut_data, refuse="is cut short: its header promises 0.250 s of audio but it holds 0.242 s (7750 frames)")
write("cut-in-chunk-before-data.wav", riff(fmt, chunk(b"LIST", b"INFO" + b"\0" * 400))[:300], refuse="is cut short: it ends inside its 'LIST' chunk")
write("chunk-size-runs-past-end.wav", riff(fmt, b"JUNK" + struct.pack("<I", 0xfffffff0) + b"\0" * 8, data), refuse="is cut short: it ends inside its 'JUNK' chunk")
# Sized all ones, odd: its pad byte takes the end past 32 bits rather than round to the next chunk.
write("chunk-size-all-ones.wav", riff(fmt, b"JUNK" + struct.pack("<I", 0xffffffff) + bytes(8), data), refuse="is cut short: it ends inside its 'JUNK' chunk")
write("chunk-size-all-ones.aiff", aiff(comm, b"ANNO" + struct.pack(">I", 0xffffffff) + bytes(8), ssnd()), refuse="is cut short: it ends inside its 'ANNO' chunk")
# What follows the samples plays no part, whole or not.
write("cut-in-trailing-chunk.wav", riff(fmt, data, info)[:-5], **same16)
write("cut-aiff.aiff", aiff(comm, ssnd())[:-400], refuse="is cut short: its header promises 0.250 s of audio but it holds 0.247 s (7900 frames)")
write("no-format.wav", riff(info, data), refuse="is a damaged WAV file: it has no format chunk before its sample data")
write("format-after-data.wav", riff(data, fmt), refuse="is a damaged WAV file: it has no format chunk before its sample data")
write("no-data.wav", riff(fmt, info), refuse="is a damaged WAV file: it has no sample data")
six = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 6, 48000, 48000 * 12, 12, 16))
write("six-channels.wav", riff(six, chunk(b"data", b"\0" * 1200)), refuse="has 6 channels; the page plays mono and stereo files only")
double = chunk(b"fmt ", struct.pack("<HHIIHH", 3, 1, 48000, 48000 * 8, 8, 64))
write("double.wav", riff(double, chunk(b"data", struct.pack("<100d", *([0.25] * 100)))), refuse="is a WAV file of 64-bit float samples, which the page cannot play")
ffmpeg("alaw.wav", "-c:a", "pcm_alaw")
expect("alaw.wav", refuse="is a WAV file of A-law audio, which the page cannot play")
run("sox", *sox_source, str(out / "loop.ogg"), *sox_synth)
expect("loop.ogg", refuse="the page cannot decode Ogg Vorbis exactly as tavorn-render does")
(out / "notes.wav").write_text("not audio at all\n")
expect("notes.wav", refuse="is text, not a sound file the page can play; choose a WAV, AIFF or FLAC file")
write("empty.wav", b"", refuse="is empty, not a sound file the page can play")
flac_bytes = (out / "flac-tagged.flac").read_bytes()
flipped = bytearray(flac_bytes)
flipped[-100] ^= 0x10
write("flipped.flac", bytes(flipped), refuse="is a damaged FLAC file: a frame fails its checksum")
write("cut.flac", flac_bytes[:-300], refuse="is cut short: its header promises 0.250 s of audio")
# The report that froze a tab: a header promising 2,400 frames, and no frame after it.
streaminfo = struct.pack(">HH", 4096, 4096) + b"\0" * 6 + bytes([0x0a, 0xc4, 0x42, 0xf0, 0, 0, 0x09, 0x60]) + b"\0" * 16
write("promise-only.flac", b"fLaC" + bytes([0x00, 0, 0, 34]) + streaminfo + bytes([0x81, 0, 0, 18]) + b"\0" * 18,
      refuse="is cut short: its header promises 0.054 s of audio but it holds 0.000 s (0 frames)")
assert (out / "promise-only.flac").stat().st_size == 64

# Damaged FLAC is refused by the page and tavorn-render alike, where a decoder that resyncs would
# play on past the damage; each file is flac's own with one thing changed.
def flac_blocks(data):
    """[(type, content)] of the metadata blocks, and the frames after them."""
    blocks, at, last = [], 4, False
    while not last:
        last, size = data[at] & 0x80, int.from_bytes(data[at + 1:at + 4], "big")
        blocks.append((data[at] & 0x7f, data[at + 4:at + 4 + size]))
        at += 4 + size
    return blocks, data[at:]


def flac(blocks, frames):
    return b"fLaC" + b"".join(bytes([kind | (0x80 if i == len(blocks) - 1 else 0)]) + len(content).to_bytes(3, "big") + content
                              for i, (kind, content) in enumerate(blocks)) + frames


flac_meta, flac_frames = flac_blocks(flac_bytes)
streaminfo_block = flac_meta[0][1]
# A total of 0 frames, as a writer into a pipe leaves it: the length left open.
open_info = streaminfo_block[:13] + bytes([streaminfo_block[13] & 0xf0]) + bytes(4) + streaminfo_block[18:]
rate_800k = streaminfo_block[:10] + bytes([0xc3, 0x50, 0x00 | (streaminfo_block[12] & 0x0f)]) + streaminfo_block[13:]
title = b"TIT2" + struct.pack(">I", 5) + b"\0\0" + b"\0Drop"
same_flac = {"same": "flac-source.wav"}
for name, content, what in (
        ("id3-footer.flac", b"ID3\x04\x00\x10" + bytes([0, 0, 0, len(title)]) + title + b"3DI\x04\x00\x10" + bytes([0, 0, 0, len(title)])
         + flac_bytes, same_flac),
        ("two-id3.flac", b"ID3\x03\x00\x00" + bytes(4) + b"ID3\x03\x00\x00" + bytes([0, 0, 0, len(title)]) + title + flac_bytes, same_flac),
        ("padding-first.flac", flac([(1, bytes(10))] + flac_meta, flac_frames), {"refuse": "does not open with its stream information"}),
        ("two-streaminfo.flac", flac(flac_meta + [(0, streaminfo_block)], flac_frames), {"refuse": "does not open with its stream information"}),
        ("block-type-127.flac", flac(flac_meta + [(127, bytes(4))], flac_frames), {"refuse": "a metadata block is of a type that does not exist"}),
        ("short-streaminfo.flac", flac([(0, streaminfo_block[:33])] + flac_meta[1:], flac_frames), {"refuse": "its stream information is too short"}),
        ("cut-in-metadata.flac", flac_bytes[:len(flac(flac_meta[:2], b"")) + 20], {"refuse": "it ends inside its metadata blocks"}),
        ("junk-before-frames.flac", flac(flac_meta, bytes(16) + flac_frames), {"refuse": "where a frame should begin there is none"}),
        ("3-bit.flac", flac([(0, streaminfo_block[:12] + bytes([streaminfo_block[12] & 0xfe, 0x20 | (streaminfo_block[13] & 0x0f)])
                              + streaminfo_block[14:])] + flac_meta[1:], flac_frames), {"refuse": "names a sample size that does not exist"}),
        ("rate-800-khz.flac", flac([(0, rate_800k)] + flac_meta[1:], flac_frames), {"refuse": "above the 768000 Hz any audio runs at"}),
        # Of unknown length: the bytes end between frames, or after the last with an ID3v1 tag.
        ("open-id3v1.flac", flac([(0, open_info)] + flac_meta[1:], flac_frames + b"TAG" + bytes(124) + b"\xff"), same_flac),
        ("open-junk.flac", flac([(0, open_info)] + flac_meta[1:], flac_frames + b"JUNK" * 32), {"refuse": "where a frame should begin there is none"}),
        ("open-cut.flac", flac([(0, open_info)] + flac_meta[1:], flac_frames[:-7]), {"refuse": "is cut short: it ends inside its last frame"})):
    write(name, content, **what)

# AIFF: a rate in fractions of a hertz is taken in whole hertz, as tavorn-render takes it; COMM's
# count is the promise a sound data chunk must keep; the samples cannot begin past the end.
fraction = struct.pack(">HQ", 16383 + 14, round(32000.75 * 2 ** (63 - 14)))
comm_fraction = chunk(b"COMM", struct.pack(">hIh", 2, frames16, 16) + fraction, little=False)
write("aiff-rate-fraction.aiff", aiff(comm_fraction, ssnd()), **same16)
write("aiff-ssnd-short.aiff", aiff(comm, ssnd(size=8 + len(big16) - 400), anno), refuse="is cut short: its header promises 0.250 s of audio but it holds 0.247 s (7900 frames)")
write("aiff-ssnd-open-offset-past-end.aiff", aiff(comm) + b"SSND" + struct.pack(">III", 0, 2 * len(big16), 0) + big16,
      refuse="is cut short: it ends inside its 'SSND' chunk")
# Samples of 12 bits in 16-bit containers are read by their container; an AIFF-C COMM must name its coding.
fmt12 = chunk(b"fmt ", fmt16[:14] + struct.pack("<H", 12))
write("wav-12-bit.wav", riff(fmt12, data), **same16)
write("aiff-12-bit.aiff", aiff(chunk(b"COMM", struct.pack(">hIh", 2, frames16, 12) + extended(32000), little=False), ssnd()), **same16)
write("aifc-short-comm.aifc", aiff(comm, ssnd(), form=b"AIFC"), refuse="its COMM chunk is too short")
write("aiff-ssnd-shorter-than-offset.aiff", aiff(comm, b"SSND" + struct.pack(">III", 8, 64, 0) + bytes(64)),
      refuse="its sound data chunk is shorter than its own offset")

(out / "manifest.json").write_text(json.dumps(manifest, indent=1))
