// FLAC decoded here rather than by the browser: browsers scale positive and negative integer
// samples differently on their way to float, which the renderer does not, so only integers
// decoded here and scaled as the renderer scales them give the renderer's samples.
//
// Damaged input is refused, never guessed at: every frame's two checksums must hold, and every
// read is bounded by the bytes there are, so a decode ends after work proportional to the
// file's length (a frame of at most 65536 samples per channel for every few bytes).

import { refuse } from './refusal.js';
import { checkRate } from './layout.js';

const flac = 'FLAC file';
const damaged = (what) => refuse.damaged(flac, what);

// Reading past the end of the bytes: the stream stops inside a frame.
class EndOfBytes extends Error {}

class BitReader {
    constructor(bytes, position) { this.bytes = bytes; this.position = position; this.bit = 0; }

    read(count) { // unsigned; exact up to 53 bits
        let value = 0;
        while (count > 0) {
            if (this.position >= this.bytes.length) throw new EndOfBytes();
            const available = 8 - this.bit;
            const take = Math.min(available, count);
            const bits = (this.bytes[this.position] >> (available - take)) & ((1 << take) - 1);
            value = value * (1 << take) + bits;
            count -= take;
            this.bit += take;
            if (this.bit === 8) { this.bit = 0; ++this.position; }
        }
        return value;
    }

    signed(count) {
        const value = this.read(count);
        return count > 0 && value >= 2 ** (count - 1) ? value - 2 ** count : value;
    }

    unary() { // zeros before the next one bit; whole zero bytes at a time
        let zeros = 0;
        while (this.bit === 0 && this.position < this.bytes.length && this.bytes[this.position] === 0) {
            zeros += 8;
            ++this.position;
        }
        while (this.read(1) === 0) ++zeros;
        return zeros;
    }

    alignToByte() { if (this.bit) { this.bit = 0; ++this.position; } }
}

function crcTable(polynomial, width) {
    const top = 1 << (width - 1), mask = (1 << width) - 1;
    return Array.from({ length: 256 }, (_, byte) => {
        let crc = byte << (width - 8);
        for (let i = 0; i < 8; ++i) crc = ((crc & top) ? (crc << 1) ^ polynomial : crc << 1) & mask;
        return crc;
    });
}
const crc8Table = crcTable(0x07, 8), crc16Table = crcTable(0x8005, 16);

function crc8(bytes, from, to) {
    let crc = 0;
    for (let i = from; i < to; ++i) crc = crc8Table[crc ^ bytes[i]];
    return crc;
}

function crc16(bytes, from, to) {
    let crc = 0;
    for (let i = from; i < to; ++i) crc = ((crc << 8) & 0xffff) ^ crc16Table[(crc >> 8) ^ bytes[i]];
    return crc;
}

const fixedCoefficients = [[], [1], [2, -1], [3, -3, 1], [4, -6, 4, -1]];

function readResidual(reader, out, blockSize, order) {
    const method = reader.read(2);
    if (method > 1) throw damaged('a frame uses a residual coding that does not exist');
    const parameterBits = method === 0 ? 4 : 5;
    const escape = method === 0 ? 15 : 31;
    const partitionOrder = reader.read(4);
    const partitions = 1 << partitionOrder;
    if (blockSize % partitions !== 0 || (blockSize >> partitionOrder) < order)
        throw damaged('a frame divides its residual into more parts than it has samples');
    let i = order;
    for (let p = 0; p < partitions; ++p) {
        const count = (blockSize >> partitionOrder) - (p === 0 ? order : 0);
        const parameter = reader.read(parameterBits);
        if (parameter === escape) {
            const bits = reader.read(5);
            for (let n = 0; n < count; ++n) out[i++] = reader.signed(bits);
        } else {
            for (let n = 0; n < count; ++n) {
                const folded = reader.unary() * 2 ** parameter + reader.read(parameter);
                out[i++] = folded % 2 === 0 ? folded / 2 : -(folded + 1) / 2;
            }
        }
    }
}

