#!/usr/bin/env node
// Writes what the engine's module says of itself (its identity, parameters and styles) as a
// JavaScript module, for the page's audio thread, which must name its AudioParams before any
// module is instantiated, and for its build.
//
// usage: node web/describe.mjs ENGINE_WASM > description.js
import { readFileSync } from 'node:fs';
import { TavornEngine } from './src/engine.js';

const engine = new TavornEngine(new WebAssembly.Module(readFileSync(process.argv[2])));
process.stdout.write('// Written by web/describe.mjs from tavorn-engine.wasm at build time; not edited by hand.\n'
                     + `export const description = ${JSON.stringify(engine.description, null, 1)};\n`);
