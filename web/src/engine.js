// The WebAssembly engine behind a small JavaScript class, shared by the AudioWorklet, the
// page and the node tools. Everything that allocates happens in the constructor and prepare;
// process only copies samples in and out of the module's memory.

const textDecoder = typeof TextDecoder === 'function' ? new TextDecoder() : null;

// The module's imports: a notice that its memory grew (the views are refreshed on the next
// prepare), exit, which nothing here calls, and an empty environment for the C library's
// locale set-up behind the parameters' text.
function importsFor(memory) {
    const emptyEnvironment = (countPointer, sizePointer) => {
        const view = new DataView(memory().buffer);
        view.setUint32(countPointer, 0, true);
        view.setUint32(sizePointer, 0, true);
        return 0;
    };
    return {
        env: { emscripten_notify_memory_growth() {} },
        wasi_snapshot_preview1: {
            proc_exit(code) { throw new Error(`engine exited with ${code}`); },
            environ_sizes_get: emptyEnvironment,
            environ_get: () => 0,
        },
    };
}

export class TavornEngine {
    // module: a compiled WebAssembly.Module of tavorn-engine.wasm.
    constructor(module) {
        this.exports = new WebAssembly.Instance(module, importsFor(() => this.exports.memory)).exports;
        if (this.exports._initialize)
            this.exports._initialize();
        this.handle = this.exports.tavorn_create();
        this.numChannels = 0;
        this.maximumBlockSize = 0;
        this.channels = [];
        // What the module says of itself (tavorn_description): identity, parameters, styles.
        this.description = JSON.parse(readString(this.exports, this.exports.tavorn_description()));
        this.parameters = Object.fromEntries(this.description.parameters.map((p) => [p.id, p]));
        this.tailSeconds = this.description.identity.tailSeconds;
    }

    prepare(sampleRate, maximumBlockSize, numChannels) {
        if (!this.exports.tavorn_prepare(this.handle, sampleRate, maximumBlockSize, numChannels))
            throw new Error(`cannot prepare for ${numChannels} channels in blocks of ${maximumBlockSize}`);
        this.numChannels = numChannels;
        this.maximumBlockSize = maximumBlockSize;
        // Preparing may have grown the memory, which detaches every earlier view.
        this.channels = [];
        for (let c = 0; c < numChannels; ++c)
            this.channels.push(new Float32Array(this.exports.memory.buffer,
                                                this.exports.tavorn_channel(this.handle, c), maximumBlockSize));
    }

    reset() { this.exports.tavorn_reset(this.handle); }

    // Parameters by id ("mass", "massDrive"), values in their own units (a choice or switch as
    // its number); the engine keeps them as the plug-in would.
    set(id, value) { this.exports.tavorn_set_value(this.handle, this.parameters[id].index, value); }
    value(id) { return this.exports.tavorn_value(this.handle, this.parameters[id].index); }
    // The value's text as the plug-in writes it, for a value in the parameter's own units.
    text(id, value) { return readString(this.exports, this.exports.tavorn_value_text(this.parameters[id].index, value)); }
    // A style by its place in the description's list; the module writes it into the style
    // parameters as the plug-in's selector does.
    setStyle(index) { this.exports.tavorn_set_style(this.handle, index); }
    style() { return this.exports.tavorn_style(this.handle); }

    // inputs and outputs: arrays of Float32Array, one per channel, at least `length` long
    // (length <= maximumBlockSize). A mono input feeds every prepared channel.
    process(inputs, outputs, length) {
        for (let c = 0; c < this.numChannels; ++c) {
            const input = inputs[Math.min(c, inputs.length - 1)];
            if (input)
                this.channels[c].set(input.length === length ? input : input.subarray(0, length));
            else
                this.channels[c].fill(0, 0, length);
        }
        this.exports.tavorn_process(this.handle, length);
        for (let c = 0; c < outputs.length; ++c) {
            const channel = this.channels[Math.min(c, this.numChannels - 1)];
            // A whole block, as the worklet always has, takes no new view.
            outputs[c].set(length === channel.length ? channel : channel.subarray(0, length));
        }
    }

    gainReductionDb() { return this.exports.tavorn_gain_reduction_db(this.handle); }
    liftHighPassHz() { return this.exports.tavorn_lift_high_pass_hz(this.handle); }
    ambienceLevel() { return this.exports.tavorn_ambience_level(this.handle); }
}

function readString(exports, pointer) {
    const bytes = new Uint8Array(exports.memory.buffer, pointer);
    const end = bytes.indexOf(0);
    const text = bytes.subarray(0, end);
    return textDecoder ? textDecoder.decode(text) : String.fromCharCode(...text);
}
