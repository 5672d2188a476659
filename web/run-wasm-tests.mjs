#!/usr/bin/env node
// Runs a test program built as a standalone WebAssembly module (GoogleTest's main) under node's
// WASI, with its output on ours and its exit status as ours. The few file-system calls the
// module imports besides WASI (GoogleTest's report files, never asked for here) fail.
//
// usage: node web/run-wasm-tests.mjs MODULE [TEST OPTIONS...]
import { readFileSync } from 'node:fs';
import { WASI } from 'node:wasi';

const [modulePath, ...options] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [modulePath, ...options], returnOnExit: true });
const imports = wasi.getImportObject();
const unsupported = () => -52; // ENOSYS
imports.env = {
    emscripten_notify_memory_growth() {},
    __syscall_mkdir: unsupported,
    __syscall_unlink: unsupported,
    __syscall_rmdir: unsupported,
    __syscall_stat64: unsupported,
};
const instance = await WebAssembly.instantiate(new WebAssembly.Module(readFileSync(modulePath)), imports);
process.exitCode = wasi.start(instance);
