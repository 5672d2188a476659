#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <optional>

namespace vell::render
{

// A reader that takes its frames front to back from a byte source, reading as the render asks
// (never going back), and hands samples over as the framework's readers do, so the float
// conversion is the framework's own: integers left-justified in 32 bits, scaled by 2^-31, float
// copied bit for bit. Frames asked for past the end come back silent.
class SampleReader : public juce::AudioFormatReader
{
public:
    using juce::AudioFormatReader::AudioFormatReader;

    // Once the data has run out before the frames the header promised (or before the end of a
    // stream of unknown length): the whole frames it held.
    std::optional<std::int64_t> framesHeld() const noexcept { return held; }

protected:
    void noteEnd (std::int64_t frames) noexcept
    {
        if (! held)
            held = frames;
    }

private:
    std::optional<std::int64_t> held;
};

} // namespace vell::render
