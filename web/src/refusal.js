// Why the page will not play a file, in words for the person who chose it: what the file is,
// why the page cannot play it, and what to do. Every reader throws only RefusedFile, so
// whatever bytes are chosen the page says something a listener can act on.

// `message(quotedName)` is the sentence for that file.
export class RefusedFile extends Error {
    constructor(message) {
        super(message("the file"));
        this.refusal = message;
    }
}

// The name as the page quotes a file in its status line.
export const quotedName = (name) => `'${name}'`;

const seconds = (frames, sampleRate) => `${(frames / sampleRate).toFixed(3)} s`;
const again = 'copy or export it again';
const incomplete = `the file is incomplete, so ${again}`;

export const refuse = {
    notAudio: (what) => new RefusedFile((q) => `${q} is ${what}, not a sound file the page can play; choose a WAV, AIFF or FLAC file`),
    ogg: () => new RefusedFile((q) => `cannot read ${q}: the page cannot decode Ogg Vorbis exactly as tavorn-render does; `
                                      + 'convert it to FLAC or WAV, or render it with tavorn-render'),
    channels: (count) => new RefusedFile((q) => `${q} has ${count} channels; the page plays mono and stereo files only, `
                                                + 'so mix it down to stereo first'),
    // A sample coding the page does not decode: `what` names it ("64-bit float samples").
    coding: (container, what) => new RefusedFile((q) => `${q} is ${container} of ${what}, which the page cannot play; `
                                                        + 'convert it to 16-, 24- or 32-bit WAV or FLAC first'),
    damaged: (container, what) => new RefusedFile((q) => `${q} is a damaged ${container}: ${what}; ${again}`),
    // The sample data ends before the header says it does.
    cutShort: (promised, present, sampleRate) => new RefusedFile((q) => `${q} is cut short: its header promises `
        + `${seconds(promised, sampleRate)} of audio but it holds ${seconds(present, sampleRate)} (${present} frames); ${incomplete}`),
    // A part of the file other than the samples runs past its end.
    endsInside: (part) => new RefusedFile((q) => `${q} is cut short: it ends inside its ${part}; ${incomplete}`),
};
