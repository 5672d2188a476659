#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace vell::bench
{

// What the engine's benchmarks and the peer benchmark play: one second at 48 kHz of uniform
// noise at half scale per channel (a seed each), and how they report a cost.
inline constexpr int materialLength = 48000;

inline std::vector<float> makeNoise (std::uint32_t seed)
{
    std::vector<float> noise (materialLength);
    for (auto& x : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        x = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return noise;
}

// Frames counted in units of 1e-9, as a rate, inverted: nanoseconds per frame (the library
// prints it with an "s" after it).
inline benchmark::Counter nanosecondsPerFrame (std::int64_t frames)
{
    return benchmark::Counter ((double) frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace vell::bench
