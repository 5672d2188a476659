// The page: the engine in an AudioWorklet behind the plug-in's window, the demo loop or the
// listener's own file, bypass, and an offline render of the whole file to a float WAV.
import { TavornEngine } from './src/engine.js';
import { readAudioFile, encodeFloatWav, quotedName, RefusedFile } from './src/wav.js';
import { paintBackdrop, paintDial } from './drawing.js';
import { layouts } from './layouts.js';
import { design } from './design.js';
import { placeControls } from './controls.js';
import { meterText } from './meter-text.js';

const $ = (id) => document.getElementById(id);
const status = (message) => { $('status').textContent = message; };

const wasmBytes = await (await fetch('tavorn-engine.wasm')).arrayBuffer();
// An engine on the page's own thread only for what the module says of itself (parameters,
// styles, identity) and the values' text.
const catalogue = new TavornEngine(new WebAssembly.Module(wasmBytes));
const { description } = catalogue;
// The styles the plug-in's parameters can select, in its selector's order.
const styles = description.styles.filter((style) => style.reachable);

// The settings as the window shows them: every parameter in its own units by id, a fresh
// instance's to begin with, the style those defaults select, and the page's bypass.
const settings = { ...Object.fromEntries(description.parameters.map((p) => [p.id, p.default])), style: catalogue.style(), bypass: 0 };
const meters = { inputPeak: 0, outputPeak: 0, gainReductionDb: 0, liftHighPassHz: 0, ambienceLevel: 0 };
let settingsOpen = false;
let layout = layouts.wide;

let context = null;   // the live AudioContext, made on the first Play
let node = null;      // its TavornProcessor node
let source = null;    // the playing AudioBufferSourceNode
let material = null;  // { name, buffer: AudioBuffer for playback, channels, sampleRate for rendering }

// ----- window controls ------------------------------------------------------------------------

// Each dial shows a fraction as a percentage; which parameter it sets is written on it.
const dials = [...document.querySelectorAll('.dial')].map((element) => {
    const parameter = catalogue.parameters[element.dataset.parameter];
    const canvas = element.querySelector('canvas');
    canvas.setAttribute('aria-valuemin', parameter.minimum * 100);
    canvas.setAttribute('aria-valuemax', parameter.maximum * 100);
    return { id: parameter.id, element, parameter, canvas, box: element.querySelector('input'),
             accent: getComputedStyle(element).getPropertyValue('--accent').trim(), hovered: false };
});

// Values read as the plug-in writes them, by the engine's own text function.
const textOf = (parameter, value) => catalogue.text(parameter.id, value);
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
    for (const { select, parameter } of choosers) select.value = settings[parameter.id];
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

// always: the meters' last reading before they stop moving, whenever the last word was said.
function repaint(now = performance.now(), always = false) {
    paintBackdrop($('backdrop'), meters, { settingsOpen, layout, ascend: description.styles[settings.style].hasRisingLayer });
    // The meters in words, for a screen reader to query; once a second is as often as anyone
    // can take them in.
    if (always || now - metersReadAt >= 1000) {
        metersReadAt = now;
        $('backdrop').setAttribute('aria-label', `Meters: ${meterText(meters)}`);
    }
}

