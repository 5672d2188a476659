// The chunk walk WAV, RF64 and AIFF share: from byte 12, an identifier, a 32-bit size and that
// many bytes of content, padded to an even length. Every step moves on by at least a chunk
// header, so any bytes at all are walked in time proportional to their length.

import { refuse } from './refusal.js';

export function tagAt(bytes, offset) {
    return offset + 4 <= bytes.byteLength ? String.fromCharCode(bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]) : '';
}

// The identifier as a message can show it: unprintable bytes as '?'.
const printable = (id) => id.replace(/[^\x20-\x7e]/g, '?');

// Calls visit(id, contentStart, size) for each chunk in order. A chunk that runs past the end of
// the file is refused as cut short, except the one holding the samples (`samplesId`), whose
// length rules its reader knows; visit returns true to end the walk there (sample data of
// unknown length runs to the end of the file). Fewer than 8 bytes after the last chunk are not
// a chunk: a missing last pad byte, or a writer's stray bytes.
export function walkChunks(bytes, view, littleEndian, samplesId, visit) {
    for (let offset = 12; bytes.byteLength - offset >= 8;) {
        const id = tagAt(bytes, offset);
        const size = view.getUint32(offset + 4, littleEndian);
        const start = offset + 8;
        if (id !== samplesId && start + size > bytes.byteLength)
            throw refuse.endsInside(`'${printable(id)}' chunk`);
        if (visit(id, start, size)) return;
        offset = start + size + (size & 1);
    }
}

// Writers into a pipe cannot go back to fill in a length, so they leave it open: zero, or as
// large as the field holds (some stop short of it: WAV writers just below 2 GiB, AIFF writers a
// little lower), read as tavorn-render reads it. Such sample data runs to the end of the file.
export const wavLengthLeftOpen = (size) => size === 0 || size >= 0x7ffff000;
export const aiffLengthLeftOpen = (size) => size === 0 || size >= 0x7f000000;
// A 64-bit RF64 size is left open only as zero or every bit set.
export const lengthLeftOpen = (size) => size === 0 || size === 0xffffffff;
