// WAV and RF64: a format chunk and a data chunk among any others, which are skipped. RF64 states
// sizes beyond 32 bits in its ds64 chunk, and a data chunk sized 0xFFFFFFFF takes its size
// from there.

import { walkChunks, lengthLeftOpen, wavLengthLeftOpen } from './chunks.js';
import { deinterleave } from './pcm.js';
import { refuse } from './refusal.js';
import { checkChannels, checkRate, frameCount } from './layout.js';

const wav = 'WAV file';

// The 14 bytes after the format code in the sub-format of WAVE_FORMAT_EXTENSIBLE.
const extensibleGuidTail = [0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71];

const codings = { 0x0002: 'ADPCM audio', 0x0006: 'A-law audio', 0x0007: 'µ-law audio', 0x0011: 'IMA ADPCM audio',
                  0x0050: 'MPEG audio', 0x0055: 'MP3 audio', 0x00ff: 'AAC audio', 0x2000: 'AC-3 audio' };

function readFormat(bytes, view, start, size) {
    if (size < 16) throw refuse.damaged(wav, 'its format chunk is too short');
    let code = view.getUint16(start, true);
    const numChannels = view.getUint16(start + 2, true);
    const sampleRate = view.getUint32(start + 4, true);
    const bits = view.getUint16(start + 14, true);
    if (code === 0xfffe) { // extensible: the real code opens the sub-format
        if (size < 40) throw refuse.damaged(wav, 'its extensible format chunk is too short');
        code = view.getUint16(start + 24, true);
        if (extensibleGuidTail.some((b, i) => bytes[start + 26 + i] !== b))
            throw refuse.coding('a WAV file', 'audio in a format the page does not know');
    }
    // Samples of 12 or 20 bits sit in whole bytes, left-justified: read by their container, as tavorn-render reads them.
    if (code === 1 && !(bits >= 1 && bits <= 32)) throw refuse.coding('a WAV file', `${bits}-bit samples`);
    if (code === 3 && bits !== 32) throw refuse.coding('a WAV file', `${bits}-bit float samples`);
    if (code !== 1 && code !== 3)
        throw refuse.coding('a WAV file', codings[code] ?? `audio in format 0x${code.toString(16).padStart(4, '0')}`);
    checkChannels(wav, numChannels);
    checkRate(wav, sampleRate);
    return { numChannels, sampleRate, bytes: Math.ceil(bits / 8), coding: code === 3 ? 'float' : bits <= 8 ? 'uint8' : 'int' };
}

export function readWav(bytes, rf64) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let format = null, data = null, ds64DataSize; // undefined: no ds64 chunk; null: its length left open
    walkChunks(bytes, view, true, 'data', (id, start, size) => {
        if (id === 'ds64' && rf64 && ds64DataSize === undefined) {
            if (size < 16) throw refuse.damaged('RF64 file', 'its ds64 chunk is too short');
            const low = view.getUint32(start + 8, true), high = view.getUint32(start + 12, true);
            // Left open in 64 bits as in 32: zero, or every bit set.
            ds64DataSize = low === high && lengthLeftOpen(low) ? null : low + high * 2 ** 32;
        } else if (id === 'fmt ' && !format) {
            format = readFormat(bytes, view, start, size);
        } else if (id === 'data') {
            // tavorn-render reads a stream as it comes, so it needs the layout before the samples.
            if (!format) throw refuse.damaged(wav, 'it has no format chunk before its sample data');
            const length = rf64 && size === 0xffffffff && ds64DataSize !== undefined ? ds64DataSize
                : wavLengthLeftOpen(size) ? null : size;
            data = { start, length };
            return true; // what follows the samples plays no part
        }
        return false;
    });
    if (!format) throw refuse.damaged(wav, 'it has no format chunk');
    if (!data) throw refuse.damaged(wav, 'it has no sample data');
    const frames = frameCount(bytes, data.start, data.length, format);
    return { sampleRate: format.sampleRate,
             channels: deinterleave(view, data.start, frames, format.numChannels, format.bytes, format.coding, true) };
}
