// The audio thread's side of the page: the engine on every 128-frame quantum, controlled through
// k-rate AudioParams (no messages to allocate for). Set-up allocates, process does not: the
// meters are written into memory the page shares when it is cross-origin isolated, and only
// otherwise posted to it, about 30 times a second, which allocates a message each time.
import { TavornEngine } from './src/engine.js';
import { description } from './description.js';

const peakRelease = 8;    // per second: the plug-in's peak meters
const effectRelease = 11; // per second: its gain-reduction and ambience meters
const meterInterval = 1 / 30;
// One AudioParam for each of the plug-in's parameters, by its id, and two of the page's own: the
// style the selector chose (the module writes it into the style parameters) and bypass.
const parameterIds = description.parameters.map((parameter) => parameter.id);
const controls = [...parameterIds, 'style', 'bypass'];

class TavornProcessor extends AudioWorkletProcessor {
    static get parameterDescriptors() {
        // Ranges are the engine's own; these only carry the values across.
        return controls.map((name) => ({ name, defaultValue: 0, minValue: -1e9, maxValue: 1e9, automationRate: 'k-rate' }));
    }

    constructor(options) {
        super();
        const { wasm, numChannels, meters } = options.processorOptions;
        this.engine = new TavornEngine(new WebAssembly.Module(wasm));
        this.engine.prepare(sampleRate, 128, numChannels);
        this.numChannels = numChannels;
        this.last = Object.fromEntries(controls.map((name) => [name, NaN])); // every key from the start: no new properties later
        this.bypassed = false;
        // Input peak, output peak, gain reduction dB, high-pass Hz, ambience. Shared, the page reads
        // them whenever it paints; single aligned floats, so a read never sees half a write.
        // (Without isolation the name SharedArrayBuffer does not exist here at all.)
        this.meters = new Float32Array(typeof meters === 'object' ? meters : 5);
        this.postsMeters = meters === 'messages';
        this.framesSinceMeters = 0;
    }

    changed(parameters, name) {
        const value = parameters[name][0];
        if (this.last[name] === value) return false;
        this.last[name] = value;
        return true;
    }

    applyParameters(parameters) {
        const engine = this.engine;
        for (let index = 0; index < parameterIds.length; ++index) { // indexed: no iterator object per quantum
            const id = parameterIds[index];
            if (this.changed(parameters, id)) engine.set(id, parameters[id][0]);
        }
        // After the style parameters, so that a chosen style wins over their first values.
        if (this.changed(parameters, 'style')) engine.setStyle(Math.round(parameters.style[0]));
    }

    process(inputs, outputs, parameters) {
        const input = inputs[0];
        const output = outputs[0];
        const length = output[0].length;
        this.applyParameters(parameters);

        const inPeak = peakOf(input, length);
        const bypass = parameters.bypass[0] >= 0.5;
        if (bypass) {
            // As the plug-in does: the engine is cleared once, so no old tail plays afterwards.
            if (!this.bypassed) this.engine.reset();
            for (let c = 0; c < output.length; ++c) {
                const source = input[Math.min(c, input.length - 1)];
                if (source) output[c].set(source); else output[c].fill(0);
            }
        } else {
            this.engine.process(input, output, length);
        }
        this.bypassed = bypass;

        const m = this.meters;
        const k = Math.exp(-length * peakRelease / sampleRate);
        const k2 = Math.exp(-length * effectRelease / sampleRate);
        m[0] = Math.max(m[0] * k, inPeak);
        m[1] = Math.max(m[1] * k, peakOf(output, length));
        m[2] = Math.max(m[2] * k2, bypass ? 0 : this.engine.gainReductionDb());
        m[3] = bypass ? 0 : this.engine.liftHighPassHz();
        m[4] = Math.max(m[4] * k2, bypass ? 0 : this.engine.ambienceLevel());

        this.framesSinceMeters += length;
        if (this.postsMeters && this.framesSinceMeters >= meterInterval * sampleRate) {
            this.framesSinceMeters = 0;
            this.port.postMessage(m);
        }
        return true;
    }
}

function peakOf(channels, length) {
    let peak = 0;
    for (let c = 0; c < channels.length; ++c) { // indexed: an iterator would be an object per call
        const samples = channels[c];
        for (let i = 0; i < length; ++i) {
            const magnitude = Math.abs(samples[i]);
            if (magnitude > peak && magnitude <= 3.4028234663852886e38) peak = magnitude;
        }
    }
    return peak;
}

registerProcessor('tavorn', TavornProcessor);
