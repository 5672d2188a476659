#include "MeterText.h"

#include <algorithm>
#include <cmath>

namespace vell
{

float levelToMeterDb (float linearLevel) noexcept
{
    if (! std::isfinite (linearLevel) || linearLevel <= 0.0f)
        return meterFloorDb;

    return std::max (20.0f * std::log10 (linearLevel), meterFloorDb);
}

juce::String levelNumberText (float linearLevel)
{
    const auto db = levelToMeterDb (linearLevel);

    if (db <= meterFloorDb)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e")); // U+2212 U+221E

    return juce::String (db, 1);
}

juce::String levelMeterText (float linearLevel)
{
    return levelNumberText (linearLevel) + " dBFS";
}

bool isAtOrAboveFullScale (float linearLevel) noexcept
{
    return levelToMeterDb (linearLevel) >= 0.0f;
}

float levelProportion (float linearLevel) noexcept
{
    return (levelToMeterDb (linearLevel) + 60.0f) / 60.0f;
}

float shownGainReductionDb (float gainReductionDb) noexcept
{
    if (! std::isfinite (gainReductionDb) || gainReductionDb < gainReductionShownFromDb)
        return 0.0f;

    return gainReductionDb;
}

juce::String gainReductionText (float gainReductionDb)
{
    return juce::String (shownGainReductionDb (gainReductionDb), 1) + " dB";
}

float gainReductionProportion (float gainReductionDb) noexcept
{
    return shownGainReductionDb (gainReductionDb) / fullBarGainReductionDb;
}

juce::String frequencyText (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz * 0.001f, 2) + " kHz";

    return juce::String ((int) std::lround (hz)) + " Hz";
}

juce::String highPassText (float hz)
{
    if (std::isfinite (hz) && hz > 0.0f)
        return "HP " + frequencyText (hz);

    return "Full range";
}

int litSegmentCount (float proportion) noexcept
{
    if (! std::isfinite (proportion))
        return 0;

    const auto segments = std::clamp (proportion * (float) segmentsPerBar, 0.0f, (float) segmentsPerBar);
    return (int) std::lround (segments);
}

} // namespace vell
