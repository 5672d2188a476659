// Audio files in and out. WAV, RF64, AIFF and FLAC are read here, sample for sample and with the
// renderer's scaling. Ogg Vorbis is not rendered: no decoder the page has gives the renderer's
// samples (the browser's differs in the last bits), and a render that differs from
// tavorn-render's would pass for one. Whatever the bytes, a file is read or refused with a
// RefusedFile that says why in words. Renders leave as 32-bit float WAV, so no sample is
// rounded on the way out.

import { tagAt } from './chunks.js';
import { readWav } from './riff.js';
import { readAiff } from './aiff.js';
import { readFlac } from './flac.js';
import { refuse } from './refusal.js';

export { RefusedFile, quotedName } from './refusal.js';

// Reads the file's samples. Returns { sampleRate, channels } (Float32Arrays). Throws RefusedFile.
export function readAudioFile(bytes) {
    const form = tagAt(bytes, 0), type = tagAt(bytes, 8);
    if ((form === 'RIFF' || form === 'RF64') && type === 'WAVE') return readWav(bytes, form === 'RF64');
    if (form === 'FORM' && (type === 'AIFF' || type === 'AIFC')) return readAiff(bytes, type === 'AIFC');
    if (form === 'fLaC' || form.startsWith('ID3')) return readFlac(bytes);
    if (form === 'OggS') throw refuse.ogg();
    throw refuse.notAudio(whatItIs(bytes));
}

// What a file the page does not read seems to be, as far as its first bytes tell.
function whatItIs(bytes) {
    const form = tagAt(bytes, 0), type = tagAt(bytes, 8);
    if (bytes.byteLength === 0) return 'empty';
    if (form === 'RIFF') return type === 'AVI ' ? 'a video' : 'a RIFF file but not a WAV file';
    if (form === 'FORM') return 'an IFF file but not an AIFF file';
    if (bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0) return 'MPEG audio (such as MP3)';
    if (tagAt(bytes, 4) === 'ftyp') return 'an MP4 or M4A file';
    const head = bytes.subarray(0, 512);
    if (head.every((b) => b === 9 || b === 10 || b === 13 || (b >= 32 && b !== 127))) return 'text';
    return 'in a format the page does not know';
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
