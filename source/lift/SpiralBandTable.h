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

// One step of the table, from entry n to entry n + 1, with what blending across it needs of the
// two entries alone worked out once (lerpFromEndpoints in Lerp.h): the voice reads three steps
// every frame, and these would otherwise be worked out again each time. Each field holds the
// four fields of an entry, lane for lane.
struct SpiralBandStep
{
    simde__m128 below;
    simde__m128 above;
    simde__m128 rise;          // above - below
    simde__m128 straddlesZero; // lane masks
    simde__m128 rising;
};

using SpiralBandSteps = std::array<SpiralBandStep, bandTableSteps>;

void buildSpiralBandSteps (SpiralBandSteps& steps, const SpiralBandTable& table) noexcept;

// Every field of the step's two entries blended with the same t: lerp (below, above, t), field
// by field, bit for bit. Any thread.
VELL_ALWAYS_INLINE BandTableEntry interpolate (const SpiralBandStep& step, float t) noexcept
{
    const FloatPair blended = lerpFromEndpoints (FloatPair (step.below), FloatPair (step.above), FloatPair (step.rise),
                                                 PairMask (step.straddlesZero), PairMask (step.rising), t);
    return std::bit_cast<BandTableEntry> (blended.lanes());
}

} // namespace vell
