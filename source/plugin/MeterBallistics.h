#pragma once

#include "engine/EngineSettings.h"

#include "dsp/FiniteValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vell
{

// Largest magnitude over the finite samples only: one infinite sample would otherwise pin a
// peak meter at infinity for good, since decaying infinity stays infinite. The magnitudes are
// compared as bit patterns, which order like the values for non-negative floats: a float
// comparison with a NaN would raise invalid-operation, a trap in a host that unmasks it.
inline float finitePeak (const float* const* channels, int numChannels, int numFrames) noexcept
{
    // A magnitude's bits fit a signed 32-bit integer, whose max SSE2 can take four at a time
    // (an unsigned one it cannot), and a selected 0 in place of a branch lets it do so.
    constexpr std::uint32_t magnitudeBits = 0x7fffffffu;
    constexpr std::int32_t infinityBits = 0x7f800000;
    std::int32_t peak = 0;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
        {
            const auto magnitude = (std::int32_t) (std::bit_cast<std::uint32_t> (channels[ch][i]) & magnitudeBits);
            peak = std::max (peak, magnitude < infinityBits ? magnitude : 0);
        }
    return std::bit_cast<float> ((std::uint32_t) peak);
}

// What every plug-in format shows on its meters, with the same fall per second whatever the
// rate and block size. Runs on the audio thread; nothing here allocates.
struct MeterReadings
{
    float inputPeak = 0.0f;       // linear, 1 = full scale
    float outputPeak = 0.0f;      // linear
    float gainReductionDb = 0.0f; // dB, >= 0
    float liftHighPassHz = 0.0f;  // Hz, 0 = no high-pass
    float ambienceLevel = 0.0f;   // linear
};

class MeterBallistics
{
public:
    void prepare (double sampleRate) noexcept { samplePeriod = 1.0 / sampleRate; }
    void clear() noexcept { readings = {}; }

    const MeterReadings& update (float inPeak, float outPeak, int numSamples, const EngineMeters& engineMeters) noexcept
    {
        const float k = releaseFactor (numSamples, peakRelease);
        readings.inputPeak = std::max (readings.inputPeak * k, inPeak);
        readings.outputPeak = std::max (readings.outputPeak * k, outPeak);

        const float k2 = releaseFactor (numSamples, effectRelease);
        readings.gainReductionDb = std::max (readings.gainReductionDb * k2, engineMeters.gainReductionDb);
        readings.liftHighPassHz = engineMeters.liftHighPassHz;
        readings.ambienceLevel = std::max (readings.ambienceLevel * k2, engineMeters.ambienceLevel);
        return readings;
    }

    const MeterReadings& current() const noexcept { return readings; }

private:
    float releaseFactor (int numSamples, double ratePerSecond) const noexcept
    {
        return (float) std::exp (numSamples * -ratePerSecond * samplePeriod);
    }

    static constexpr double peakRelease = 8.0;    // 125 ms time constant
    static constexpr double effectRelease = 11.0; // about 91 ms

    double samplePeriod = 1.0 / 44100.0;
    MeterReadings readings;
};

} // namespace vell
