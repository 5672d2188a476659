/*
 * Checks what AudioEngine::prepare works out from the sample rate and channel count, reading the
 * results through AudioEngineInspector instead of rendering audio. Ramp lengths must match
 * exactly, while filter coefficients are compared with printed figures to half of their last
 * digit. Further tests cover the edges: odd channel counts, very low rates, rounding of half
 * samples, and a second prepare on top of the first. The reset tests pin the neutral state in
 * which an engine waits for its first block.
 */
#include "AudioEngineInspector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vell
{
namespace
{

// A printed figure and the unit of its last printed digit.
struct Printed
{
    double value;
    double lastDigit;
};

struct PreparedRow
{
    double sampleRate;
    // Lengths in samples. At 48 kHz the 816 of massRamp is 17 ms, and styleFade's 2160 is 45 ms.
    int massRamp, paramRamp, liftRise, liftFall, gateRamp, styleFade;
    Printed detector, presence, tilt, attack, release, focusLow, focusHigh;
};

const PreparedRow preparedTable[] = {
    { 44100.0, 750, 1103, 1544, 970, 221, 1985,
      { 0.016952, 1e-6 }, { 0.23170, 1e-5 }, { 0.092338, 1e-6 }, { 0.0025164, 1e-7 }, { 0.00026674, 1e-8 },
      { 0.0089050, 1e-7 }, { 0.23199, 1e-5 } },
    { 48000.0, 816, 1200, 1680, 1056, 240, 2160,
      { 0.015585, 1e-6 }, { 0.21507, 1e-5 }, { 0.085165, 1e-6 }, { 0.0023121, 1e-7 }, { 0.00024507, 1e-8 },
      { 0.0081814, 1e-7 }, { 0.21256, 1e-5 } },
    { 96000.0, 1632, 2400, 3360, 2112, 480, 4320,
      { 0.0078232, 1e-7 }, { 0.11404, 1e-5 }, { 0.043530, 1e-6 }, { 0.0011567, 1e-7 }, { 0.00012254, 1e-8 },
      { 0.0040906, 1e-7 }, { 0.10510, 1e-5 } },
};

void expectPrinted (float actual, Printed expected, const char* what)
{
    // A figure rounded to its last digit may be off by half of it: 0.015585 accepts 0.0155845 to
    // 0.0155855. The 1e-12 keeps a value right at the edge from failing on double rounding.
    EXPECT_NEAR (actual, expected.value, 0.5 * expected.lastDigit + 1e-12) << what;
}

TEST (EnginePrepare, ValuesAtCommonRatesMatchTheTable)
{
    for (const auto& row : preparedTable)
    {
        SCOPED_TRACE (row.sampleRate);
        AudioEngine engine;
        engine.prepare (row.sampleRate, 512, 2);
        const AudioEngineInspector inspect { engine };

        EXPECT_EQ (inspect.massRampSamples(), row.massRamp);
        EXPECT_EQ (inspect.paramRampSamples(), row.paramRamp);
        EXPECT_EQ (inspect.liftRiseSamples(), row.liftRise);
        EXPECT_EQ (inspect.liftFallSamples(), row.liftFall);
        EXPECT_EQ (inspect.gateRampSamples(), row.gateRamp);
        EXPECT_EQ (inspect.styleFadeSamples(), row.styleFade);

        expectPrinted (inspect.detectorCoeff(), row.detector, "detectorCoeff");
        expectPrinted (inspect.presenceCoeff(), row.presence, "presenceCoeff");
        expectPrinted (inspect.tiltCoeff(), row.tilt, "tiltCoeff");
        expectPrinted (inspect.attackCoeff(), row.attack, "attackCoeff");
        expectPrinted (inspect.releaseCoeff(), row.release, "releaseCoeff");
        expectPrinted (inspect.focusCoefficient (0), row.focusLow, "focusCoefficients[0]");
        expectPrinted (inspect.focusCoefficient (64), row.focusHigh, "focusCoefficients[64]");

        // Exact equality holds only if the engine rounds at the same points: the limit is worked
        // out in double and then narrowed, the other two are divided in float.
        EXPECT_EQ (inspect.rates().maxFilterHz, (float) (0.2 * row.sampleRate));
        EXPECT_EQ (inspect.rates().radiansPerHz, 6.2831855f / (float) row.sampleRate);
        EXPECT_EQ (inspect.rates().inverseSampleRate, 1.0f / (float) row.sampleRate);
    }
}

TEST (EnginePrepare, FocusTableIsLogarithmicFrom125To3200Hz)
{
    AudioEngine engine;
    // At 96 kHz the filter limit is 19200 Hz, far above the table's top of 3200 Hz, so no entry is
    // capped and the strict rise checked below can hold.
    engine.prepare (96000.0, 512, 2);
    const AudioEngineInspector inspect { engine };

    // Entry i is the prewarp of 125 * 25.6^(i/64) Hz; the middle entry sits at 632.5 Hz.
    const double middleHz = std::atan (inspect.focusCoefficient (32)) * 96000.0 / std::numbers::pi;
    EXPECT_NEAR (middleHz, 632.5, 0.1);

    for (int i = 1; i < AudioEngineInspector::focusTableSize; ++i)
        EXPECT_GT (inspect.focusCoefficient (i), inspect.focusCoefficient (i - 1)) << i;
}

TEST (EnginePrepare, ChannelCountIsClampedToOneOrTwo)
{
    const std::pair<int, int> cases[] = { { -1, 1 }, { 0, 1 }, { 1, 1 }, { 2, 2 }, { 6, 2 } };

    for (auto [requested, expected] : cases)
    {
        AudioEngine engine;
        engine.prepare (48000.0, 512, requested);
        EXPECT_EQ (AudioEngineInspector { engine }.numChannels(), expected) << requested;
    }
}

TEST (EnginePrepare, FiltersStopAtAFifthOfTheSampleRate)
{
    AudioEngine engine;
    engine.prepare (8000.0, 512, 2);
    const AudioEngineInspector inspect { engine };

    EXPECT_EQ (inspect.rates().maxFilterHz, 1600.0f);
    EXPECT_EQ (inspect.presenceCoeff(), onePoleCoefficient (1600.0f, inspect.rates()));

    // Every Focus entry above 1600 Hz holds the prewarp of 1600 Hz itself, correctly rounded.
    const float limit = (float) std::tan ((long double) (1600.0f * inspect.rates().radiansPerHz / 2.0f));
    int limitedEntries = 0;
    for (int i = 0; i < AudioEngineInspector::focusTableSize; ++i)
    {
        // Frequency of entry i before limiting. Entries within half a hertz of 1600 are skipped,
        // since float rounding could put them on either side.
        const double hz = 125.0 * std::pow (25.6, i / 64.0);
        if (hz > 1600.5)
        {
            EXPECT_EQ (inspect.focusCoefficient (i), limit) << i;
            ++limitedEntries;
        }
        else if (hz < 1599.5)
        {
            EXPECT_LT (inspect.focusCoefficient (i), limit) << i;
        }
    }
    // Makes sure the capped branch really ran: entry 51 is about 1656 Hz, so 51 to 64 give 14
    // capped entries.
    EXPECT_GT (limitedEntries, 10);
}

TEST (EnginePrepare, RampsLastAtLeastOneSampleAtAbsurdlyLowRates)
{
    AudioEngine engine;
    engine.prepare (60.0, 16, 2); // 5 ms is 0.3 samples here
    const AudioEngineInspector inspect { engine };

    EXPECT_EQ (inspect.gateRampSamples(), 1);
    // 17 ms is 1.02 samples and 22 ms is 1.32, both rounding to 1; the 45 ms style fade is 2.7 and
    // rounds to 3. Of these four, just the gate needs the lower bound of one.
    EXPECT_EQ (inspect.massRampSamples(), 1);
    EXPECT_EQ (inspect.liftFallSamples(), 1);
    EXPECT_EQ (inspect.styleFadeSamples(), 3);
}

TEST (EnginePrepare, HalfSampleLengthsRoundAwayFromZero)
{
    AudioEngine engine;
    engine.prepare (44100.0, 512, 2);
    // Rounding halves to even, or truncating, would give 1102.
    EXPECT_EQ (AudioEngineInspector { engine }.paramRampSamples(), 1103); // 1102.5
}

TEST (EnginePrepare, ConstructedEngineWaitsForPrepare)
{
    AudioEngine engine;
    const AudioEngineInspector inspect { engine };

    // Zero channels sets an unprepared engine apart, as prepare raises a request for 0 or -1 to 1.
    EXPECT_EQ (inspect.numChannels(), 0);
    EXPECT_TRUE (inspect.firstBlock());
    EXPECT_EQ (inspect.massRampSamples(), 1);
    EXPECT_EQ (inspect.styleFadeSamples(), 1);
    EXPECT_EQ (inspect.driveRamp().current, 0.0f);
    EXPECT_EQ (inspect.liftGate().current, 0.0f);
}

TEST (EngineReset, RestoresStartUpState)
{
    AudioEngine engine;
    engine.prepare (48000.0, 512, 2);
    const AudioEngineInspector inspect { engine };

    EXPECT_EQ (inspect.driveRamp().current, 1.0f);
    EXPECT_EQ (inspect.driveRamp().target, 1.0f);
    EXPECT_EQ (inspect.liftGate().current, 1.0f);
    EXPECT_EQ (inspect.liftGate().target, 1.0f);
    EXPECT_EQ (inspect.liftGate().remaining, 0);
    EXPECT_EQ (inspect.massRamp().current, 0.0f);
    EXPECT_EQ (inspect.liftRamp().current, 0.0f);
    EXPECT_TRUE (inspect.firstBlock());
    EXPECT_FALSE (inspect.massActive());
    EXPECT_FALSE (inspect.liftActive());

    // A call with no channels and no samples is allowed, even with a null pointer, and reports
    // zero on each meter.
    const auto meters = engine.process ({}, nullptr, 0, 0);
    EXPECT_EQ (meters.gainReductionDb, 0.0f);
    EXPECT_EQ (meters.liftHighPassHz, 0.0f);
    EXPECT_EQ (meters.ambienceLevel, 0.0f);
}

TEST (EngineReset, PrepareAtAnotherRateRecomputesEverything)
{
    AudioEngine engine;
    engine.prepare (44100.0, 512, 1);
    engine.prepare (96000.0, 512, 2);
    const AudioEngineInspector inspect { engine };

    EXPECT_EQ (inspect.numChannels(), 2);
    EXPECT_EQ (inspect.massRampSamples(), 1632);
    EXPECT_NEAR (inspect.detectorCoeff(), 0.0078232, 5e-8);
}

} // namespace
} // namespace vell
