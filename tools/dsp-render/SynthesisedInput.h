#pragma once

#include <cstdint>

namespace vell::dsprender
{

// The harness's test signal, made from integers and the four basic float operations only, so
// every platform and compiler produces the same bits without reading a file: sections of
// noise bursts, tone bursts (a parabolic sine from an integer phase), clicks and silence,
// chosen by a fixed pseudo-random sequence. Channel 1 is its own signal, not a copy of
// channel 0. Call next() once per frame, in order.
class SynthesisedInput
{
public:
    SynthesisedInput (double sampleRate, std::uint32_t seed) noexcept;

    // The frame's two channel samples; a mono run uses the first.
    void next (float& channel0, float& channel1) noexcept;

private:
    enum class Kind { noise, tones, clicks, silence };

    std::uint32_t nextRandom() noexcept;
    float randomBipolar() noexcept; // [-1, 1)
    std::uint32_t phaseStepFor (std::uint32_t hz) const noexcept;
    void startSection() noexcept;
    float envelope() const noexcept;

    double sampleRate;
    std::uint32_t state;
    Kind kind = Kind::silence;
    std::int64_t sectionLength = 1, sectionPosition = 0;
    float level = 0.0f;
    std::uint32_t phase[2] {}, phaseStep[2] {}, overtonePhase[2] {}, overtoneStep[2] {};
    std::uint32_t clickSpacing = 1;
};

// A sine-shaped wave from the top bits of an integer phase: two parabolas, exact in float.
float parabolicSine (std::uint32_t phase) noexcept;

} // namespace vell::dsprender
