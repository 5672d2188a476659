#pragma once

#include "ByteSource.h"
#include "SampleReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace vell::render
{

// The highest rate the renderer takes, the top of what audio interfaces and browsers run at.
inline constexpr double highestSampleRate = 768000.0;

struct InputFile
{
    std::unique_ptr<ByteSource> source; // outlives the reader that reads it
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::int64_t frames = 0;         // what will be rendered
    std::int64_t promisedFrames = 0; // what the header says; more than `frames` when cut short

    // The reader that takes its frames from `source` as the render goes (all but Ogg Vorbis,
    // which is read whole first).
    SampleReader* sampleReader = nullptr;
    bool lengthUnknown = false; // the header left the length open, as a writer into a pipe does

    // Once the data has run out short of `frames`: the frames it held. (The read that found it
    // started at `firstFrame`; frames after the end come back silent.)
    std::optional<std::int64_t> framesHeldIfEnded (std::int64_t firstFrame) const;

    // Once the reader has found the data damaged, or cut off inside a frame where no header
    // promised a length: the one-line refusal, unless allowTruncated takes the cut-off kind.
    std::optional<std::string> damageRefusal (const std::string& path, bool allowTruncated) const;
};

// Opens IN for reading, or names what is wrong with it in one line: missing, a directory,
// unreadable, a format the renderer cannot read, more than two channels, or data cut short
// (unless allowTruncated, which renders what is there). "-" reads standard input. A file and a
// stream of the same bytes go through the same readers and give the same samples or refusal; a
// stream's shortfall shows only as it ends, while the render reads it.
std::variant<InputFile, std::string> openInputFile (const std::string& path, bool allowTruncated);

// The same over any byte source; `path` names it in messages.
std::variant<InputFile, std::string> openInputSource (std::unique_ptr<ByteSource> source, const std::string& path,
                                                      bool allowTruncated);

// "'in.wav' is cut short: its header promises 1.000 s of audio but it holds ...".
std::string cutShortMessage (const std::string& path, std::int64_t promisedFrames, std::int64_t present, double sampleRate);

} // namespace vell::render
