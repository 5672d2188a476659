// The page: the engine in an AudioWorklet behind the plug-in's window, the demo loop or the
// listener's own file, bypass, and an offline render of the whole file to a float WAV.
import { TavornEngine } from './src/engine.js';
import { readAudioFile, encodeFloatWav, quotedName, RefusedFile } from './src/wav.js';
import { refuse } from './src/refusal.js';
import { paintBackdrop, paintDial, colour, meterText, layouts } from './drawing.js';

const $ = (id) => document.getElementById(id);
const status = (message) => { $('status').textContent = message; };

const wasmBytes = await (await fetch('tavorn-engine.wasm')).arrayBuffer();
// An engine on the page's own thread only to read the parameter ranges and style names.
const catalogue = new TavornEngine(new WebAssembly.Module(wasmBytes));
const [massParameter, liftParameter, toneParameter, driveParameter] = catalogue.parameters;

// The settings as the window shows them, in the parameters' own units.
const settings = { mass: 0, lift: 0, tone: 0, drive: 0, style: catalogue.styleNames.indexOf('Bloom'), focus: 0, bypass: 0 };
const meters = { inputPeak: 0, outputPeak: 0, gainReductionDb: 0, liftHighPassHz: 0, ambienceLevel: 0 };
let settingsOpen = false;
let layout = layouts.wide;

let context = null;   // the live AudioContext, made on the first Play
let node = null;      // its TavornProcessor node
let source = null;    // the playing AudioBufferSourceNode
let material = null;  // { name, buffer: AudioBuffer for playback, channels, sampleRate for rendering }

// ----- window controls ------------------------------------------------------------------------

const dials = ['mass', 'lift'].map((id) => {
    const element = $(id);
    const parameter = id === 'mass' ? massParameter : liftParameter;
    return { id, element, parameter, canvas: element.querySelector('canvas'), box: element.querySelector('input'),
             accent: colour(id === 'mass' ? 'massAccent' : 'liftAccent'), focused: false, hovered: false };
});

// Values read as the plug-in writes them, by the engine's own text function.
const textOf = (parameter, value) => catalogue.text(parameter.index, value);
// A float step or bound as the decimal it was written as (0.1f is 0.100000001...), so that a
// range input's steps land on both ends exactly.
const decimal = (x) => String(Number(x.toPrecision(6)));

function snapped(parameter, value) {
    const stepped = parameter.minimum + parameter.step * Math.round((value - parameter.minimum) / parameter.step);
    return Math.min(parameter.maximum, Math.max(parameter.minimum, stepped));
}

function set(name, value) {
    settings[name] = value;
    if (node) node.parameters.get(name).value = value;
    showSettings();
}

function showSettings() {
    for (const dial of dials) {
        const value = settings[dial.id];
        const text = textOf(dial.parameter, value);
        dial.canvas.setAttribute('aria-valuenow', Number((value * 100).toFixed(1)));
        dial.canvas.setAttribute('aria-valuetext', text);
        if (document.activeElement !== dial.box) dial.box.value = text;
        paintDial(dial.canvas, value, dial.accent, dial);
    }
    $('liftStyle').value = settings.style;
    $('massVoicing').value = settings.focus;
    for (const { slider, output, name, parameter } of details) {
        slider.value = settings[name];
        const text = textOf(parameter, settings[name]);
        slider.setAttribute('aria-valuetext', text);
        output.textContent = text;
    }
    $('bypass').setAttribute('aria-pressed', settings.bypass ? 'true' : 'false');
    repaint();
}

let metersReadAt = -Infinity;

function repaint(now = performance.now()) {
    paintBackdrop($('backdrop'), meters, { settingsOpen, layout, ascend: catalogue.styleNames[settings.style] === 'Ascend' });
    // The meters in words, for a screen reader to query; once a second is as often as anyone
    // can take them in.
    if (now - metersReadAt >= 1000) {
        metersReadAt = now;
        $('backdrop').setAttribute('aria-label', `Meters: ${meterText(meters)}`);
    }
}

