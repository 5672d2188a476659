#pragma once

#include "DelayLine.h"

#include <array>

namespace vell
{

// The ambience core Ascend and Bloom share: four delay lines, each read through a one-pole
// damping filter and fed back through a Householder reflection (its damped output minus half
// the sum of all four), plus an input of its own.
//
// Latency: the line lengths. prepare allocates; clear and the per-frame calls run on the audio
// thread without allocating.
struct HouseholderNetwork
{
    using Taps = std::array<float, 4>;

    std::array<DelayLine, 4> lines;
    Taps damping {};

    void prepare (double sampleRate, const double (&seconds)[4])
    {
        for (size_t n = 0; n < lines.size(); ++n)
            lines[n].resizeForSeconds (sampleRate, seconds[n]);
    }

    void clear() noexcept
    {
        for (auto& line : lines)
            line.clear();
        damping = {};
    }

    // This frame's four damped line outputs.
    Taps readDamped (float dampingCoefficient) noexcept
    {
        for (size_t n = 0; n < lines.size(); ++n)
            damping[n] += dampingCoefficient * (lines[n].read() - damping[n]);
        return damping;
    }

    // Writes each line's reflected tap times feedback, plus its input.
    void feedBack (const Taps& taps, float feedback, const Taps& inputs) noexcept
    {
        const float mean = (taps[0] + taps[1] + taps[2] + taps[3]) / 2.0f;
        for (size_t n = 0; n < lines.size(); ++n)
            lines[n].write ((taps[n] - mean) * feedback + inputs[n]);
    }
};

} // namespace vell