function readSubframe(reader, blockSize, bitsPerSample) {
    if (reader.read(1) !== 0) throw damaged('a subframe does not start as one');
    const type = reader.read(6);
    const wasted = reader.read(1) ? reader.unary() + 1 : 0;
    const bits = bitsPerSample - wasted;
    if (bits < 1) throw damaged('a subframe drops more bits than its samples have');
    const out = new Float64Array(blockSize);

    if (type === 0) {
        out.fill(reader.signed(bits));
    } else if (type === 1) {
        for (let i = 0; i < blockSize; ++i) out[i] = reader.signed(bits);
    } else if (type >= 8 && type <= 12) {
        const order = type - 8;
        if (order > blockSize) throw damaged('a subframe predicts from more samples than it has');
        for (let i = 0; i < order; ++i) out[i] = reader.signed(bits);
        readResidual(reader, out, blockSize, order);
        const c = fixedCoefficients[order];
        for (let i = order; i < blockSize; ++i) {
            let prediction = 0;
            for (let j = 0; j < order; ++j) prediction += c[j] * out[i - 1 - j];
            out[i] += prediction;
        }
    } else if (type >= 32) {
        const order = type - 31;
        if (order > blockSize) throw damaged('a subframe predicts from more samples than it has');
        for (let i = 0; i < order; ++i) out[i] = reader.signed(bits);
        const precision = reader.read(4) + 1;
        const shift = reader.signed(5);
        if (precision === 16) throw damaged('a subframe names a coefficient precision that does not exist');
        if (shift < 0) throw damaged('a subframe names a negative prediction shift');
        const c = Array.from({ length: order }, () => reader.signed(precision));
        readResidual(reader, out, blockSize, order);
        const divisor = 2 ** shift;
        for (let i = order; i < blockSize; ++i) {
            let sum = 0;
            for (let j = 0; j < order; ++j) sum += c[j] * out[i - 1 - j];
            out[i] += Math.floor(sum / divisor);
        }
    } else {
        throw damaged('a subframe is of a type that does not exist');
    }
    if (wasted)
        for (let i = 0; i < blockSize; ++i) out[i] *= 2 ** wasted;
    return out;
}

function frameBlockSize(code, reader) {
    if (code === 1) return 192;
    if (code >= 2 && code <= 5) return 576 << (code - 2);
    if (code === 6) return reader.read(8) + 1;
    if (code === 7) return reader.read(16) + 1;
    if (code >= 8) return 256 << (code - 8);
    throw damaged('a frame names a block size that does not exist');
}

// One frame from `position`: { channels (Float64Array of integers), next }.
function readFrame(bytes, position, stream) {
    const reader = new BitReader(bytes, position);
    if (reader.read(15) !== 0x7ffc) throw damaged('where a frame should begin there is none');
    reader.read(1); // blocking strategy: frames are read in order, so their numbers are not needed
    const sizeCode = reader.read(4);
    const rateCode = reader.read(4);
    const assignment = reader.read(4);
    const depthCode = reader.read(3);
    if (reader.read(1) !== 0 || rateCode === 15 || depthCode === 3 || assignment > 10)
        throw damaged('a frame header holds values that do not exist');
    const first = reader.read(8); // the frame or sample number, UTF-8 coded
    for (let mask = 0x40; first & 0x80 && first & mask; mask >>= 1)
        if ((reader.read(8) & 0xc0) !== 0x80) throw damaged('a frame number is miscoded');
    const blockSize = frameBlockSize(sizeCode, reader);
    if (rateCode === 12) reader.read(8); else if (rateCode === 13 || rateCode === 14) reader.read(16);
    if (crc8(bytes, position, reader.position) !== reader.read(8)) throw damaged('a frame header fails its checksum');
    const depth = [stream.bitsPerSample, 8, 12, 0, 16, 20, 24, 32][depthCode];
    const channelsInFrame = assignment < 8 ? assignment + 1 : 2;
    if (channelsInFrame !== stream.numChannels || depth !== stream.bitsPerSample)
        throw damaged('a frame has other channels or sample sizes than the stream');

    const sideChannel = { 8: 1, 9: 0, 10: 1 }[assignment] ?? -1;
    const channels = [];
    for (let c = 0; c < channelsInFrame; ++c)
        channels.push(readSubframe(reader, blockSize, depth + (c === sideChannel ? 1 : 0)));
    const [a, b] = channels;
    for (let i = 0; assignment >= 8 && i < blockSize; ++i) {
        if (assignment === 8) b[i] = a[i] - b[i];            // left, side
        else if (assignment === 9) a[i] = a[i] + b[i];       // side, right
        else {                                               // mid, side
            const mid = a[i] * 2 + Math.abs(b[i] % 2), side = b[i];
            a[i] = (mid + side) / 2;
            b[i] = (mid - side) / 2;
        }
    }
    reader.alignToByte();
    const end = reader.position;
    if (crc16(bytes, position, end) !== reader.read(16)) throw damaged('a frame fails its checksum');
    return { channels, next: reader.position };
}

