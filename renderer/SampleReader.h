#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <optional>
#include <string>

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

    // What stops the read where the data proves damaged (the render is refused rather than
    // played with a gap): why, in words that follow "cannot read 'x': ". `cutOff` marks data
    // that merely stops part-way, which --allow-truncated renders up to the last whole frame.
    struct Damage
    {
        std::string why;
        bool cutOff = false;
    };
    const std::optional<Damage>& damage() const noexcept { return found; }

protected:
    void noteEnd (std::int64_t frames) noexcept
    {
        if (! held)
            held = frames;
    }

    void noteDamage (std::string why, bool cutOff = false)
    {
        if (! found)
            found = Damage { std::move (why), cutOff };
    }

private:
    std::optional<std::int64_t> held;
    std::optional<Damage> found;
};

} // namespace vell::render