for (const dial of dials) {
    const { canvas, box, parameter } = dial;
    let drag = null;
    canvas.addEventListener('pointerdown', (event) => {
        if (event.altKey) { set(dial.id, 0); return; }
        canvas.setPointerCapture(event.pointerId);
        drag = { x: event.clientX, y: event.clientY, value: settings[dial.id] };
    });
    canvas.addEventListener('pointermove', (event) => {
        if (!drag) return;
        // 200 pixels for the whole range; right and up increase.
        const moved = (event.clientX - drag.x) - (event.clientY - drag.y);
        set(dial.id, snapped(parameter, drag.value + moved / 200));
    });
    canvas.addEventListener('pointerup', () => { drag = null; });
    canvas.addEventListener('dblclick', () => set(dial.id, 0));
    canvas.addEventListener('wheel', (event) => {
        event.preventDefault();
        set(dial.id, snapped(parameter, settings[dial.id] - Math.sign(event.deltaY) * 0.02));
    }, { passive: false });
    canvas.addEventListener('keydown', (event) => {
        const step = { ArrowUp: 0.01, ArrowRight: 0.01, ArrowDown: -0.01, ArrowLeft: -0.01, PageUp: 0.1, PageDown: -0.1 }[event.key];
        const end = { Home: parameter.minimum, End: parameter.maximum }[event.key];
        if (step !== undefined) { event.preventDefault(); set(dial.id, snapped(parameter, settings[dial.id] + step)); }
        if (end !== undefined) { event.preventDefault(); set(dial.id, end); }
    });
    for (const [type, flag, on] of [['focus', 'focused', true], ['blur', 'focused', false], ['pointerenter', 'hovered', true], ['pointerleave', 'hovered', false]])
        canvas.addEventListener(type, () => { dial[flag] = on; showSettings(); });
    box.addEventListener('change', () => {
        const percent = parseFloat(box.value);
        if (Number.isFinite(percent)) set(dial.id, snapped(parameter, percent * 0.01));
        box.blur();
        showSettings();
    });
    box.addEventListener('keydown', (event) => { if (event.key === 'Enter') box.blur(); });
    box.addEventListener('focus', () => box.select());
}

for (const [index, name] of catalogue.styleNames.entries())
    $('liftStyle').add(new Option(name, index));
$('liftStyle').addEventListener('change', (event) => set('style', Number(event.target.value)));
$('massVoicing').addEventListener('change', (event) => set('focus', Number(event.target.value)));

const details = [['massTone', 'tone', toneParameter], ['massDrive', 'drive', driveParameter]].map(([id, name, parameter]) => {
    const slider = $(id).querySelector('input');
    Object.assign(slider, { min: decimal(parameter.minimum), max: decimal(parameter.maximum), step: decimal(parameter.step) });
    slider.addEventListener('input', () => set(name, Number(slider.value)));
    slider.addEventListener('dblclick', () => set(name, 0));
    return { slider, output: $(id).querySelector('output'), name, parameter };
});

function layoutMassDial() {
    // The dial's rectangle without the 24-pixel value box under it.
    const [x, y, w, h] = settingsOpen ? [42, 164, 101, 130] : [103, 151, 171, 149];
    Object.assign($('mass').style, { left: `${x}px`, top: `${y}px`, width: `${w}px` });
    Object.assign(dials[0].canvas, { width: w, height: h - 24 });
}

$('massSettings').addEventListener('click', () => {
    settingsOpen = !settingsOpen;
    $('massSettings').textContent = settingsOpen ? 'Done' : 'Tone / Drive';
    $('massSettings').classList.toggle('open', settingsOpen);
    for (const element of document.querySelectorAll('.panel')) element.hidden = !settingsOpen;
    layoutMassDial();
    showSettings();
});

$('bypass').addEventListener('click', () => set('bypass', settings.bypass ? 0 : 1));

// The plug-in's window scales between 0.8 and 1.6 of its design size, keeping its proportions;
// here it also keeps the transport on screen below it. A screen too narrow for the smallest
// size gets the cards one above the other instead, to scroll through vertically.
function fitWindow() {
    const narrow = window.innerWidth < 0.8 * layouts.wide.width + 32;
    const chosen = narrow ? layouts.narrow : layouts.wide;
    if (chosen !== layout) {
        layout = chosen;
        $('window').classList.toggle('narrow', narrow);
        Object.assign($('backdrop'), { width: layout.width, height: layout.height });
        repaint();
    }
    const below = $('transport').offsetHeight + $('meterPath').offsetHeight + $('hint').offsetHeight + 3 * 12 + 2 * 16;
    const byWidth = (window.innerWidth - 32) / layout.width;
    const byHeight = (window.innerHeight - below) / layout.height;
    const scale = narrow ? Math.min(1.6, byWidth) : Math.min(1.6, Math.max(0.8, Math.min(byWidth, byHeight)));
    // The transform leaves the layout box at the design size: the margins give it the scaled size.
    Object.assign($('window').style, {
        transform: `scale(${scale})`,
        marginBottom: `${layout.height * (scale - 1)}px`,
        marginLeft: `${layout.width * (scale - 1) / 2}px`,
        marginRight: `${layout.width * (scale - 1) / 2}px`,
    });
}
window.addEventListener('resize', fitWindow);

// ----- audio ----------------------------------------------------------------------------------

// With cross-origin isolation the meters live in memory the audio thread writes and the page
// reads; without it they come as messages. The page says which.
const sharedMeters = window.crossOriginIsolated ? new SharedArrayBuffer(5 * Float32Array.BYTES_PER_ELEMENT) : null;
const meterPath = sharedMeters ? 'shared memory' : 'messages';
$('meterPath').textContent = `Meters through ${meterPath}`;

function readMeters(values) {
    [meters.inputPeak, meters.outputPeak, meters.gainReductionDb, meters.liftHighPassHz, meters.ambienceLevel] = values;
}

