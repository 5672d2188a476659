#pragma once

#include <cmath>

namespace vell
{

// The rate every rate-dependent value is computed for. A host never sends a rate that is not a
// positive number; falling back to a common one if it does keeps every coefficient and meter
// ballistic finite instead of turning the whole instance into NaN.
inline constexpr double fallbackSampleRate = 44100.0;

inline double usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
}

} // namespace vell
