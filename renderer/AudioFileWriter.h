#pragma once

#include "OutputFile.h"
#include "OutputFormat.h"
#include "Quantiser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <variant>
#include <vector>

namespace vell::render
{

// Writes the render into an OutputFile as WAV, AIFF or FLAC: float samples unchanged, integer
// ones through a Quantiser (rounded, dithered at 16 bits unless told not to, clipping counted).
class AudioFileWriter
{
public:
    struct Settings
    {
        Container container;
        SampleFormat format;
        bool dither;
        double sampleRate;
        int numChannels;
        int largestBlock;
    };

    static std::variant<std::unique_ptr<AudioFileWriter>, std::string> create (OutputFile& file, const Settings& settings);

    // Writes the block's first numFrames and leaves in it the values the file holds (the
    // integers read back as -1..1), so the meters measure what was written.
    bool write (juce::AudioBuffer<float>& block, int numFrames);

    // Completes the header. A failure shows in the OutputFile's commit().
    void finish();

    // Samples held at full scale because the integer format could not take them.
    std::int64_t clippedSamples() const noexcept;

private:
    AudioFileWriter (OutputFile& file, const Settings& settings, std::unique_ptr<juce::AudioFormatWriter> writer);

    bool giveFloatWavTheFullFormatChunk();

    OutputFile& file;
    const Settings settings;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<Quantiser> quantisers;               // one per channel; empty for float
    std::vector<std::vector<std::int32_t>> integers; // one per channel
    std::int64_t framesWritten = 0;
};

} // namespace vell::render