// meters: a SharedArrayBuffer to write them into, 'messages' to post them, or 'none'.
async function makeNode(audioContext, numChannels, meterOutlet) {
    await audioContext.audioWorklet.addModule('worklet.js');
    const processor = new AudioWorkletNode(audioContext, 'tavorn', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [numChannels],
        channelCount: numChannels, channelCountMode: 'explicit', channelInterpretation: 'speakers',
        processorOptions: { wasm: wasmBytes, numChannels, meters: meterOutlet },
    });
    for (const [name, value] of Object.entries(settings))
        processor.parameters.get(name).value = value;
    return processor;
}

// Every file is read here, at its own rate, whenever it is chosen: what plays and what renders
// never depends on whether the live context exists yet.
function loadMaterial(name, bytes) {
    const { channels, sampleRate } = readAudioFile(new Uint8Array(bytes));
    let buffer;
    try {
        buffer = new AudioBuffer({ numberOfChannels: channels.length, length: Math.max(1, channels[0].length), sampleRate });
    } catch {
        throw refuse.rate(sampleRate); // the browser's own limits, which tavorn-render does not have
    }
    channels.forEach((samples, c) => buffer.copyToChannel(samples, c));
    const description = `${name}: ${channels.length === 1 ? 'mono' : 'stereo'}, ${sampleRate} Hz, ${(channels[0].length / sampleRate).toFixed(1)} s`;
    material = { name, description, buffer, channels, sampleRate };
    $('play').disabled = false;
    $('render').disabled = false;
    status(description);
    if (source) startPlaying();
}

function stopPlaying() {
    if (source) { source.onended = null; source.stop(); source.disconnect(); source = null; }
    $('play').textContent = 'Play';
}

async function startPlaying() {
    if (!context) {
        context = new AudioContext({ latencyHint: 'interactive' }); // the device's own rate
        node = await makeNode(context, 2, sharedMeters ?? 'messages');
        const sharedValues = sharedMeters && new Float32Array(sharedMeters);
        if (!sharedValues) node.port.onmessage = ({ data }) => readMeters(data);
        node.connect(context.destination);
        requestAnimationFrame(function poll() {
            if (sharedValues) readMeters(sharedValues);
            repaint();
            requestAnimationFrame(poll);
        });
    }
    await context.resume();
    stopPlaying();
    source = new AudioBufferSourceNode(context, { buffer: material.buffer, loop: true });
    source.connect(node);
    source.start();
    $('play').textContent = 'Stop';
    status(`Playing ${material.description}, at ${context.sampleRate} Hz`);
}

$('play').addEventListener('click', () => (source ? stopPlaying() : startPlaying()));

async function loadDemo() {
    await loadMaterial('demo.wav', await (await fetch('demo.wav')).arrayBuffer());
}
$('demo').addEventListener('click', loadDemo);

async function loadFile(file) {
    status(`Reading ${file.name}…`);
    try {
        await loadMaterial(file.name, await file.arrayBuffer());
    } catch (error) {
        // Nothing of a refused file stays loaded: Render would otherwise render the last one.
        stopPlaying();
        material = null;
        $('play').disabled = true;
        $('render').disabled = true;
        status(error instanceof RefusedFile ? error.refusal(quotedName(file.name))
                                            : `${quotedName(file.name)} could not be read (${error.message}); try another file`);
    }
}
$('file').addEventListener('change', (event) => { if (event.target.files[0]) loadFile(event.target.files[0]); });
document.addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dropping'); });
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) loadFile(file);
});

// The whole file and the tail after it, through the same processor in an OfflineAudioContext
// at the file's own rate, then saved as 32-bit float so no sample is rounded on the way out.
async function renderToFile() {
    const { channels, sampleRate, name } = material;
    const frames = channels[0].length + Math.round(catalogue.tailSeconds * sampleRate);
    $('render').disabled = true;
    status(`Rendering ${name}…`);
    try {
        const offline = new OfflineAudioContext(channels.length, frames, sampleRate);
        const processor = await makeNode(offline, channels.length, 'none'); // nobody watches its meters
        processor.parameters.get('bypass').value = 0;
        const input = new AudioBufferSourceNode(offline, { buffer: material.buffer });
        input.connect(processor).connect(offline.destination);
        input.start(0);
        const rendered = await offline.startRendering();
        const output = Array.from({ length: rendered.numberOfChannels }, (_, c) => rendered.getChannelData(c));
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([encodeFloatWav(output, sampleRate)], { type: 'audio/wav' }));
        link.download = `${name.replace(/\.[^.]*$/, '')}-tavorn.wav`;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        status(`Rendered ${link.download}`);
    } catch (error) {
        status(`Rendering failed: ${error.message}`);
    } finally {
        $('render').disabled = false;
    }
}
$('render').addEventListener('click', renderToFile);

// What the window shows, for the page's browser test and for anyone at the console.
window.tavorn = { settings, meters, meterPath, layout: () => (layout === layouts.narrow ? 'narrow' : 'wide') };

layoutMassDial();
fitWindow();
showSettings();
await loadDemo();
