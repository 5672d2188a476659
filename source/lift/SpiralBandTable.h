#pragma once

#include "../engine/FilterRates.h"

#include <array>

namespace vell
{

// Spiral's band-pass coefficients over five octaves (145 Hz to 4640 Hz) with a sin^2 window
// that fades a band in at the bottom and out at the top. Built in prepare; read-only after.
struct BandTableEntry
{
    float lowCoefficient = 0.0f;  // one-pole at 0.55 f
    float highCoefficient = 0.0f; // one-pole at 1.85 f
    float weight = 0.0f;
};

inline constexpr int bandTableSteps = 256;

using SpiralBandTable = std::array<BandTableEntry, bandTableSteps + 1>;

void buildSpiralBandTable (SpiralBandTable& table, const FilterRates& rates) noexcept;

} // namespace vell
