#!/usr/bin/env node
// Compares two float WAV files sample for sample. They must be the same bits, except where
// both samples are below 1e-30 in magnitude: there a build that flushes denormals to zero and
// one that cannot part ways while a tail dies away.
//
// usage: node web/compare-renders.mjs EXPECTED ACTUAL      (exit status 1 on a difference)
import { readFileSync } from 'node:fs';
import { decodeWav } from './src/wav.js';

const floor = 1e-30;
const [expectedPath, actualPath] = process.argv.slice(2);
const expected = decodeWav(readFileSync(expectedPath));
const actual = decodeWav(readFileSync(actualPath));

const problems = [];
if (expected.sampleRate !== actual.sampleRate) problems.push(`rate ${actual.sampleRate} instead of ${expected.sampleRate}`);
if (expected.channels.length !== actual.channels.length) problems.push(`${actual.channels.length} channels instead of ${expected.channels.length}`);
else if (expected.channels[0].length !== actual.channels[0].length) problems.push(`${actual.channels[0].length} frames instead of ${expected.channels[0].length}`);

let differing = 0, belowFloor = 0, largest = 0, first = -1;
if (problems.length === 0) {
    expected.channels.forEach((samples, c) => {
        const other = actual.channels[c];
        for (let i = 0; i < samples.length; ++i) {
            if (Object.is(samples[i], other[i])) continue;
            if (Math.abs(samples[i]) < floor && Math.abs(other[i]) < floor) { ++belowFloor; continue; }
            ++differing;
            largest = Math.max(largest, Math.abs(samples[i] - other[i]));
            if (first < 0) first = i;
        }
    });
    if (differing > 0) problems.push(`${differing} samples differ, largest by ${largest.toExponential(3)}, first at frame ${first}`);
}

const summary = `${actualPath}: ${problems.length ? problems.join('; ') : 'identical'}` +
                (belowFloor ? ` (${belowFloor} samples differ below ${floor})` : '');
console.log(summary);
process.exit(problems.length ? 1 : 0);
