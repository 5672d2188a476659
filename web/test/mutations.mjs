// Changes to an audio file that go where its readers' rules are: the sizes of chunks and
// metadata blocks (0, every bit set, odd, past the end), chunks inserted, repeated, dropped and
// cut, and plain flipped bytes; plus raw bytes behind a format's magic. Each is described by
// fast-check as numbers, so a failing case replays from its seed.
import fc from 'fast-check';

const chunkIds = ['fmt ', 'data', 'LIST', 'bext', 'iXML', 'JUNK', 'PAD ', 'cue ', 'smpl', 'fact', 'ds64',
                  'COMM', 'SSND', 'MARK', 'ANNO', 'ID3 ', 'FVER', 'COMT', 'odd ', '\0\0\0\0'];

// Where the chunks of a RIFF/RF64 or FORM file are: [{ at, size }] with `at` the header's offset.
// FLAC metadata blocks come as chunks too, with their 24-bit lengths.
function layout(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const tag = String.fromCharCode(...bytes.subarray(0, 4));
    const chunks = [];
    if (tag === 'RIFF' || tag === 'RF64' || tag === 'FORM') {
        const little = tag !== 'FORM';
        for (let at = 12; at + 8 <= bytes.length && chunks.length < 64;) {
            const size = view.getUint32(at + 4, little);
            chunks.push({ at, size, little, kind: 'chunk' });
            at += 8 + size + (size & 1);
        }
    } else if (tag === 'fLaC') {
        for (let at = 4, last = false; !last && at + 4 <= bytes.length && chunks.length < 64;) {
            last = (bytes[at] & 0x80) !== 0;
            const size = (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
            chunks.push({ at, size, kind: 'block' });
            at += 4 + size;
        }
    }
    return chunks;
}

const concat = (...parts) => {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
};

function setSize(bytes, chunk, size) {
    const out = bytes.slice();
    const view = new DataView(out.buffer);
    if (chunk.kind === 'chunk') view.setUint32(chunk.at + 4, size >>> 0, chunk.little);
    else { out[chunk.at + 1] = (size >> 16) & 0xff; out[chunk.at + 2] = (size >> 8) & 0xff; out[chunk.at + 3] = size & 0xff; }
    return out;
}

const span = (chunk) => (chunk.kind === 'chunk' ? 8 + chunk.size + (chunk.size & 1) : 4 + chunk.size);

// One change, given as fast-check's numbers: op picks what, a, b and c where and how.
export function mutate(bytes, { op, a, b, c }) {
    const chunks = layout(bytes);
    const chunk = chunks.length ? chunks[a % chunks.length] : null;
    switch (op) {
    case 'size': {
        if (!chunk) return bytes;
        const choices = [0, 0xffffffff, chunk.size + 1, chunk.size - 1, chunk.size + 1 + (b % 4096), b, bytes.length * 2, 0xfffffff0];
        return setSize(bytes, chunk, choices[c % choices.length]);
    }
    case 'insert': {
        const at = chunk ? chunk.at : Math.min(12, bytes.length);
        const length = b % 300;
        const header = new Uint8Array(8);
        const id = chunkIds[c % chunkIds.length];
        for (let i = 0; i < 4; ++i) header[i] = id.charCodeAt(i);
        const little = chunk ? chunk.little !== false : true;
        new DataView(header.buffer).setUint32(4, length, little);
        const content = Uint8Array.from({ length: length + (length & 1) }, (_, i) => (i * 31 + c) & 0xff);
        if (chunk && chunk.kind === 'block') { // a FLAC metadata block: PADDING or an unknown type
            const block = Uint8Array.of(c % 2 ? 1 : 6 + (c % 120), (length >> 16) & 0xff, (length >> 8) & 0xff, length & 0xff);
            return concat(bytes.subarray(0, at), block, content.subarray(0, length), bytes.subarray(at));
        }
        return concat(bytes.subarray(0, at), header, content, bytes.subarray(at));
    }
    case 'repeat':
        if (!chunk) return bytes;
        return concat(bytes.subarray(0, chunk.at + span(chunk)), bytes.subarray(chunk.at, chunk.at + span(chunk)), bytes.subarray(chunk.at + span(chunk)));
    case 'drop':
        if (!chunk) return bytes;
        return concat(bytes.subarray(0, chunk.at), bytes.subarray(Math.min(bytes.length, chunk.at + span(chunk))));
    case 'cut':
        return bytes.subarray(0, b % (bytes.length + 1));
    case 'cutInChunk':
        if (!chunk) return bytes;
        return bytes.subarray(0, Math.min(bytes.length, chunk.at + (b % Math.max(1, span(chunk)))));
    case 'flip': {
        const out = bytes.slice();
        if (out.length) out[b % out.length] ^= 1 << (c % 8);
        return out;
    }
    case 'flipHeader': { // within the first chunks and blocks, where the layout is told
        const out = bytes.slice();
        if (out.length) out[b % Math.min(out.length, 128)] = c & 0xff;
        return out;
    }
    case 'id3': { // an ID3v2 tag in front, of the size it says or another
        const size = b % 200;
        const stated = c % 3 === 0 ? size + (c % 17) : size;
        const tag = concat(Uint8Array.of(0x49, 0x44, 0x33, 4, 0, c % 5 === 0 ? 0x10 : 0,
                                         (stated >> 21) & 0x7f, (stated >> 14) & 0x7f, (stated >> 7) & 0x7f, stated & 0x7f), new Uint8Array(size));
        return concat(tag, bytes);
    }
    default:
        return bytes;
    }
}

const operation = fc.record({
    op: fc.constantFrom('size', 'size', 'size', 'insert', 'repeat', 'drop', 'cut', 'cutInChunk', 'flip', 'flip', 'flipHeader', 'id3'),
    a: fc.nat(), b: fc.nat(), c: fc.nat(),
});

const magics = ['RIFF', 'RF64', 'FORM', 'fLaC', 'ID3', 'OggS', ''];

// A case: a seed file changed one to four times, or raw bytes behind a magic.
export const fuzzCase = (seedCount) => fc.oneof(
    { weight: 9, arbitrary: fc.record({ seed: fc.nat({ max: seedCount - 1 }), changes: fc.array(operation, { minLength: 1, maxLength: 4 }) }) },
    { weight: 1, arbitrary: fc.record({ magic: fc.constantFrom(...magics), form: fc.constantFrom('WAVE', 'AIFF', 'AIFC', ''),
                                        raw: fc.uint8Array({ maxLength: 200 }) }) });

export function caseBytes(fuzz, seeds) {
    if (fuzz.raw) {
        const head = Uint8Array.from([...fuzz.magic].map((ch) => ch.charCodeAt(0)));
        const form = fuzz.form && fuzz.magic && fuzz.magic !== 'fLaC' ? concat(new Uint8Array(4), Uint8Array.from([...fuzz.form].map((ch) => ch.charCodeAt(0)))) : new Uint8Array(0);
        return { bytes: concat(head, form, fuzz.raw), extension: '.wav' };
    }
    let bytes = seeds[fuzz.seed].bytes;
    for (const change of fuzz.changes) bytes = mutate(bytes, change);
    return { bytes, extension: seeds[fuzz.seed].extension };
}
