// Renders a whole file off the page's thread, through the engine itself rather than an
// OfflineAudioContext: the browser's audio graph only takes rates from 3 kHz up, and
// tavorn-render takes any. Blocks of 128 frames, the audio thread's quantum.
import { TavornEngine } from './src/engine.js';
import { renderWhole } from './src/render.js';

onmessage = ({ data: { wasm, channels, sampleRate, settings } }) => {
    try {
        const engine = new TavornEngine(new WebAssembly.Module(wasm));
        for (const { id } of engine.description.parameters)
            engine.set(id, settings[id]);
        engine.setStyle(settings.style);
        const output = renderWhole(engine, channels, sampleRate, 128);
        postMessage({ output }, output.map((samples) => samples.buffer));
    } catch (error) {
        postMessage({ error: error.message });
    }
};
