// WAV in and out, written here because it is small: reading PCM (8 to 32 bit) and IEEE float,
// writing 32-bit float only, so that a render leaves the page with exactly the samples the
// engine produced.

export function decodeWav(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const tag = (offset) => String.fromCharCode(...new Uint8Array(bytes.buffer, bytes.byteOffset + offset, 4));
    if (bytes.byteLength < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE')
        throw new Error('not a WAV file');

    let format = null;
    let data = null;
    for (let offset = 12; offset + 8 <= bytes.byteLength;) {
        const size = view.getUint32(offset + 4, true);
        if (tag(offset) === 'fmt ') {
            let code = view.getUint16(offset + 8, true);
            if (code === 0xfffe && size >= 26) // extensible: the real format's code opens the sub-format
                code = view.getUint16(offset + 32, true);
            format = { code, channels: view.getUint16(offset + 10, true), sampleRate: view.getUint32(offset + 12, true),
                       bits: view.getUint16(offset + 22, true) };
        } else if (tag(offset) === 'data') {
            data = { offset: offset + 8, size: Math.min(size, bytes.byteLength - offset - 8) };
        }
        offset += 8 + size + (size & 1);
    }
    if (!format || !data)
        throw new Error('WAV file without format or data');

    const { code, channels, bits } = format;
    const bytesPerSample = bits / 8;
    const frames = Math.floor(data.size / (bytesPerSample * channels));
    const out = Array.from({ length: channels }, () => new Float32Array(frames));
    const read = sampleReader(view, code, bits);
    for (let i = 0, p = data.offset; i < frames; ++i)
        for (let c = 0; c < channels; ++c, p += bytesPerSample)
            out[c][i] = read(p);
    return { sampleRate: format.sampleRate, channels: out };
}

function sampleReader(view, code, bits) {
    if (code === 3 && bits === 32) return (p) => view.getFloat32(p, true);
    if (code === 3 && bits === 64) return (p) => view.getFloat64(p, true);
    if (code !== 1) throw new Error(`unsupported WAV format ${code}/${bits}`);
    // The same scaling as the renderer's reader: full scale is 2^(bits-1), exactly.
    switch (bits) {
        case 8: return (p) => (view.getUint8(p) - 128) / 128;
        case 16: return (p) => view.getInt16(p, true) / 32768;
        case 24: return (p) => ((view.getInt8(p + 2) << 16) | view.getUint16(p, true)) / 8388608;
        case 32: return (p) => view.getInt32(p, true) / 2147483648;
        default: throw new Error(`unsupported WAV sample size ${bits}`);
    }
}

// channels: arrays of Float32Array of equal length.
export function encodeFloatWav(channels, sampleRate) {
    const frames = channels[0].length;
    const dataSize = frames * channels.length * 4;
    const bytes = new Uint8Array(44 + dataSize);
    const view = new DataView(bytes.buffer);
    const writeTag = (offset, text) => { for (let i = 0; i < 4; ++i) bytes[offset + i] = text.charCodeAt(i); };
    writeTag(0, 'RIFF');
    view.setUint32(4, 36 + dataSize, true);
    writeTag(8, 'WAVE');
    writeTag(12, 'fmt ');
    view.setUint32(16, 16, true);
    view.setUint16(20, 3, true); // IEEE float
    view.setUint16(22, channels.length, true);
    view.setUint32(24, sampleRate, true);
    view.setUint32(28, sampleRate * channels.length * 4, true);
    view.setUint16(32, channels.length * 4, true);
    view.setUint16(34, 32, true);
    writeTag(36, 'data');
    view.setUint32(40, dataSize, true);
    for (let i = 0, p = 44; i < frames; ++i)
        for (let c = 0; c < channels.length; ++c, p += 4)
            view.setFloat32(p, channels[c][i], true);
    return bytes;
}
