// What WAV and AIFF readers check alike once they know the sample layout.

import { refuse } from './refusal.js';

export function checkChannels(container, numChannels) {
    if (numChannels < 1) throw refuse.damaged(container, 'its header names no channels');
    if (numChannels > 2) throw refuse.channels(numChannels);
}

// As tavorn-render: above this, a header's rate is made up (the engine would ask for gigabytes).
const highestSampleRate = 768000;

export function checkRate(container, sampleRate) {
    if (!(sampleRate > 0 && sampleRate < Infinity)) throw refuse.damaged(container, 'its header names no sample rate');
    if (sampleRate > highestSampleRate)
        throw refuse.damaged(container, `its header names a rate of ${sampleRate} Hz, above the ${highestSampleRate} Hz any audio runs at`);
}

// The whole frames of sample data starting at `start`: `length` bytes of them, or all the file
// holds when the length was left open (null). Data that ends before its stated length is cut short.
export function frameCount(bytes, start, length, { numChannels, bytes: sampleBytes, sampleRate }) {
    const bytesPerFrame = numChannels * sampleBytes;
    const present = Math.floor(Math.max(0, bytes.byteLength - start) / bytesPerFrame);
    if (length === null) return present;
    const promised = Math.floor(length / bytesPerFrame);
    if (present < promised) throw refuse.cutShort(promised, present, sampleRate);
    return promised;
}
