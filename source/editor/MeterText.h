#pragma once

#include "WindowDesign.h"

#include <juce_core/juce_core.h>

namespace vell
{

// How the window turns the processor's meter values into numbers, texts and bar lengths. Pure
// functions, message thread. A value that is not finite is shown as silence (0, no high-pass,
// or minus infinity), never as text like "nan".

inline constexpr float meterFloorDb = design::meterScale.floorDb;
inline constexpr float fullBarGainReductionDb = design::meterScale.fullBarGainReductionDb;
inline constexpr float gainReductionShownFromDb = design::meterScale.gainReductionShownFromDb;
inline constexpr int segmentsPerBar = design::segmentBar.segments;

// 20 log10 (level), limited below at the floor; silence and non-finite levels read as the floor.
float levelToMeterDb (float linearLevel) noexcept;

// "−∞" (minus sign, infinity) at the floor, otherwise the decibels with one decimal.
juce::String levelNumberText (float linearLevel);

// The footer readout: the number followed by " dBFS".
juce::String levelMeterText (float linearLevel);

// Levels at or above full scale are drawn in the warning colour.
bool isAtOrAboveFullScale (float linearLevel) noexcept;

// The bar proportion 0..1 for a level: the floor is empty, 0 dBFS and above is full.
float levelProportion (float linearLevel) noexcept;

// Reduction below 0.05 dB reads as none, so the readout settles on 0.0 instead of flickering.
float shownGainReductionDb (float gainReductionDb) noexcept;
juce::String gainReductionText (float gainReductionDb);
float gainReductionProportion (float gainReductionDb) noexcept;

// "1.25 kHz" from 1000 Hz up, "480 Hz" below.
juce::String frequencyText (float hz);

// "HP " and the frequency while the high-pass is engaged, "Full range" otherwise.
juce::String highPassText (float hz);

// Segments lit for a proportion, 0..segmentsPerBar.
int litSegmentCount (float proportion) noexcept;

} // namespace vell