// A tag some taggers put in front of a FLAC stream: "ID3", version, flags, a 28-bit size.
function afterId3Tags(bytes) {
    let position = 0;
    while (bytes.length - position >= 10 && bytes[position] === 0x49 && bytes[position + 1] === 0x44 && bytes[position + 2] === 0x33) {
        const size = ((bytes[position + 6] & 0x7f) << 21) | ((bytes[position + 7] & 0x7f) << 14)
                     | ((bytes[position + 8] & 0x7f) << 7) | (bytes[position + 9] & 0x7f);
        const footer = bytes[position + 5] & 0x10 ? 10 : 0;
        position += 10 + size + footer;
    }
    return position;
}

// Past the metadata blocks to the first frame, reading STREAMINFO on the way: 20 bits of rate,
// 3 of channels less one, 5 of sample size less one, 36 of length (0: not known).
function readStreamInfo(bytes) {
    let position = afterId3Tags(bytes);
    if (position > 0 && position > bytes.length) throw refuse.endsInside('ID3 tag');
    if (String.fromCharCode(...bytes.subarray(position, position + 4)) !== 'fLaC')
        throw refuse.notAudio(position > 0 ? 'audio with an ID3 tag (such as MP3)' : 'in a format the page does not know');
    position += 4;
    let info = null;
    for (let last = false; !last;) {
        if (position + 4 > bytes.length) throw refuse.endsInside('metadata blocks');
        last = (bytes[position] & 0x80) !== 0;
        const type = bytes[position] & 0x7f;
        const length = (bytes[position + 1] << 16) | (bytes[position + 2] << 8) | bytes[position + 3];
        const start = position + 4;
        if (start + length > bytes.length) throw refuse.endsInside('metadata blocks');
        if (type === 127) throw damaged('a metadata block is of a type that does not exist');
        if ((type === 0) !== (info === null)) throw damaged('it does not open with its stream information');
        if (type === 0) {
            if (length < 34) throw damaged('its stream information is too short');
            const b = (i) => bytes[start + i];
            info = {
                sampleRate: (b(10) << 12) | (b(11) << 4) | (b(12) >> 4),
                numChannels: ((b(12) >> 1) & 7) + 1,
                bitsPerSample: (((b(12) & 1) << 4) | (b(13) >> 4)) + 1,
                totalFrames: (b(13) & 0x0f) * 2 ** 32 + ((b(14) << 24) >>> 0) + (b(15) << 16) + (b(16) << 8) + b(17),
            };
        }
        position = start + length;
    }
    return { info, position };
}

// An ID3v1 tag some taggers append: "TAG" and 125 bytes more, after the last frame.
const isTrailingTag = (bytes, position) => bytes.length - position === 128
    && bytes[position] === 0x54 && bytes[position + 1] === 0x41 && bytes[position + 2] === 0x47;

// Returns { sampleRate, channels }: one Float32Array per channel, each sample the integer over
// 2^(bits-1), as the renderer reads it.
export function readFlac(bytes) {
    const { info, position: firstFrame } = readStreamInfo(bytes);
    const { numChannels, bitsPerSample, sampleRate, totalFrames } = info;
    if (numChannels > 2) throw refuse.channels(numChannels);
    checkRate(flac, sampleRate);
    if (bitsPerSample < 4) throw damaged('its stream information names a sample size that does not exist');

    const decoded = Array.from({ length: numChannels }, () => []);
    let frames = 0;
    const known = totalFrames > 0;
    for (let position = firstFrame; known ? frames < totalFrames : position < bytes.length && !isTrailingTag(bytes, position);) {
        let frame;
        try {
            frame = readFrame(bytes, position, info);
        } catch (error) {
            if (!(error instanceof EndOfBytes)) throw error;
            if (known) throw refuse.cutShort(totalFrames, frames, sampleRate);
            throw refuse.endsInside('last frame');
        }
        position = frame.next;
        const blockSize = frame.channels[0].length;
        const keep = known ? Math.min(blockSize, totalFrames - frames) : blockSize;
        frame.channels.forEach((samples, c) => decoded[c].push(keep < blockSize ? samples.subarray(0, keep) : samples));
        frames += keep;
    }

    const scale = 2 ** (bitsPerSample - 1);
    return {
        sampleRate,
        channels: decoded.map((blocks) => {
            const out = new Float32Array(frames);
            let at = 0;
            for (const block of blocks)
                for (let i = 0; i < block.length; ++i) out[at++] = block[i] / scale;
            return out;
        }),
    };
}
