#!/usr/bin/env node
// Fuzzes the page's readers: seed files changed where the layout rules are (mutations.mjs), and
// raw bytes, each read by the page's reader and by tavorn-render (a batch run for many at once,
// at Mass 0 and Lift 0, which passes samples through). The page must answer every case with
// samples or a RefusedFile, within a time bound; where both read, the samples must be the same.
//
// A case where the page hangs or throws anything else is a finding, written to FINDINGS_DIR for
// web/test/regressions/. Without --strict, where the two differ the case is counted by kind
// and the first few of each kind are kept (FINDINGS_DIR/differs-*) for judging, with
// libsndfile's reading as a second opinion where both read; with --strict, which
// web/check-readers.sh runs, every difference is a finding.
//
// usage: node web/test/fuzz-readers.mjs --seeds DIR --renderer TAVORN_RENDER [--seconds S]
//            [--seed N] [--batch N] [--findings DIR] [--jobs N] [--strict]
//   --seed: replay a run; by default a random one, printed first.
//   --strict: every difference from the renderer is a finding.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, writeFileSync, mkdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, dirname } from 'node:path';
import { Worker } from 'node:worker_threads';
import { fileURLToPath } from 'node:url';
import fc from 'fast-check';
import { fuzzCase, caseBytes } from './mutations.mjs';

const options = { seconds: '10', batch: '48', jobs: '2', findings: 'fuzz-findings' };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i)
    options[args[i].replace(/^--/, '')] = args[i] === '--strict' ? true : args[++i];
const runSeed = options.seed !== undefined ? Number(options.seed) : Math.floor(Math.random() * 2 ** 31);
console.log(`fuzz-readers: seed ${runSeed} (replay with --seed ${runSeed})`);

const seeds = readdirSync(options.seeds).filter((n) => /\.(wav|aiff|aifc|flac|rf64)$/.test(n)).sort()
    .map((name) => ({ name, bytes: new Uint8Array(readFileSync(join(options.seeds, name))), extension: extname(name) }));
const arbitrary = fuzzCase(seeds.length);
const here = dirname(fileURLToPath(import.meta.url));

// The page's reader in a worker, so that a case that does not end can be stopped.
const hangSeconds = 20;
let worker = null;
function startWorker() {
    worker = new Worker(join(here, 'read-worker.mjs'));
    worker.unref();
}
function pageRead(inputs, timeoutMs) {
    if (!worker) startWorker();
    return new Promise((resolve) => {
        const timer = setTimeout(() => { worker.terminate(); worker = null; resolve(null); }, timeoutMs);
        worker.once('message', (results) => { clearTimeout(timer); resolve(results); });
        worker.postMessage(inputs.map((c) => c.bytes));
    });
}

// The renderer's output: 32-bit float WAV, as tavorn-render writes it.
function floatWavSamples(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let channels = 0;
    for (let at = 12; at + 8 <= bytes.length;) {
        const id = String.fromCharCode(...bytes.subarray(at, at + 4)), size = view.getUint32(at + 4, true);
        if (id === 'fmt ') channels = view.getUint16(at + 10, true);
        if (id === 'data') return { channels, samples: new Float32Array(bytes.slice(at + 8, at + 8 + size).buffer) };
        at += 8 + size + (size & 1);
    }
    throw new Error('the renderer wrote no data chunk');
}

// The renderer's reading of each input; those a batch that ran out of time left unread are
// read again one at a time, so that one slow file does not mark the others.
function rendererRead(inputs) {
    const results = rendererBatch(inputs, 60);
    results.forEach((result, i) => { if (result.timedOut) results[i] = rendererBatch([inputs[i]], 20)[0]; });
    return results;
}

