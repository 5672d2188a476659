#pragma once

#include "dsp/AlwaysInline.h"

namespace vell
{

// Two cascaded one-pole high-pass sections sharing one coefficient, so a voice can move the
// corner every frame. h1 falls at 6 dB per octave, h2 at 12 dB per octave; voices blend them.
// No latency, no allocation, audio thread.
struct SweepHighPass
{
    template <typename Sample>
    struct Outputs
    {
        Sample h1;
        Sample h2;
    };

    using Output = Outputs<float>;

    float s1 = 0.0f;
    float s2 = 0.0f;

    // The two sections on states the caller holds: a float, or both channels' states side by
    // side in a FloatPair for a run of frames.
    template <typename Sample>
    static VELL_ALWAYS_INLINE Outputs<Sample> step (Sample& state1, Sample& state2, Sample v, float coefficient) noexcept
    {
        state1 += coefficient * (v - state1);
        const Sample h1 = v - state1;
        state2 += coefficient * (h1 - state2);
        return { h1, h1 - state2 };
    }

    Output process (float v, float coefficient) noexcept { return step (s1, s2, v, coefficient); }

    void clear() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }
};

} // namespace vell
