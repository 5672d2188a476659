// The page's reader on a worker thread, for the fuzzer: each message is a list of files' bytes,
// each answer a list of {channels, samples (interleaved)} or {refused} or {error}.
import { parentPort } from 'node:worker_threads';
import { readAudioFile, RefusedFile } from '../src/wav.js';
import { interleaved } from './interleave.mjs';

parentPort.on('message', (inputs) => {
    parentPort.postMessage(inputs.map((bytes) => {
        try {
            const { channels } = readAudioFile(bytes);
            return { channels: channels.length, samples: interleaved(channels) };
        } catch (error) {
            return error instanceof RefusedFile ? { refused: error.message } : { error: String(error && error.stack || error) };
        }
    }));
});
