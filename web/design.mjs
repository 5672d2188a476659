#!/usr/bin/env node
// Writes the window's design table, as the editor paints it, as a JavaScript module for the page's
// drawing: geometry, shades, fonts and words come from the editor's own table, not from copies.
//
// usage: node web/design.mjs DESIGN_WASM > design.js
import { readFileSync } from 'node:fs';

const imports = { wasi_snapshot_preview1: { proc_exit(code) { throw new Error(`the design table exited with ${code}`); } } };
const { exports } = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(process.argv[2])), imports);
exports._initialize();
const at = exports.tavorn_design();
const bytes = new Uint8Array(exports.memory.buffer);
const design = JSON.parse(new TextDecoder().decode(bytes.subarray(at, bytes.indexOf(0, at))));
process.stdout.write('// Written by web/design.mjs from source/editor/WindowDesign.h at build time; not edited by hand.\n'
                     + `export const design = ${JSON.stringify(design, null, 1)};\n`);
