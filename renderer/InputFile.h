#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace vell::render
{

struct InputFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::int64_t frames = 0;         // what will be rendered
    std::int64_t promisedFrames = 0; // what the header says; more than `frames` when cut short
};

// Opens IN for reading, or names what is wrong with it: missing, a directory, unreadable, a
// format the framework cannot read, more than two channels, or data cut short (unless
// allowTruncated, which renders what is there).
std::variant<InputFile, std::string> openInputFile (const std::string& path, bool allowTruncated);

} // namespace vell::render
