// Audio files in and out. WAV, AIFF and FLAC are read here, sample for sample and with the
// renderer's scaling. Ogg Vorbis is not rendered: no decoder the page has gives the renderer's
// samples (the browser's differs in the last bits), and a render that differs from
// tavorn-render's would pass for one. A file the renderer refuses is
// refused with the renderer's words. Renders leave as 32-bit float WAV, so no sample is
// rounded on the way out.

// A file the renderer would not render: `message(quotedName)` is its line for that file.
export class RefusedFile extends Error {
    constructor(message) {
        super(message("the file"));
        this.refusal = message;
    }
}

const cannotRead = (reason) => new RefusedFile((quoted) => `cannot read ${quoted}: ${reason}`);
const notAudio = () => cannotRead('not a WAV, AIFF, FLAC or Ogg Vorbis file');

// The name as the renderer quotes a path in its messages.
export const quotedName = (name) => `'${name}'`;

function tagAt(bytes, offset) {
    return offset + 4 <= bytes.byteLength ? String.fromCharCode(bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]) : '';
}

import { decodeFlac } from './flac.js';

// Reads the file's header, and the samples of the formats read here.
// Returns { sampleRate, channels } (Float32Arrays). Throws RefusedFile.
export function readAudioFile(bytes) {
    const form = tagAt(bytes, 0), type = tagAt(bytes, 8);
    if ((form === 'RIFF' || form === 'RF64') && type === 'WAVE') return readWav(bytes, form === 'RF64');
    if (form === 'FORM' && (type === 'AIFF' || type === 'AIFC')) return readAiff(bytes, type === 'AIFC');
    if (form === 'fLaC') return readFlac(bytes);
    if (form === 'OggS') return vorbisHeader(bytes);
    throw notAudio();
}

function checkChannels(numChannels) {
    if (numChannels < 1 || numChannels > 2)
        throw new RefusedFile((quoted) => `${quoted} has ${numChannels} channels; only mono and stereo can be rendered`);
}

function checkRate(sampleRate) {
    if (!(sampleRate > 0))
        throw new RefusedFile((quoted) => `${quoted} has no valid sample rate`);
}

// As the renderer counts them: the frames the header promises, and the whole frames from the
// start of the sample data to the end of the file.
function checkComplete(promised, present, sampleRate) {
    if (present >= promised) return promised;
    const seconds = (frames) => `${(frames / sampleRate).toFixed(3)} s`;
    throw new RefusedFile((quoted) => `${quoted} is cut short: its header promises ${seconds(promised)} of audio `
                                      + `but it holds ${seconds(present)} (${present} frames)`);
}

function chunks(bytes, view, littleEndian) {
    const found = {};
    for (let offset = 12; offset + 8 <= bytes.byteLength;) {
        const id = tagAt(bytes, offset);
        const size = view.getUint32(offset + 4, littleEndian);
        if (!(id in found)) found[id] = { start: offset + 8, size };
        offset += 8 + size + (size & 1);
    }
    return found;
}

function readWav(bytes, rf64) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const found = chunks(bytes, view, true);
    const fmt = found['fmt '], data = found.data;
    if (!fmt || !data || fmt.start + 16 > bytes.byteLength) throw notAudio();

    let code = view.getUint16(fmt.start, true);
    if (code === 0xfffe && fmt.size >= 26) // extensible: the real format's code opens the sub-format
        code = view.getUint16(fmt.start + 24, true);
    const numChannels = view.getUint16(fmt.start + 2, true);
    const sampleRate = view.getUint32(fmt.start + 4, true);
    const bits = view.getUint16(fmt.start + 14, true);
    if (bits > 32)
        throw cannotRead(`a WAV file of ${bits}-bit samples, which the renderer cannot read; convert it to 32-bit float first`);
    const float = code === 3;
    if (!(code === 1 || float) || ![8, 16, 24, 32].includes(bits) || (float && bits !== 32)) throw notAudio();
    checkChannels(numChannels);
    checkRate(sampleRate);

    let dataSize = data.size;
    const ds64 = found.ds64;
    if (rf64 && ds64 && dataSize === 0xffffffff)
        dataSize = view.getUint32(ds64.start + 8, true) + view.getUint32(ds64.start + 12, true) * 2 ** 32;
    const bytesPerFrame = numChannels * bits / 8;
    const frames = checkComplete(Math.floor(dataSize / bytesPerFrame),
                                 Math.floor((bytes.byteLength - data.start) / bytesPerFrame), sampleRate);
    return { sampleRate, channels: samples(view, data.start, frames, numChannels, bits, float, true) };
}

function readAiff(bytes, compressedForm) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const found = chunks(bytes, view, false);
    const comm = found.COMM, sound = found.SSND;
    if (!comm || !sound || comm.start + 18 > bytes.byteLength) throw notAudio();

    const numChannels = view.getUint16(comm.start, false);
    const promised = view.getUint32(comm.start + 2, false);
    const bits = view.getUint16(comm.start + 6, false);
    const sampleRate = extendedFloat(view, comm.start + 8);
    let littleEndian = false, float = false;
    if (compressedForm) {
        const compression = tagAt(bytes, comm.start + 18);
        if (compression === 'sowt') littleEndian = true;
        else if (compression === 'fl32' || compression === 'FL32') float = true;
        else if (compression !== 'NONE' && compression !== 'twos') throw notAudio();
    }
    if (![8, 16, 24, 32].includes(bits) || (float && bits !== 32)) throw notAudio();
    checkChannels(numChannels);
    checkRate(sampleRate);

    const start = sound.start + 8 + view.getUint32(sound.start, false);
    const bytesPerFrame = numChannels * bits / 8;
    const stated = Math.min(promised, Math.floor(sound.size / bytesPerFrame));
    const frames = checkComplete(stated, Math.max(0, Math.floor((bytes.byteLength - start) / bytesPerFrame)), sampleRate);
    return { sampleRate, channels: samples(view, start, frames, numChannels, bits, float, littleEndian, true) };
}

