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

} // namespace vell
