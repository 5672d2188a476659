#pragma once

#include "TestBuffer.h"
#include "engine/AudioEngine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace vell::testing
{

// The values the processor hands the engine each block.
struct EngineSettings
{
    float mass = 0.0f;
    float lift = 0.0f;
    float tone = 0.0f;
    float driveDb = 0.0f;
    int mode = 0;
    bool focus = false;
};

template <typename Buffer>
void processBlock (AudioEngine& engine, Buffer& buffer, const EngineSettings& s)
{
    engine.process (buffer, s.mass, s.lift, s.tone, s.driveDb, s.mode, s.focus);
}

// Runs samples [start, start + length) through the engine in blocks of blockSize.
inline void processInBlocks (AudioEngine& engine, TestBuffer& buffer, int start, int length, int blockSize,
                             const EngineSettings& settings)
{
    for (int offset = 0; offset < length; offset += blockSize)
    {
        BlockView block (buffer, start + offset, std::min (blockSize, length - offset));
        processBlock (engine, block, settings);
    }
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