// An 80-bit IEEE extended number, as AIFF states its sample rate.
function extendedFloat(view, offset) {
    const signAndExponent = view.getUint16(offset, false);
    const mantissa = view.getUint32(offset + 2, false) * 2 ** 32 + view.getUint32(offset + 6, false);
    const value = mantissa * 2 ** ((signAndExponent & 0x7fff) - 16383 - 63);
    return signAndExponent & 0x8000 ? -value : value;
}

// The same scaling as the renderer's reader: full scale is 2^(bits-1), exactly. WAV's 8-bit
// samples are unsigned, AIFF's signed.
function samples(view, start, frames, numChannels, bits, float, littleEndian, signedBytes = false) {
    const out = Array.from({ length: numChannels }, () => new Float32Array(frames));
    const read = float ? (p) => view.getFloat32(p, littleEndian)
        : bits === 8 ? (signedBytes ? (p) => view.getInt8(p) / 128 : (p) => (view.getUint8(p) - 128) / 128)
        : bits === 16 ? (p) => view.getInt16(p, littleEndian) / 32768
        : bits === 24 ? (littleEndian ? (p) => ((view.getInt8(p + 2) << 16) | view.getUint16(p, true)) / 8388608
                                      : (p) => ((view.getInt8(p) << 16) | view.getUint16(p + 1, false)) / 8388608)
        : (p) => view.getInt32(p, littleEndian) / 2147483648;
    const step = bits / 8;
    for (let i = 0, p = start; i < frames; ++i)
        for (let c = 0; c < numChannels; ++c, p += step)
            out[c][i] = read(p);
    return out;
}

// STREAMINFO, which every FLAC stream opens with: 20 bits of rate, 3 of channels less one, 5 of
// sample size less one, 36 of length.
function readFlac(bytes) {
    if (bytes.byteLength < 42 || (bytes[4] & 0x7f) !== 0) throw notAudio();
    const sampleRate = (bytes[18] << 12) | (bytes[19] << 4) | (bytes[20] >> 4);
    const numChannels = ((bytes[20] >> 1) & 7) + 1;
    const bitsPerSample = (((bytes[20] & 1) << 4) | (bytes[21] >> 4)) + 1;
    const totalFrames = (bytes[21] & 0x0f) * 2 ** 32 + ((bytes[22] << 24) >>> 0) + (bytes[23] << 16) + (bytes[24] << 8) + bytes[25];
    checkChannels(numChannels);
    checkRate(sampleRate);
    return { sampleRate, channels: decodeFlac(bytes, { numChannels, bitsPerSample, totalFrames }) };
}

// The identification packet on the first Ogg page: "\x01vorbis", version, channels, rate.
function vorbisHeader(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const packet = 27 + (bytes[26] ?? 0);
    if (packet + 16 > bytes.byteLength || bytes[packet] !== 1 || tagAt(bytes, packet + 1) !== 'vorb') throw notAudio();
    const numChannels = bytes[packet + 11];
    const sampleRate = view.getUint32(packet + 12, true);
    checkChannels(numChannels);
    checkRate(sampleRate);
    throw cannotRead('the page cannot decode Ogg Vorbis exactly as tavorn-render does; convert it to FLAC or WAV, '
                     + 'or render it with tavorn-render');
}

// A file's samples, for the node tools that compare and render files.
export function decodeWav(bytes) {
    return readAudioFile(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
}

// channels: arrays of Float32Array of equal length. The format chunk carries its extension
// size (none) and a 'fact' chunk follows, as every non-PCM WAV should and the renderer writes.
export function encodeFloatWav(channels, sampleRate) {
    const frames = channels[0].length;
    const dataSize = frames * channels.length * 4;
    const header = 12 + 26 + 12 + 8;
    const bytes = new Uint8Array(header + dataSize);
    const view = new DataView(bytes.buffer);
    const writeTag = (offset, text) => { for (let i = 0; i < 4; ++i) bytes[offset + i] = text.charCodeAt(i); };
    writeTag(0, 'RIFF');
    view.setUint32(4, header - 8 + dataSize, true);
    writeTag(8, 'WAVE');
    writeTag(12, 'fmt ');
    view.setUint32(16, 18, true);
    view.setUint16(20, 3, true); // IEEE float
    view.setUint16(22, channels.length, true);
    view.setUint32(24, sampleRate, true);
    view.setUint32(28, sampleRate * channels.length * 4, true);
    view.setUint16(32, channels.length * 4, true);
    view.setUint16(34, 32, true);
    view.setUint16(36, 0, true);
    writeTag(38, 'fact');
    view.setUint32(42, 4, true);
    view.setUint32(46, frames, true);
    writeTag(50, 'data');
    view.setUint32(54, dataSize, true);
    for (let i = 0, p = header; i < frames; ++i)
        for (let c = 0; c < channels.length; ++c, p += 4)
            view.setFloat32(p, channels[c][i], true);
    return bytes;
}
