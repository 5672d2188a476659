// One Float32Array per channel to one of interleaved frames, as files hold them.
export function interleaved(channels) {
    const frames = channels[0].length, out = new Float32Array(frames * channels.length);
    channels.forEach((samples, c) => { for (let i = 0; i < frames; ++i) out[i * channels.length + c] = samples[i]; });
    return out;
}
