#!/usr/bin/env node
// Reads files with the page's reader, as the page reads a chosen file, and says what it got:
// one JSON line per file, {name, rate, channels, frames} with the samples written interleaved
// as 32-bit floats to OUT_DIR/NAME.f32, or {name, refused: words}, or {name, error} for anything
// else thrown (which the page must never throw).
//
// usage: node web/test/read-files.mjs OUT_DIR FILE...
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { readAudioFile, RefusedFile, quotedName } from '../src/wav.js';
import { interleaved } from './interleave.mjs';

const [outDir, ...paths] = process.argv.slice(2);

for (const path of paths) {
    const name = basename(path);
    let line;
    try {
        const { sampleRate, channels } = readAudioFile(new Uint8Array(readFileSync(path)));
        writeFileSync(join(outDir, `${name}.f32`), interleaved(channels));
        line = { name, rate: sampleRate, channels: channels.length, frames: channels[0].length };
    } catch (error) {
        line = error instanceof RefusedFile ? { name, refused: error.refusal(quotedName(name)) }
                                            : { name, error: String(error && error.stack || error) };
    }
    console.log(JSON.stringify(line));
}
