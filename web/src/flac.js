// FLAC decoded here rather than by the browser: browsers scale positive and negative integer
// samples differently on their way to float, which the renderer does not, so only integers
// decoded here and scaled as the renderer scales them give the renderer's samples.

class BitReader {
    constructor(bytes, position) { this.bytes = bytes; this.position = position; this.bit = 0; }

    read(count) { // unsigned, up to 32 bits
        let value = 0;
        while (count > 0) {
            if (this.position >= this.bytes.length) throw new Error('the FLAC stream ends inside a frame');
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

    unary() { // zeros before the next one bit
        let zeros = 0;
        while (this.read(1) === 0) ++zeros;
        return zeros;
    }

    alignToByte() { if (this.bit) { this.bit = 0; ++this.position; } }
}

const fixedCoefficients = [[], [1], [2, -1], [3, -3, 1], [4, -6, 4, -1]];

function readResidual(reader, out, blockSize, order) {
    const method = reader.read(2);
    if (method > 1) throw new Error('an unknown FLAC residual coding');
    const parameterBits = method === 0 ? 4 : 5;
    const escape = method === 0 ? 15 : 31;
    const partitionOrder = reader.read(4);
    const partitions = 1 << partitionOrder;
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
    if (reader.read(1) !== 0) throw new Error('a damaged FLAC subframe');
    const type = reader.read(6);
    const wasted = reader.read(1) ? reader.unary() + 1 : 0;
    const bits = bitsPerSample - wasted;
    const out = new Float64Array(blockSize);

    if (type === 0) {
        out.fill(reader.signed(bits));
    } else if (type === 1) {
        for (let i = 0; i < blockSize; ++i) out[i] = reader.signed(bits);
    } else if (type >= 8 && type <= 12) {
        const order = type - 8;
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
        for (let i = 0; i < order; ++i) out[i] = reader.signed(bits);
        const precision = reader.read(4) + 1;
        const shift = reader.signed(5);
        if (precision === 16 || shift < 0) throw new Error('a damaged FLAC subframe');
        const c = Array.from({ length: order }, () => reader.signed(precision));
        readResidual(reader, out, blockSize, order);
        const divisor = 2 ** shift;
        for (let i = order; i < blockSize; ++i) {
            let sum = 0;
            for (let j = 0; j < order; ++j) sum += c[j] * out[i - 1 - j];
            out[i] += Math.floor(sum / divisor);
        }
    } else {
        throw new Error('an unknown FLAC subframe type');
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
    throw new Error('a reserved FLAC block size');
}

// bytes: the whole file. info: { numChannels, bitsPerSample, totalFrames } from its STREAMINFO.
// Returns one Float32Array per channel, each sample the integer over 2^(bits-1), as the
// renderer reads it.
export function decodeFlac(bytes, info) {
    const { numChannels, bitsPerSample } = info;
    let position = 4;
    for (let last = false; !last;) {
        last = (bytes[position] & 0x80) !== 0;
        position += 4 + ((bytes[position + 1] << 16) | (bytes[position + 2] << 8) | bytes[position + 3]);
    }

    const decoded = Array.from({ length: numChannels }, () => []);
    let frames = 0;
    const wanted = info.totalFrames || Infinity;
    while (frames < wanted && position + 2 < bytes.length) {
        const reader = new BitReader(bytes, position);
        if (reader.read(15) !== 0x7ffc) throw new Error('a damaged FLAC frame');
        reader.read(1); // blocking strategy: the frame's number is not needed in order
        const sizeCode = reader.read(4);
        const rateCode = reader.read(4);
        const assignment = reader.read(4);
        const depthCode = reader.read(3);
        reader.read(1);
        const first = reader.read(8); // the frame or sample number, UTF-8 coded
        for (let mask = 0x40; first & 0x80 && first & mask; mask >>= 1) reader.read(8);
        const blockSize = frameBlockSize(sizeCode, reader);
        if (rateCode === 12) reader.read(8); else if (rateCode === 13 || rateCode === 14) reader.read(16);
        reader.read(8); // CRC-8
        const depth = [bitsPerSample, 8, 12, 0, 16, 20, 24, 32][depthCode];
        const channelsInFrame = assignment < 8 ? assignment + 1 : 2;
        if (channelsInFrame !== numChannels || !depth) throw new Error('a FLAC frame unlike its stream');

        const sideChannel = { 8: 1, 9: 0, 10: 1 }[assignment] ?? -1;
        const channels = [];
        for (let c = 0; c < channelsInFrame; ++c)
            channels.push(readSubframe(reader, blockSize, depth + (c === sideChannel ? 1 : 0)));
        const [a, b] = channels;
        for (let i = 0; assignment >= 8 && i < blockSize; ++i) {
            if (assignment === 8) b[i] = a[i] - b[i];            // left, side
            else if (assignment === 9) a[i] = a[i] + b[i];       // side, right
            else {                                               // mid, side
                const mid = a[i] * 2 + (b[i] & 1), side = b[i];
                a[i] = (mid + side) / 2;
                b[i] = (mid - side) / 2;
            }
        }
        reader.alignToByte();
        reader.read(16); // CRC-16
        position = reader.position;
        const keep = Math.min(blockSize, wanted - frames);
        channels.forEach((samples, c) => decoded[c].push(keep < blockSize ? samples.subarray(0, keep) : samples));
        frames += keep;
    }

    const scale = 2 ** (bitsPerSample - 1);
    return decoded.map((blocks) => {
        const out = new Float32Array(frames);
        let at = 0;
        for (const block of blocks)
            for (let i = 0; i < block.length; ++i) out[at++] = block[i] / scale;
        return out;
    });
}
