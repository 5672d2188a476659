#pragma once

#include "dsp/FilterRates.h"
#include "dsp/FloatPair.h"
#include "dsp/Lerp.h"

#include <array>
#include <bit>
#include <cmath>

namespace vell
{

// Spiral's band-pass coefficients over five octaves (145 Hz to 4640 Hz) with a sin^2 window
// that fades a band in at the bottom and out at the top. Built in prepare; read-only after.
struct alignas (16) BandTableEntry
{
    float lowCoefficient = 0.0f;  // one-pole at 0.55 f
    float highCoefficient = 0.0f; // one-pole at 1.85 f
    float weight = 0.0f;
    float unused = 0.0f;          // pads an entry to one SIMD register
};

inline constexpr int bandTableSteps = 256;

using SpiralBandTable = std::array<BandTableEntry, bandTableSteps + 1>;

void buildSpiralBandTable (SpiralBandTable& table, const FilterRates& rates) noexcept;

// Every field of two neighbouring entries blended with the same t (Lerp.h). Any thread.
inline BandTableEntry interpolate (const BandTableEntry& below, const BandTableEntry& above, float t) noexcept
{
    // An entry fills one register and FloatPair works on all four lanes alike, so the three
    // fields (and the zero padding) blend in one branch-free pass.
    static_assert (sizeof (BandTableEntry) == sizeof (simde__m128));
    const FloatPair blended = lerp (FloatPair (std::bit_cast<simde__m128> (below)), FloatPair (std::bit_cast<simde__m128> (above)), t);
    return std::bit_cast<BandTableEntry> (blended.lanes());
}

} // namespace vell
