/*
 * Converts raw meter values for display. Levels go through levelToMeterDb and gain reductions
 * through shownGainReductionDb, so a number and its bar treat limits and non-finite input alike.
 */
#include "MeterText.h"

#include <algorithm>
#include <cmath>

namespace vell
{

float levelToMeterDb (float linearLevel) noexcept
{
    // Zero and negative levels have no finite logarithm, so they are caught first. A level of 0.5
    // comes out near -6.0 dB.
    if (! std::isfinite (linearLevel) || linearLevel <= 0.0f)
        return meterFloorDb;

    return std::max (20.0f * std::log10 (linearLevel), meterFloorDb);
}

juce::String levelNumberText (float linearLevel)
{
    const auto db = levelToMeterDb (linearLevel);

    // Levels quieter than the floor were raised to exactly the floor, so they match here too.
    if (db <= meterFloorDb)
        return juce::String (juce::CharPointer_UTF8 (design::meterScale.silence));

    return juce::String (db, 1);
}

juce::String levelMeterText (float linearLevel)
{
    return levelNumberText (linearLevel) + design::meterScale.levelUnit;
}

bool isAtOrAboveFullScale (float linearLevel) noexcept
{
    return levelToMeterDb (linearLevel) >= 0.0f;
}

float levelProportion (float linearLevel) noexcept
{
    // With a floor of -60, say, -30 dB gives 30 / 60 = 0.5. Levels above 0 dBFS give more than 1,
    // which litSegmentCount limits to a full bar.
    return (levelToMeterDb (linearLevel) - meterFloorDb) / -meterFloorDb;
}

float shownGainReductionDb (float gainReductionDb) noexcept
{
    if (! std::isfinite (gainReductionDb) || gainReductionDb < gainReductionShownFromDb)
        return 0.0f;

    return gainReductionDb;
}

juce::String gainReductionText (float gainReductionDb)
{
    return juce::String (shownGainReductionDb (gainReductionDb), 1) + design::meterScale.reductionUnit;
}

float gainReductionProportion (float gainReductionDb) noexcept
{
    return shownGainReductionDb (gainReductionDb) / fullBarGainReductionDb;
}

juce::String frequencyText (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz * 0.001f, 2) + design::meterScale.kilohertzUnit;

    return juce::String ((int) std::lround (hz)) + design::meterScale.hertzUnit;
}

juce::String highPassText (float hz)
{
    // frequencyText rounds without checking its input, so non-finite values have to be stopped
    // here.
    if (std::isfinite (hz) && hz > 0.0f)
        return design::meterScale.highPassPrefix + frequencyText (hz);

    return design::meterScale.noHighPass;
}

int litSegmentCount (float proportion) noexcept
{
    // Tested before the clamp, because a NaN would pass through it and has no meaningful rounding
    // to an integer.
    if (! std::isfinite (proportion))
        return 0;

    const auto segments = std::clamp (proportion * (float) segmentsPerBar, 0.0f, (float) segmentsPerBar);
    return (int) std::lround (segments);
}

} // namespace vell
