// AIFF and AIFF-C: a COMM chunk with the layout and a sound data chunk (SSND) whose samples
// begin after its own offset field; the chunks may come in any order, and all others are
// skipped. AIFF-C names its coding: big-endian integers, little-endian ('sowt') or float.

import { walkChunks, tagAt, aiffLengthLeftOpen } from './chunks.js';
import { deinterleave } from './pcm.js';
import { refuse } from './refusal.js';
import { checkChannels, checkRate, frameCount } from './layout.js';

// An 80-bit IEEE extended number, as AIFF states its sample rate.
function extendedFloat(view, offset) {
    const signAndExponent = view.getUint16(offset, false);
    if ((signAndExponent & 0x7fff) === 0x7fff) return NaN;
    const mantissa = view.getUint32(offset + 2, false) * 2 ** 32 + view.getUint32(offset + 6, false);
    const value = mantissa * 2 ** ((signAndExponent & 0x7fff) - 16383 - 63);
    return signAndExponent & 0x8000 ? -value : value;
}

function readCommon(bytes, view, start, size, compressedForm, container) {
    if (size < (compressedForm ? 22 : 18)) throw refuse.damaged(container, 'its COMM chunk is too short');
    const numChannels = view.getUint16(start, false);
    const promisedFrames = view.getUint32(start + 2, false);
    const bits = view.getUint16(start + 6, false);
    // Whole hertz, as tavorn-render takes it: an old 22254.5454 Hz file plays at 22254 Hz in both.
    const sampleRate = Math.floor(extendedFloat(view, start + 8));
    let littleEndian = false, coding = 'int';
    if (compressedForm) {
        const compression = tagAt(bytes, start + 18);
        if (compression === 'sowt') littleEndian = true;
        else if (compression === 'fl32' || compression === 'FL32') coding = 'float';
        else if (compression === 'fl64' || compression === 'FL64') throw refuse.coding('an AIFF-C file', '64-bit float samples');
        else if (compression !== 'NONE' && compression !== 'twos')
            throw refuse.coding('an AIFF-C file', `audio compressed as '${compression.replace(/[^\x20-\x7e]/g, '?')}'`);
    }
    // Samples of 12 or 20 bits sit in whole bytes, left-justified: read by their container, as tavorn-render reads them.
    if (coding === 'float' ? bits !== 32 : !(bits >= 1 && bits <= 32))
        throw refuse.coding(compressedForm ? 'an AIFF-C file' : 'an AIFF file', `${bits}-bit ${coding === 'float' ? 'float ' : ''}samples`);
    checkChannels(container, numChannels);
    checkRate(container, sampleRate);
    return { numChannels, promisedFrames, sampleRate, bytes: Math.ceil(bits / 8), coding, littleEndian };
}

export function readAiff(bytes, compressedForm) {
    const container = compressedForm ? 'AIFF-C file' : 'AIFF file';
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let common = null, sound = null;
    walkChunks(bytes, view, false, 'SSND', (id, start, size) => {
        if (id === 'COMM' && !common) {
            common = readCommon(bytes, view, start, size, compressedForm, container);
        } else if (id === 'SSND') {
            // tavorn-render reads a stream as it comes, so it needs the layout before the samples.
            if (!common) throw refuse.damaged(container, 'its sound data comes before its COMM chunk');
            if (start + 8 > bytes.byteLength) throw refuse.endsInside("'SSND' chunk");
            const offset = view.getUint32(start, false);
            const open = aiffLengthLeftOpen(size);
            if (!open && size < 8 + offset) throw refuse.damaged(container, 'its sound data chunk is shorter than its own offset');
            // Samples that would begin past the end are not a stream of none, but a file cut short.
            if (start + 8 + offset > bytes.byteLength) throw refuse.endsInside("'SSND' chunk");
            sound = { start: start + 8 + offset, length: open ? null : size - 8 - offset };
            return true; // what follows the samples plays no part
        }
        return false;
    });
    if (!common) throw refuse.damaged(container, 'it has no COMM chunk');
    if (!sound) throw refuse.damaged(container, 'it has no sound data chunk');
    // The COMM chunk's count of frames is the promise, and a sound data chunk with room for fewer
    // is cut short, whatever follows it; frames past the count (a writer's padding) are not samples.
    // A sound data chunk of open length runs to the end of the file, whatever COMM says.
    const bytesPerFrame = common.numChannels * common.bytes;
    if (sound.length !== null && Math.floor(sound.length / bytesPerFrame) < common.promisedFrames) {
        const held = Math.min(Math.floor(sound.length / bytesPerFrame), frameCount(bytes, sound.start, null, common));
        throw refuse.cutShort(common.promisedFrames, held, common.sampleRate);
    }
    const length = sound.length === null ? null : common.promisedFrames * bytesPerFrame;
    const frames = frameCount(bytes, sound.start, length, common);
    return { sampleRate: common.sampleRate,
             channels: deinterleave(view, sound.start, frames, common.numChannels, common.bytes, common.coding, common.littleEndian) };
}
