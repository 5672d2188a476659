#pragma once

#include "TestBuffer.h"
#include "engine/AudioEngine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace vell::testing
{

template <typename Buffer> // TestBuffer or BlockView
EngineMeters processBlock (AudioEngine& engine, Buffer& buffer, const EngineSettings& settings)
{
    return engine.process (settings, buffer.channelPointers(), buffer.getNumChannels(), buffer.getNumSamples());
}

// Runs samples [start, start + length) through the engine in blocks of blockSize; returns what
// the last block left for the meters.
inline EngineMeters processInBlocks (AudioEngine& engine, TestBuffer& buffer, int start, int length, int blockSize,
                                     const EngineSettings& settings)
{
    EngineMeters meters;
    for (int offset = 0; offset < length; offset += blockSize)
    {
        BlockView block (buffer, start + offset, std::min (blockSize, length - offset));
        meters = processBlock (engine, block, settings);
    }
    return meters;
}

inline void fillSine (TestBuffer& buffer, double hz, double sampleRate, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.channel (ch)[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * i / sampleRate);
}

// Deterministic white noise in -amplitude..amplitude, different per channel.
inline void fillNoise (TestBuffer& buffer, float amplitude, std::uint32_t seed = 0x1234567u)
{
    std::uint32_t state = seed;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (auto& sample : buffer.channel (ch))
        {
            state = state * 1664525u + 1013904223u;
            sample = amplitude * ((float) (state >> 8) / 8388608.0f - 1.0f);
        }
}

// Amplitude of the component at hz (a single-bin DFT) over [start, end).
inline double amplitudeAt (const std::vector<float>& x, double hz, double sampleRate, int start, int end)
{
    double re = 0.0, im = 0.0;
    for (int i = start; i < end; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * hz * i / sampleRate;
        re += x[(size_t) i] * std::cos (phase);
        im += x[(size_t) i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / (end - start);
}

inline bool sameBits (float a, float b)
{
    std::uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

} // namespace vell::testing
