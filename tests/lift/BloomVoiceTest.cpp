/*
 * Checks the bloom voice against a table of line lengths, a second copy of itself, a reference
 * filter and a computed oscillator phase. The tests build fresh rigs, each tying one voice to the
 * filter rates of its sample rate, and so share no state. All but the length test then feed frames
 * one at a time and look at the returned output or at the voice's own fields.
 */
#include "LiftTestSupport.h"

#include "lift/BloomVoice.h"

#include <gtest/gtest.h>

namespace vell
{
namespace
{

using namespace test;

struct BloomRig
{
    BloomVoice bloom;
    FilterRates rates;

    explicit BloomRig (double sampleRate) : rates (FilterRates::forSampleRate (sampleRate))
    {
        bloom.prepare (sampleRate);
        bloom.clear();
    }

    // Fills both pre-delays with loud junk, as if they had been running for a while.
    void fillPreDelaysWithJunk()
    {
        TestNoise junk (777u);
        // As many writes as the line is long, enough to go once round it.
        for (auto& line : bloom.preDelays)
            for (int n = 0; n < line.length(); ++n)
                line.write (10.0f * junk.next());
    }
};

TEST (BloomVoice, LineLengthsMatchTheTableAtCommonRates)
{
    struct Row
    {
        double rate;
        int network[4];
        int diffusers[4];
        int preDelays[2];
    };
    // Both rows describe the same times: 1266 / 44100 and 1378 / 48000 are each about 28.7 ms.
    const Row rows[] = {
        { 44100.0, { 1266, 1618, 2015, 2518 }, { 207, 269, 560, 798 }, { 4132, 5605 } },
        { 48000.0, { 1378, 1762, 2194, 2741 }, { 226, 293, 610, 869 }, { 4498, 6101 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        BloomRig rig (row.rate);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (rig.bloom.network.lines[(size_t) k].length(), row.network[k]);
            EXPECT_EQ (rig.bloom.diffuserLines[(size_t) k].length(), row.diffusers[k]);
        }
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (rig.bloom.preDelays[(size_t) c].length(), row.preDelays[c]);
    }
}

TEST (BloomVoice, PreDelaysAreHeardOnlyAboveLiftPointFourEight)
{
    // Two voices, one with junk in its pre-delays: below the onset they must sound identical,
    // just above it the junk must come through.
    for (const float x : { 0.2f, 0.48f, 0.5f })
    {
        SCOPED_TRACE (x);
        BloomRig clean (studioRate);
        BloomRig dirty (studioRate);
        dirty.fillPreDelaysWithJunk();

        TestNoise noise;
        bool differs = false;
        for (int n = 0; n < 4000; ++n)
        {
            const float input[2] = { noise.next(), noise.next() };
            const auto a = processOneFrame (clean.bloom, input, 2, x, clean.rates);
            const auto b = processOneFrame (dirty.bloom, input, 2, x, dirty.rates);
            // One differing sample in either channel is enough, and the comparison is exact
            // because both voices get the same input and differ only in the junk.
            differs = differs || a.sample[0] != b.sample[0] || a.sample[1] != b.sample[1];
        }
        // 0.48 itself still counts as below the onset, so only the 0.5 case may and must differ.
        EXPECT_EQ (differs, x > 0.48f);
    }
}

TEST (BloomVoice, FullLiftDirectPathIs0186TimesTheSteepHighPass)
{
    // (1 - 0.18 - 0.51) * (1 - 0.4) = 0.186. Until the shortest network line has filled the
    // wet path is exactly silent; the clamp at +-32 applies to the direct path in this voice.
    BloomRig rig (studioRate);
    ReferenceSteepHighPass reference (onePoleCoefficient (3682.0f, rig.rates));

    TestNoise noise;
    // At 48 kHz the table gives 1378 frames, so the loud sample at frame 100 falls inside this
    // stretch.
    for (int n = 0; n < rig.bloom.network.lines[0].length(); ++n)
    {
        const float raw = n == 100 ? 500.0f : 0.5f * noise.next();
        const float input[2] = { raw, 0.0f };
        const auto out = processOneFrame (rig.bloom, input, 2, 1.0f, rig.rates);

        const double expected = 0.186 * reference.process (std::clamp (raw, -32.0f, 32.0f));
        // Soft clip above 0.85. Were the filter to pass the clamped 32 whole, expected would be
        // 5.952, excess 5.102 and the result about 1.178; the curve nears 1.2 and leaves anything
        // up to 0.85 unchanged.
        const double excess = std::max (0.0, std::abs (expected) - 0.85);
        const double clipped = expected - std::copysign (excess * excess / (excess + 0.35), expected);
        ASSERT_NEAR (out.sample[0], clipped, 2e-5 * std::max (1.0, std::abs (clipped))) << "frame " << n;
        ASSERT_EQ (out.ambiencePeak, 0.0f);
        ASSERT_EQ (out.highPassHz, 3682.0f);
    }
}

TEST (BloomVoice, MonoHasNoWidthAndLeavesChannelOneSilent)
{
    BloomRig rig (studioRate);
    TestNoise noise;
    float loudest = 0.0f;
    for (int n = 0; n < 20000; ++n)
    {
        const float input[2] = { noise.next(), 0.0f };
        const auto out = processOneFrame (rig.bloom, input, 1, 0.9f, rig.rates);
        ASSERT_EQ (out.sample[1], 0.0f);
        loudest = std::max (loudest, out.ambiencePeak);
    }
    EXPECT_GT (loudest, 0.0f); // the network still answers through the centre term
}

TEST (BloomVoice, LfoRunsAtPointFourHertzBelowTheOnsetAndFasterAbove)
{
    const struct
    {
        float lift;
        double hz;
    } cases[] = { { 0.3f, 0.4 }, { 0.48f, 0.4 }, { 1.0f, 1.8 } };

    for (const auto& test : cases)
    {
        BloomRig rig (studioRate);
        const float silence[2] = {};
        const int frames = 12000; // a quarter second
        for (int n = 0; n < frames; ++n)
            processOneFrame (rig.bloom, silence, 2, test.lift, rig.rates);
        // The phase counts cycles and wraps at 1. A quarter second gives 0.4 * 0.25 = 0.1 at the
        // two lower lifts and 1.8 * 0.25 = 0.45 at full lift.
        EXPECT_NEAR (rig.bloom.lfoPhase, std::fmod (test.hz * frames / studioRate, 1.0), 1e-4) << test.lift;
    }
}

} // namespace
} // namespace vell
