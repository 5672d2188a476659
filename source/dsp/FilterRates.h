#pragma once

#include <algorithm>

namespace vell
{

// Rate-dependent values every filter of the engine and the Lift voices reads. Computed once
// in AudioEngine::prepare; the audio thread only reads them.
struct FilterRates
{
    float inverseSampleRate = 0.0f; // 1 / fs
    float radiansPerHz = 0.0f;      // 2 pi / fs
    float maxFilterHz = 0.0f;       // 0.2 fs: no filter corner goes above this

    static FilterRates forSampleRate (double sampleRate) noexcept
    {
        FilterRates rates;
        rates.maxFilterHz = (float) (0.2 * sampleRate);
        rates.radiansPerHz = 6.2831855f / (float) sampleRate;
        rates.inverseSampleRate = 1.0f / (float) sampleRate;
        return rates;
    }
};

// One-pole low-pass coefficient for a corner at hz: a rational approximation of 1 - e^-w that
// needs no transcendental call, so voices can move their corners every sample.
inline float onePoleCoefficient (float hz, const FilterRates& rates) noexcept
{
    const float w = std::min (rates.maxFilterHz, hz) * rates.radiansPerHz;
    return w / (1.0f + w / 2.0f + w * w / 12.0f);
}

} // namespace vell
