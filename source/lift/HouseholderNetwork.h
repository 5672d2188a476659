#pragma once

#include "DelayLine.h"
#include "dsp/AlwaysInline.h"
#include "dsp/FloatPair.h"

#include <array>

namespace vell
{

// The ambience core Ascend and Bloom share: four delay lines, each read through a one-pole
// damping filter and fed back through a Householder reflection (its damped output minus half
// the sum of all four), plus an input of its own.
//
// The four lines travel as the four lanes of one register through the per-frame calls, each lane
// doing what the line did alone, so the results are those of four scalar passes bit for bit.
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

    // The four damping states in one register (lane n for line n), for a run of frames: taken
    // before the run, the frames below work on it, put back after.
    FloatPair dampingLanes() const noexcept { return FloatPair (simde_mm_loadu_ps (damping.data())); }
    void keepDamping (FloatPair lanes) noexcept { simde_mm_storeu_ps (damping.data(), lanes.lanes()); }

    // This frame's four damped line outputs, lane n from line n.
    VELL_ALWAYS_INLINE FloatPair readDamped (FloatPair& dampingState, float dampingCoefficient) const noexcept
    {
        const FloatPair taps (simde_mm_setr_ps (lines[0].read(), lines[1].read(), lines[2].read(), lines[3].read()));
        dampingState += dampingCoefficient * (taps - dampingState);
        return dampingState;
    }

    // Writes each line's reflected tap times feedback, plus its input (lane n for line n).
    VELL_ALWAYS_INLINE void feedBack (FloatPair taps, float feedback, FloatPair inputs) noexcept
    {
        Taps tap;
        simde_mm_storeu_ps (tap.data(), taps.lanes());
        const float mean = (tap[0] + tap[1] + tap[2] + tap[3]) / 2.0f;

        Taps written;
        simde_mm_storeu_ps (written.data(), ((taps - mean) * feedback + inputs).lanes());
        for (size_t n = 0; n < lines.size(); ++n)
            lines[n].write (written[n]);
    }
};

} // namespace vell
