#!/usr/bin/env node
// Cost of the WebAssembly engine per stereo frame at 48 kHz under node, in the cases and with
// the input of the native engine benchmark (bench/engine/EngineBench.cpp), so the two can be
// read side by side: each block copies fresh noise in, sets the parameters and processes.
// Like the native figures, CPU time (of the whole node process: its compiler threads count
// too), after a warm-up that lets the engine's code reach its optimised tier.
//
// usage: node web/bench-wasm.mjs [WASM] [SECONDS_PER_CASE]     prints JSON, one line per case
import { readFileSync } from 'node:fs';
import { TavornEngine } from './src/engine.js';

const wasmPath = process.argv[2] ?? new URL('../build-web/tavorn-engine.wasm', import.meta.url);
const secondsPerCase = Number(process.argv[3] ?? 1);
const module = new WebAssembly.Module(readFileSync(wasmPath));

const sampleRate = 48000;
const sourceLength = 48000;
const fadeLength = 2160; // 45 ms: Classic and Spiral alternate, a fade is nearly always running
const styleNumber = (word) => new TavornEngine(module).description.styles.find((style) => style.word === word).index;
const classic = styleNumber('classic'), spiral = styleNumber('spiral');

// The native benchmark's noise, bit for bit: a 32-bit linear congruential generator.
function makeNoise(seed) {
    const noise = new Float32Array(sourceLength);
    for (let i = 0; i < sourceLength; ++i) {
        seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
        noise[i] = Math.fround(0.5 * Math.fround(Math.fround((seed >>> 8) / 8388608) - 1));
    }
    return noise;
}
const noise = [makeNoise(1), makeNoise(2)];

const cases = {
    BM_EngineMassFull: { mass: 1 },
    BM_EngineMassFullFocus: { mass: 1, focus: true },
    BM_EngineMassAutomated: { mass: 1, automated: true },
    BM_EngineLiftCrossFade: { lift: 1, crossFading: true },
    BM_EngineMassAndLiftCrossFade: { mass: 1, lift: 1, crossFading: true },
};

function run({ mass = 0, lift = 0, focus = false, crossFading = false, automated = false }, blockSize) {
    const engine = new TavornEngine(module);
    engine.set('massVoicing', focus ? 1 : 0);
    engine.set('lift', lift);
    engine.prepare(sampleRate, blockSize, 2);
    const [left, right] = engine.channels;

    let position = 0, frames = 0, measuredFrom = 0, cpuAtStart = null;
    const started = process.hrtime.bigint();
    const warmUp = started + BigInt(Math.round(0.25e9));
    const deadline = warmUp + BigInt(Math.round(secondsPerCase * 1e9));
    for (let now = started; now < deadline; now = process.hrtime.bigint()) {
        if (cpuAtStart === null && now >= warmUp) {
            cpuAtStart = process.cpuUsage();
            measuredFrom = frames;
        }
        for (let repeat = 0; repeat < 64; ++repeat) {
            if (position + blockSize > sourceLength) position = 0;
            left.set(noise[0].subarray(position, position + blockSize));
            right.set(noise[1].subarray(position, position + blockSize));
            position += blockSize;
            engine.setStyle(crossFading && Math.floor(frames / fadeLength) % 2 === 1 ? spiral : classic);
            engine.set('mass', automated && Math.floor(frames / blockSize) % 2 === 1 ? 0.9 * mass : mass);
            engine.exports.tavorn_process(engine.handle, blockSize);
            frames += blockSize;
        }
    }
    const cpu = process.cpuUsage(cpuAtStart);
    return (cpu.user + cpu.system) * 1000 / (frames - measuredFrom);
}

for (const [name, settings] of Object.entries(cases))
    for (const blockSize of [64, 512])
        console.log(JSON.stringify({ name: `${name}/${blockSize}`, ns_per_frame: run(settings, blockSize) }));
