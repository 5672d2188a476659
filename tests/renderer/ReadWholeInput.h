#pragma once

#include "renderer/InputFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace vell::testing
{

struct ReadSamples
{
    int channels = 0;
    double sampleRate = 0.0;
    std::vector<float> interleaved;

    bool operator== (const ReadSamples& other) const
    {
        // Bit for bit: -0.0 is not 0.0 here.
        return channels == other.channels && sampleRate == other.sampleRate && interleaved.size() == other.interleaved.size()
               && std::equal (interleaved.begin(), interleaved.end(), other.interleaved.begin(),
                              [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; });
    }
};

// Opens a source and reads it to its end as a render does (blocks front to back, a stream's
// shortfall noticed as it ends): the samples it gives, or the one-line refusal. A fuzzer stops
// at `frameLimit`, where an input that decodes to more than it holds would take too long.
inline std::variant<ReadSamples, std::string> readWholeInput (std::variant<render::InputFile, std::string> opened,
                                                              const std::string& path, bool allowTruncated = false,
                                                              std::int64_t frameLimit = std::numeric_limits<std::int64_t>::max())
{
    if (auto* refusal = std::get_if<std::string> (&opened))
        return *refusal;
    auto& input = std::get<render::InputFile> (opened);
    auto& reader = *input.reader;

    ReadSamples read { (int) reader.numChannels, reader.sampleRate, {} };
    constexpr int blockFrames = 1000;
    juce::AudioBuffer<float> block (read.channels, blockFrames);
    auto frames = input.frames;
    for (std::int64_t position = 0; position < frames && position < frameLimit; position += blockFrames)
    {
        auto length = (int) std::min<std::int64_t> (blockFrames, frames - position);
        block.clear();
        if (! reader.read (&block, 0, length, position, true, true))
            return std::string ("the reader failed mid-way");
        if (auto refusal = input.damageRefusal (path, allowTruncated))
            return *refusal;
        if (const auto held = input.framesHeldIfEnded (position); held && *held < frames)
        {
            if (! input.lengthUnknown && ! allowTruncated)
                return render::cutShortMessage (path, input.promisedFrames, *held, read.sampleRate);
            frames = *held;
            length = (int) (*held - position);
        }
        for (int frame = 0; frame < length; ++frame)
            for (int channel = 0; channel < read.channels; ++channel)
                read.interleaved.push_back (block.getSample (channel, frame));
    }
    return read;
}

} // namespace vell::testing
