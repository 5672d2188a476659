#!/usr/bin/env node
// Renders a WAV file through the WebAssembly engine the way tavorn-render renders it through
// the plug-in: settings fixed before the first block, the tail after the input, float WAV out.
//
// usage: node web/render-wasm.mjs IN OUT [--wasm FILE] [--mass 0.6] [--lift 0.4] [--style NAME]
//                                  [--tone -0.3] [--drive 6] [--voicing tilt|focus] [--block 512]
import { readFileSync, writeFileSync, renameSync, rmSync } from 'node:fs';
import { dirname, join, basename } from 'node:path';
import { fileURLToPath } from 'node:url';
import { TavornEngine } from './src/engine.js';
import { renderWhole } from './src/render.js';
import { decodeWav, encodeFloatWav } from './src/wav.js';

const args = process.argv.slice(2);
const positional = [];
const options = { wasm: join(dirname(fileURLToPath(import.meta.url)), '..', 'build-web', 'tavorn-engine.wasm'), block: '512' };
for (let i = 0; i < args.length; ++i) {
    if (args[i].startsWith('--')) options[args[i].slice(2)] = args[++i];
    else positional.push(args[i]);
}
if (positional.length !== 2) {
    console.error('usage: render-wasm.mjs IN OUT [--wasm FILE] [--mass M] [--lift L] [--style NAME] [--tone T] [--drive DB] [--voicing tilt|focus] [--block N]');
    process.exit(2);
}
const [inputPath, outputPath] = positional;

const engine = new TavornEngine(new WebAssembly.Module(readFileSync(options.wasm)));
const input = decodeWav(readFileSync(inputPath));

// The renderer's options are the table's option words: numbers, or a choice by its name.
for (const parameter of engine.description.parameters) {
    const value = options[parameter.word];
    if (!parameter.word || value === undefined) continue;
    const choice = parameter.choices.findIndex((name) => name.toLowerCase() === value.toLowerCase());
    if (parameter.kind === 'choice' && choice < 0)
        throw new Error(`unknown ${parameter.word} ${value}; one of ${parameter.choices.join(', ')}`);
    engine.set(parameter.id, parameter.kind === 'choice' ? choice : Number(value));
}
if (options.style !== undefined) {
    const style = engine.description.styles.find((s) => s.word === options.style.toLowerCase() && s.reachable);
    if (!style) throw new Error(`unknown style ${options.style}; one of ${engine.description.styles.map((s) => s.word).join(', ')}`);
    engine.setStyle(style.index);
}

const output = renderWhole(engine, input.channels, input.sampleRate, Number(options.block));

// Written beside the target first, so a failed run never leaves a half-written OUT.
const temporary = join(dirname(outputPath), `.${basename(outputPath)}.${process.pid}.partial`);
try {
    writeFileSync(temporary, encodeFloatWav(output, input.sampleRate));
    renameSync(temporary, outputPath);
} catch (error) {
    rmSync(temporary, { force: true });
    throw error;
}
