// A whole file and the tail after it through an engine whose settings are already made, in
// blocks of blockSize with a shorter last one, as tavorn-render renders through the plug-in.
// Nothing here needs an audio device or a browser's audio graph, so any rate the engine takes
// renders, whatever rates the browser can play.
//
// engine: a TavornEngine, not yet prepared; channels: one Float32Array per channel, equally long.
// Returns the output channels, the input's length plus the engine's tail.
export function renderWhole(engine, channels, sampleRate, blockSize) {
    const numChannels = channels.length;
    engine.prepare(sampleRate, blockSize, numChannels);
    const inputFrames = channels[0].length;
    const outputFrames = inputFrames + Math.round(engine.tailSeconds * sampleRate);
    const output = Array.from({ length: numChannels }, () => new Float32Array(outputFrames));
    const silence = new Float32Array(blockSize);
    for (let position = 0; position < outputFrames; position += blockSize) {
        const length = Math.min(blockSize, outputFrames - position);
        const block = channels.map((samples) => {
            const available = Math.max(0, Math.min(length, inputFrames - position));
            if (available === length) return samples.subarray(position, position + length);
            const padded = silence.slice(0, length);
            padded.set(samples.subarray(position, position + available));
            return padded;
        });
        engine.process(block, output.map((samples) => samples.subarray(position, position + length)), length);
    }
    return output;
}
