/*
 * Tests the functions that turn meter readings into text, a proportion and a number of lit
 * segments out of 36. Tables of cases cover the level, gain reduction and high-pass readouts, with
 * rounding edges, values beyond the scale, negatives, NaN and infinities. The level and gain
 * tables chain the proportion into the segment count, as a meter needs it, and a last test feeds
 * that count directly with extreme proportions.
 */
#include <gtest/gtest.h>

#include "editor/MeterText.h"

#include <cmath>
#include <limits>

using namespace vell;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

// Built through CharPointer_UTF8 because juce::String expects plain ASCII from a bare char
// pointer.
const juce::String minusInfinity = juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e");

// Uses 20 per decade, as for amplitudes: -20 dB gives 0.1, and a level of 0.5 is about -6.02 dB.
float dbToLevel (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace

TEST (MeterText, LevelReadout)
{
    struct Case { float level; juce::String text; bool fullScaleColour; int litSegments; };
    const Case cases[] = {
        { 0.0f, minusInfinity + " dBFS", false, 0 },
        { -0.5f, minusInfinity + " dBFS", false, 0 },            // a negative peak is not a level
        { dbToLevel (-80.0f), minusInfinity + " dBFS", false, 0 }, // below the floor
        { 1.0f, "0.0 dBFS", true, 36 },
        { dbToLevel (-0.1f), "-0.1 dBFS", false, 36 },
        { 0.5f, "-6.0 dBFS", false, 32 },                        // (60 - 6.02) / 60 * 36 = 32.4
        { dbToLevel (-30.0f), "-30.0 dBFS", false, 18 },
        { 2.0f, "6.0 dBFS", true, 36 },
        { notANumber, minusInfinity + " dBFS", false, 0 },              // garbage reads as silence
        { inf, minusInfinity + " dBFS", false, 0 },
        { -inf, minusInfinity + " dBFS", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.level).toStdString());
        EXPECT_EQ (levelMeterText (c.level), c.text);
        // Independent of the segment count: -0.1 dBFS gives 59.9 / 60 * 36 = 35.94, which lights
        // all 36 segments, yet it is still below full scale.
        EXPECT_EQ (isAtOrAboveFullScale (c.level), c.fullScaleColour);
        EXPECT_EQ (litSegmentCount (levelProportion (c.level)), c.litSegments);
    }
}

TEST (MeterText, MinusInfinityIsTheMathematicalSigns)
{
    const auto text = levelNumberText (0.0f);
    ASSERT_EQ (text.length(), 2);
    EXPECT_EQ (text[0], (juce::juce_wchar) 0x2212);
    EXPECT_EQ (text[1], (juce::juce_wchar) 0x221e);
}

TEST (MeterText, GainReductionReadout)
{
    struct Case { float db; juce::String text; int litSegments; };
    const Case cases[] = {
        { 0.0f, "0.0 dB", 0 },
        { 0.04f, "0.0 dB", 0 },  // under 0.05 dB reads as none
        { 0.05f, "0.1 dB", 0 },
        { 1.26f, "1.3 dB", 4 },  // 3.78 segments
        { 6.0f, "6.0 dB", 18 },
        { 12.0f, "12.0 dB", 36 },
        { 30.0f, "30.0 dB", 36 },
        { -3.0f, "0.0 dB", 0 },
        { notANumber, "0.0 dB", 0 },
        { inf, "0.0 dB", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.db).toStdString());
        EXPECT_EQ (gainReductionText (c.db), c.text);
        // The bar spans 12 dB, so 6 dB lights 6 / 12 * 36 = 18 segments. At 30 dB the bar stops at
        // 36 while the text goes on counting, and at 0.05 dB the text already reads 0.1 while 0.15
        // segments round to none.
        EXPECT_EQ (litSegmentCount (gainReductionProportion (c.db)), c.litSegments);
    }
}

TEST (MeterText, HighPassReadout)
{
    struct Case { float hz; juce::String text; };
    const Case cases[] = {
        { 0.0f, "Full range" },
        { -20.0f, "Full range" },
        { notANumber, "Full range" },
        { inf, "Full range" },
        { 20.0f, "HP 20 Hz" },
        { 480.4f, "HP 480 Hz" },
        { 999.6f, "HP 1000 Hz" },
        { 1000.0f, "HP 1.00 kHz" },
        { 1250.0f, "HP 1.25 kHz" },
        { 18500.0f, "HP 18.50 kHz" },
    };

    // The unit is picked before rounding: 999.6 is under 1000 and stays in Hz, although it then
    // reads as 1000.
    for (const auto& c : cases)
        EXPECT_EQ (highPassText (c.hz), c.text) << c.hz;
}

TEST (MeterText, SegmentCountRoundsAndClamps)
{
    EXPECT_EQ (litSegmentCount (0.0f), 0);
    // Just under half a segment: (0.01389 - 0.001) * 36 is about 0.46, which rounds down to 0.
    EXPECT_EQ (litSegmentCount (0.5f / 36.0f - 0.001f), 0);
    EXPECT_EQ (litSegmentCount (1.6f / 36.0f), 2);
    EXPECT_EQ (litSegmentCount (1.0f), 36);
    EXPECT_EQ (litSegmentCount (7.0f), 36);
    EXPECT_EQ (litSegmentCount (-1.0f), 0);
    // Far outside the range of int, so the clamp must come before the conversion, which is
    // undefined in C++ for such a value. The same goes for NaN below.
    EXPECT_EQ (litSegmentCount (1.0e30f), 36);
    EXPECT_EQ (litSegmentCount (notANumber), 0);
}