function rendererBatch(inputs, seconds) {
    const scratch = mkdtempSync(join(tmpdir(), 'fuzz-readers-'));
    try {
        mkdirSync(join(scratch, 'out'));
        const paths = inputs.map((c, i) => {
            const path = join(scratch, `f${i}${c.extension}`);
            writeFileSync(path, c.bytes);
            return path;
        });
        // A header that promises hours the file does not hold, or a rate of gigahertz, makes the
        // renderer on main render or allocate without end: its output, processor time and memory
        // are capped in limits its children inherit (each runs in a process group of its own,
        // out of timeout's reach), and the batch's time too.
        const run = spawnSync('timeout', ['--kill-after=5', String(seconds), 'bash', '-c',
                                          'ulimit -f 8192 -t 20 -v 4194304 && exec "$@"', 'render',
                                          options.renderer, '--out-dir', join(scratch, 'out'), '--jobs', options.jobs,
                                          '--mass', '0', '--lift', '0', '--format', 'float', ...paths], { encoding: 'utf8' });
        return inputs.map((c, i) => {
            const output = join(scratch, 'out', `f${i}.wav`);
            if (existsSync(output)) return { read: floatWavSamples(new Uint8Array(readFileSync(output))) };
            const line = run.stderr.split('\n').find((l) => l.includes(`/f${i}${c.extension}'`)) ?? '';
            if (/ was stopped by signal (25|24|6|9)\b/.test(line)) return { refused: line, tooLong: true };
            return { refused: line || `no output (${run.status === 124 ? 'the batch ran out of time' : 'no words'})`,
                     crashed: / was stopped by signal /.test(line), timedOut: run.status === 124 && !line };
        });
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
}

// What differs between the page's reading and the renderer's, or null.
function difference(page, renderer) {
    if (page.error) return { finding: true, what: `the page threw ${page.error}` };
    if (renderer.crashed) return { finding: false, what: `the renderer crashed: ${renderer.refused}`, kind: 'renderer-crash' };
    if (renderer.tooLong || renderer.timedOut)
        return page.refused ? { finding: false, what: `the renderer renders far more than the file holds (${renderer.refused}); the page refuses: ${page.refused}`, kind: 'renderer-too-long' }
                            : { finding: false, what: `the renderer renders far more than the page reads (${renderer.refused})`, kind: 'renderer-too-long-page-reads' };
    if (page.refused && renderer.refused !== undefined) return null;
    if (page.refused) return { finding: false, what: `the page refuses (${page.refused}), the renderer reads`, kind: 'page-refuses' };
    if (renderer.refused !== undefined) return { finding: false, what: `the renderer refuses (${renderer.refused}), the page reads`, kind: 'renderer-refuses' };
    const { channels, samples } = renderer.read;
    if (channels !== page.channels) return { finding: true, what: `${page.channels} channels against ${channels}`, kind: 'samples' };
    const pageSamples = new Uint32Array(page.samples.buffer);
    const theirs = new Uint32Array(samples.buffer, samples.byteOffset, samples.length);
    if (theirs.length < pageSamples.length) return { finding: true, what: `the renderer read fewer frames`, kind: 'samples' };
    for (let i = 0; i < pageSamples.length; ++i)
        if (pageSamples[i] !== theirs[i]) return { finding: true, what: `sample ${i} differs`, kind: 'samples' };
    for (let i = pageSamples.length; i < theirs.length; ++i) // the tail, silent at Mass 0 and Lift 0
        if (theirs[i] !== 0) return { finding: true, what: `the renderer read more frames`, kind: 'samples' };
    return null;
}

// libsndfile's reading of the cases where both read but the samples differ: the renderer on main
// does not follow every rule, so a page that agrees with libsndfile there is not at fault.
function sndfileAgrees(differing) {
    if (!differing.length) return [];
    const scratch = mkdtempSync(join(tmpdir(), 'fuzz-sndfile-'));
    try {
        const paths = differing.map(({ c }, i) => { const path = join(scratch, `s${i}${c.extension}`); writeFileSync(path, c.bytes); return path; });
        const run = spawnSync('/usr/bin/python3', [join(here, 'sndfile_read.py'), scratch, ...paths], { encoding: 'utf8' });
        const lines = run.stdout.trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
        return differing.map(({ page }, i) => {
            const line = lines.find((l) => l.name === `s${i}${differing[i].c.extension}`);
            if (!line || line.refused || line.channels !== page.channels) return false;
            const theirs = new Uint32Array(new Uint8Array(readFileSync(join(scratch, `${line.name}.f32`))).buffer);
            const mine = new Uint32Array(page.samples.buffer);
            return theirs.length === mine.length && mine.every((v, k) => v === theirs[k]);
        });
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
}

mkdirSync(options.findings, { recursive: true });
const strict = options.strict !== undefined;
const tally = { cases: 0, batches: 0, findings: 0, kept: {}, kinds: {} };
const keep = (kind, bytes, extension, note, batch, i) => {
    tally.kinds[kind] = (tally.kinds[kind] ?? 0) + 1;
    if ((tally.kept[kind] = (tally.kept[kind] ?? 0) + 1) > 20) return;
    const name = `${kind}-${runSeed}-${batch}-${i}${extension}`;
    writeFileSync(join(options.findings, name), bytes);
    writeFileSync(join(options.findings, `${name}.txt`), note + '\n');
};
const report = (found, c, batch, i) => {
    if (found.finding) {
        ++tally.findings;
        console.log(`finding: batch ${batch} case ${i}: ${found.what}`);
    }
    keep(found.finding ? 'finding' : `differs-${found.kind}`, c.bytes, c.extension, `batch ${batch} of seed ${runSeed}: ${found.what}`, batch, i);
};

const started = Date.now();
for (let batch = 0; Date.now() - started < Number(options.seconds) * 1000; ++batch) {
    const batchStarted = Date.now();
    const cases = fc.sample(arbitrary, { seed: runSeed + batch, numRuns: Number(options.batch) }).map((fuzz) => caseBytes(fuzz, seeds));
    let pageResults = await pageRead(cases, hangSeconds * 1000);
    if (!pageResults) { // one of them did not end: find it, alone
        pageResults = [];
        for (const c of cases) {
            const one = await pageRead([c], hangSeconds * 1000);
            if (!one) report({ finding: true, what: "the page's reader did not end" }, c, batch, pageResults.length);
            pageResults.push(one ? one[0] : { refused: 'hang' });
        }
    }
    const pageDone = Date.now();
    const rendererResults = rendererRead(cases);
    if (options.timing) console.log(`batch ${batch}: page ${pageDone - batchStarted} ms, renderer ${Date.now() - pageDone} ms`);
    const sampleDifferences = [];
    cases.forEach((c, i) => {
        ++tally.cases;
        const found = difference(pageResults[i], rendererResults[i]);
        if (!found) return;
        if (found.kind === 'samples' && !strict) sampleDifferences.push({ c, i, page: pageResults[i], found });
        else report(strict ? { ...found, finding: true } : found, c, batch, i);
    });
    sndfileAgrees(sampleDifferences).forEach((agrees, k) => {
        const { c, i, found } = sampleDifferences[k];
        report(agrees ? { finding: false, kind: 'samples-sndfile-agrees', what: `${found.what}; libsndfile reads what the page reads` }
                      : { finding: false, kind: 'samples', what: `${found.what}; libsndfile does not read what the page reads either` }, c, batch, i);
    });
    tally.batches = batch + 1;
}
if (worker) await worker.terminate();
const minutes = ((Date.now() - started) / 60000).toFixed(1);
console.log(`fuzz-readers: ${tally.cases} cases in ${tally.batches} batches, ${minutes} min, ${tally.findings} findings; `
            + `differing without a fault of the page's: ${JSON.stringify(tally.kinds)}`);
process.exit(tally.findings ? 1 : 0);
