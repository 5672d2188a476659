// Interleaved sample data to one Float32Array per channel, with the renderer's scaling: an
// integer sample over 2^(bits-1) exactly (8-bit unsigned samples first have 128 taken off),
// rounded once to single precision; float samples copied bit for bit.

// coding: 'int' (signed, two's complement), 'uint8' or 'float'. bytes: 1 to 4 per sample.
export function deinterleave(view, start, frames, numChannels, bytes, coding, littleEndian) {
    const out = Array.from({ length: numChannels }, () => new Float32Array(frames));
    const read = coding === 'float' ? (p) => view.getFloat32(p, littleEndian)
        : coding === 'uint8' ? (p) => (view.getUint8(p) - 128) / 128
        : bytes === 1 ? (p) => view.getInt8(p) / 128
        : bytes === 2 ? (p) => view.getInt16(p, littleEndian) / 32768
        : bytes === 3 ? (littleEndian ? (p) => ((view.getInt8(p + 2) << 16) | view.getUint16(p, true)) / 8388608
                                      : (p) => ((view.getInt8(p) << 16) | view.getUint16(p + 1, false)) / 8388608)
        // 32 bits do not fit single precision: the integer is rounded to float once, then scaled.
        : (p) => Math.fround(view.getInt32(p, littleEndian)) * 2 ** -31;
    for (let i = 0, p = start; i < frames; ++i)
        for (let c = 0; c < numChannels; ++c, p += bytes)
            out[c][i] = read(p);
    return out;
}
