/*
 * Computes band-pass coefficients and fade weights at evenly spaced pitches, then turns each
 * neighbouring pair of entries into a step that interpolate can blend across. Steps hold copies,
 * so build the table first and rebuild the steps whenever it changes.
 */
#include "SpiralBandTable.h"
#include "dsp/CorrectlyRounded.h"

#include <cmath>

namespace vell
{

void buildSpiralBandTable (SpiralBandTable& table, const FilterRates& rates) noexcept
{
    constexpr float lowestBandHz = 145.0f;
    constexpr float octaves = 5.0f;
    constexpr float pi = 3.1415927f;

    for (int k = 0; k <= bandTableSteps; ++k)
    {
        // Equal steps in k are equal pitch intervals: k = 128 gives 2.5 octaves, about 820 Hz,
        // where the window peaks at 1.
        const float hz = correctlyRoundedExp2 ((float) k * (1.0f / (float) bandTableSteps) * octaves) * lowestBandHz;
        const float window = correctlyRoundedSin (pi * (float) k / (float) bandTableSteps);

        auto& entry = table[(size_t) k];
        entry.lowCoefficient = onePoleCoefficient (0.55f * hz, rates);
        entry.highCoefficient = onePoleCoefficient (1.85f * hz, rates);
        entry.weight = window * window;
    }

    // sin(pi) is not exactly 0 in float; the top band must vanish completely before it wraps.
    table[bandTableSteps].weight = 0.0f;
}

void buildSpiralBandSteps (SpiralBandSteps& steps, const SpiralBandTable& table) noexcept
{
    // Entries are reinterpreted whole as one register, so a new field must take the padding's
    // place.
    static_assert (sizeof (BandTableEntry) == sizeof (simde__m128));

    // The last step, n = 255, reads entry 256, the table's extra end point.
    for (int n = 0; n < bandTableSteps; ++n)
    {
        const FloatPair below (std::bit_cast<simde__m128> (table[(size_t) n]));
        const FloatPair above (std::bit_cast<simde__m128> (table[(size_t) n + 1]));

        auto& step = steps[(size_t) n];
        step.below = below.lanes();
        step.above = above.lanes();
        step.rise = (above - below).lanes();
        step.straddlesZero = endpointsStraddleZero (below, above).m;
        step.rising = (above > below).m;
    }
}

} // namespace vell
