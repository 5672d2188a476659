#pragma once

namespace vell
{

// Two cascaded one-pole high-pass sections sharing one coefficient, so a voice can move the
// corner every frame. h1 falls at 6 dB per octave, h2 at 12 dB per octave; voices blend them.
// No latency, no allocation, audio thread.
struct SweepHighPass
{
    struct Output
    {
        float h1;
        float h2;
    };

    float s1 = 0.0f;
    float s2 = 0.0f;

    Output process (float v, float coefficient) noexcept
    {
        s1 += coefficient * (v - s1);
        const float h1 = v - s1;
        s2 += coefficient * (h1 - s2);
        return { h1, h1 - s2 };
    }

    void clear() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }
};

} // namespace vell
