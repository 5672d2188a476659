#pragma once

// Audio a host may hand over on a bad day, from silence to NaN, for tests that must survive any
// of it. Filled outside the code under test, so nothing here runs with traps on.

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <limits>

namespace vell::testing
{

enum class HostileAudio
{
    silence,
    noise,
    fullScaleSquare, // the clipper's rails, and its too-close branch on every flat top
    huge,            // finite, far beyond anything the stages are shaped for
    extremes,        // +-FLT_MAX and the smallest denormals
    nonFinite        // NaN and infinities among ordinary samples
};

inline constexpr HostileAudio allHostileAudio[] = { HostileAudio::silence, HostileAudio::noise,
                                                    HostileAudio::fullScaleSquare, HostileAudio::huge,
                                                    HostileAudio::extremes, HostileAudio::nonFinite };

inline const char* nameOf (HostileAudio audio)
{
    constexpr const char* names[] = { "silence", "noise", "full-scale square", "huge", "extremes", "non-finite" };
    return names[(int) audio];
}

inline void fillHostile (float* const* channels, int numChannels, int numFrames, HostileAudio audio, double sampleRate)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float extremes[] = { FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MIN * 0.5f, 0.0f };
    constexpr float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf };
    const int halfPeriod = std::max (1, (int) (sampleRate / 440.0));
    std::uint32_t state = 0x1234567u;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
        {
            state = state * 1664525u + 1013904223u;
            const float noise = 0.7f * ((float) (state >> 8) / 8388608.0f - 1.0f);
            const float sign = (i / halfPeriod) % 2 == 0 ? 1.0f : -1.0f;
            float& x = channels[ch][i];

            switch (audio)
            {
                case HostileAudio::silence: x = 0.0f; break;
                case HostileAudio::noise: x = noise; break;
                case HostileAudio::fullScaleSquare: x = sign; break;
                case HostileAudio::huge: x = sign * (i % 7 == 0 ? 1.0e30f : 3.0e19f); break;
                case HostileAudio::extremes: x = extremes[(i / 3 + ch) % 6]; break;
                case HostileAudio::nonFinite: x = i % 5 == 0 ? nonFinite[(i / 5) % 3] : noise; break;
            }
        }
}

} // namespace vell::testing