for (const dial of dials) {
    const { canvas, box, parameter } = dial;
    let drag = null;
    canvas.addEventListener('pointerdown', (event) => {
        if (event.altKey) { set(dial.id, parameter.default); return; }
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
    canvas.addEventListener('dblclick', () => set(dial.id, parameter.default));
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
    for (const [type, on] of [['pointerenter', true], ['pointerleave', false]])
        canvas.addEventListener(type, () => { dial.hovered = on; showSettings(); });
    box.addEventListener('change', () => {
        const percent = parseFloat(box.value);
        if (Number.isFinite(percent)) set(dial.id, snapped(parameter, percent * 0.01));
        box.blur();
        showSettings();
    });
    box.addEventListener('keydown', (event) => { if (event.key === 'Enter') box.blur(); });
    box.addEventListener('focus', () => box.select());
}

for (const style of styles)
    $('liftStyle').add(new Option(style.name, style.index));
$('liftStyle').addEventListener('change', (event) => set('style', Number(event.target.value)));

// A choice parameter's selector lists its items by the table's names.
const choosers = [...document.querySelectorAll('select[data-parameter]')].map((select) => {
    const parameter = catalogue.parameters[select.dataset.parameter];
    parameter.choices.forEach((name, index) => select.add(new Option(name, parameter.minimum + index)));
    select.addEventListener('change', () => set(parameter.id, Number(select.value)));
    return { select, parameter };
});

const details = [...document.querySelectorAll('.detail input[data-parameter]')].map((slider) => {
    const parameter = catalogue.parameters[slider.dataset.parameter];
    Object.assign(slider, { min: decimal(parameter.minimum), max: decimal(parameter.maximum), step: decimal(parameter.step) });
    slider.addEventListener('input', () => set(parameter.id, Number(slider.value)));
    slider.addEventListener('dblclick', () => set(parameter.id, parameter.default));
    return { slider, output: slider.parentElement.querySelector('.value'), name: parameter.id, parameter };
});

$('massSettings').addEventListener('click', () => {
    settingsOpen = !settingsOpen;
    $('massSettings').textContent = settingsOpen ? 'Done' : 'Tone / Drive';
    $('massSettings').classList.toggle('open', settingsOpen);
    for (const element of document.querySelectorAll('.panel')) element.hidden = !settingsOpen;
    placeControls(layout, settingsOpen);
    showSettings();
});

$('bypass').addEventListener('click', () => set('bypass', settings.bypass ? 0 : 1));

// The plug-in's window scales between the design table's smallest and largest scales, keeping
// its proportions; here it also keeps the transport on screen below it. A screen too narrow for
// the smallest size gets the cards one above the other instead, to scroll through vertically.
function fitWindow() {
    const narrow = window.innerWidth < design.smallestScale * layouts.wide.width + 32;
    const chosen = narrow ? layouts.narrow : layouts.wide;
    if (chosen !== layout) {
        layout = chosen;
        $('window').classList.toggle('narrow', narrow);
        placeControls(layout, settingsOpen);
        repaint();
    }
    const below = $('transport').offsetHeight + $('status').offsetHeight + $('meterPath').offsetHeight + $('hint').offsetHeight
        + 4 * 12 + 2 * 16;
    const byWidth = (window.innerWidth - 32) / layout.width;
    const byHeight = (window.innerHeight - below) / layout.height;
    const scale = narrow ? Math.min(design.largestScale, byWidth)
        : Math.min(design.largestScale, Math.max(design.smallestScale, Math.min(byWidth, byHeight)));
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

let sharedValues = null; // the meters as the audio thread writes them, when it shares memory
function readMeters(values) {
    [meters.inputPeak, meters.outputPeak, meters.gainReductionDb, meters.liftHighPassHz, meters.ambienceLevel] = values;
}

// Below these the window shows nothing moving: levels at -60 dBFS read as minus infinity, and
// the gain reduction reads 0.0 dB. The high-pass reading stays where Lift puts it.
const metersAtRest = () => meters.inputPeak <= 0.001 && meters.outputPeak <= 0.001
    && meters.gainReductionDb < 0.05 && meters.ambienceLevel <= 0.001;

// The meters are painted on animation frames while something plays or its tail dies away;
// after that no frame is asked for and the audio thread is suspended, so a stopped page costs
// nothing.
let animationFrame = 0;
let starting = false; // a Play is opening the audio
function animateMeters() {
    if (!animationFrame) animationFrame = requestAnimationFrame(paintMeters);
}
function paintMeters(now) {
    animationFrame = 0;
    if (sharedValues) readMeters(sharedValues);
    const resting = !source && metersAtRest();
    repaint(now, resting);
    if (!resting) animateMeters();
    else if (context.state === 'running' && !starting) context.suspend(); // not under a Play that is resuming it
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
    const description = `${name}: ${channels.length === 1 ? 'mono' : 'stereo'}, ${sampleRate} Hz, ${(channels[0].length / sampleRate).toFixed(1)} s`;
    // Only playing needs the browser's audio graph, whose buffers take a range of rates that
    // differs by browser; rendering runs the engine itself at any rate.
    let buffer = null;
    try {
        buffer = new AudioBuffer({ numberOfChannels: channels.length, length: Math.max(1, channels[0].length), sampleRate });
        channels.forEach((samples, c) => buffer.copyToChannel(samples, c));
    } catch {
        buffer = null;
    }
    const wasPlaying = Boolean(source);
    stopPlaying();
    material = { name, description, buffer, channels, sampleRate };
    $('render').disabled = false;
    if (!buffer) {
        $('play').disabled = true;
        status(`${description}. This browser cannot play audio at ${sampleRate} Hz; Render to file renders it at its own rate.`);
        return;
    }
    $('play').disabled = false;
    if (wasPlaying) startPlaying();
    else status(`Loaded ${description}`);
}

// Stops the loop; the meters fall and the engine's tail dies away before the page goes quiet.
function stopPlaying() {
    if (!source) return;
    source.stop();
    source.disconnect();
    source = null;
    $('play').textContent = 'Play';
    if (material) status(`Stopped ${material.description}`);
}

const suspendedWords = 'The browser has not started sound for this page: it may have no output device, no '
    + 'permission to play, or it waits for a click on the page. Connect or choose an output device, allow '
    + 'sound for this site, then press Play again. Render to file works without sound.';

async function startPlaying() {
    if (starting) return;
    starting = true;
    try {
        if (!context) {
            context = new AudioContext({ latencyHint: 'interactive' }); // the device's own rate
            node = await makeNode(context, 2, sharedMeters ?? 'messages');
            sharedValues = sharedMeters && new Float32Array(sharedMeters);
            if (!sharedValues) node.port.onmessage = ({ data }) => readMeters(data);
            node.connect(context.destination);
        }
        // A context without a device, or held back by the browser, may never say why: its
        // promise just does not settle. A second is long enough for any device to open.
        await Promise.race([context.resume(), new Promise((resolve) => { setTimeout(resolve, 1000); })]);
        if (context.state !== 'running') {
            status(suspendedWords);
            return;
        }
        const buffer = material.buffer;
        stopPlaying();
        source = new AudioBufferSourceNode(context, { buffer, loop: true });
        source.connect(node);
        source.start();
        $('play').textContent = 'Stop';
        status(`Playing ${material.description}, at ${context.sampleRate} Hz`);
        animateMeters();
    } catch (error) {
        status(`Cannot play: ${error.message}. Render to file works without sound.`);
    } finally {
        starting = false;
    }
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

// The whole file and the tail after it, through the engine in a worker at the file's own rate,
// then saved as 32-bit float so no sample is rounded on the way out.
function renderedInWorker(channels, sampleRate) {
    return new Promise((resolve, reject) => {
        const worker = new Worker('render-worker.js', { type: 'module' });
        const done = () => worker.terminate();
        worker.onmessage = ({ data }) => { done(); if (data.error) reject(new Error(data.error)); else resolve(data.output); };
        worker.onerror = (event) => { done(); reject(new Error(event.message || 'the render stopped')); };
        worker.postMessage({ wasm: wasmBytes, channels, sampleRate, settings: { ...settings } });
    });
}

let lastRenderUrl = null;
async function renderToFile() {
    const { channels, sampleRate, name } = material;
    $('render').disabled = true;
    status(`Rendering ${name}…`);
    try {
        const output = await renderedInWorker(channels, sampleRate);
        const link = document.createElement('a');
        // The last render's file is let go once a new one replaces it, not by a timer.
        if (lastRenderUrl) URL.revokeObjectURL(lastRenderUrl);
        lastRenderUrl = link.href = URL.createObjectURL(new Blob([encodeFloatWav(output, sampleRate)], { type: 'audio/wav' }));
        link.download = `${name.replace(/\.[^.]*$/, '')}-tavorn.wav`;
        link.click();
        status(`Rendered ${link.download}` + (source ? `; playing ${material.description}` : ''));
    } catch (error) {
        status(`Rendering failed: ${error.message}`);
    } finally {
        $('render').disabled = false;
    }
}
$('render').addEventListener('click', renderToFile);

// The product's own name and version, as the module has them.
document.title = `${description.identity.name} ${description.identity.version}`;

// After one visit the page loads and renders without a network (offline.js). A browser that
// refuses it (a private window, a page not served over HTTPS or from this computer) just
// goes on without.
if ('serviceWorker' in navigator)
    navigator.serviceWorker.register('offline.js').catch(() => {});

// What the window shows, for the page's browser test and for anyone at the console.
window.tavorn = { settings, meters, meterPath, description, layout: () => (layout === layouts.narrow ? 'narrow' : 'wide') };

fitWindow();
showSettings();
await loadDemo();
