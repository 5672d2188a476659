/*
 * Checks the four profile voices frame by frame through ProfileVoiceRig, against fixed tables, an
 * independent double-precision filter and closed forms written out in the tests. Line lengths, the
 * feed sums and the Spiral band table are checked as plain data; the other tests feed noise,
 * silence or a single value and look at the output, the reported corner or the private state. Each
 * rig starts from cleared history, which the first-echo and first-frame tests depend on.
 */
#include "LiftTestSupport.h"

#include <gtest/gtest.h>

namespace vell
{
namespace
{

using namespace test;

TEST (ProfileVoice, LineLengthsMatchTheTableAtCommonRates)
{
    struct Row
    {
        LiftStyle style;
        double rate;
        int diffuser1[2];
        int diffuser2[2];
        int feedback[2];
    };

    // Each pair is channel 0, then channel 1. The lines keep their duration when the rate changes,
    // so the 48 kHz figures are about 48000 / 44100 = 1.088 times the others: 578 becomes 629 and
    // 6584 becomes 7166.
    const Row rows[] = {
        { LiftStyle::classic, 44100.0, { 578, 763 }, { 1292, 1001 }, { 6584, 8436 } },
        { LiftStyle::classic, 48000.0, { 629, 830 }, { 1406, 1090 }, { 7166, 9182 } },
        { LiftStyle::air, 44100.0, { 975, 1530 }, { 1724, 1133 }, { 4926, 6752 } },
        { LiftStyle::air, 48000.0, { 1061, 1666 }, { 1877, 1234 }, { 5362, 7349 } },
        { LiftStyle::spiral, 44100.0, { 516, 842 }, { 1327, 1063 }, { 5632, 6981 } },
        { LiftStyle::spiral, 48000.0, { 562, 917 }, { 1445, 1157 }, { 6130, 7598 } },
        { LiftStyle::surge, 44100.0, { 454, 666 }, { 869, 1063 }, { 4053, 5879 } },
        { LiftStyle::surge, 48000.0, { 494, 725 }, { 946, 1157 }, { 4411, 6398 } },
    };

    for (const auto& row : rows)
    {
        ProfileVoiceRig voice (row.style, row.rate, 2);
        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (testing::Message() << voiceName (row.style) << " at " << row.rate << " channel " << c);
            EXPECT_EQ (voice.lines (c).diffuser1.length(), row.diffuser1[c]);
            EXPECT_EQ (voice.lines (c).diffuser2.length(), row.diffuser2[c]);
            EXPECT_EQ (voice.lines (c).feedbackLine.length(), row.feedback[c]);
        }
    }
}

TEST (ProfileVoice, RowsKeepSelfAndCrossFeedSummingToOne)
{
    // Mono feeds the damping filter its own line at selfFeed + crossFeed: the sum must be 1.
    for (const auto& row : profileRows)
        EXPECT_FLOAT_EQ (row.selfFeed + row.crossFeed, 1.0f);
}

// The centre frequency doubles every 256 / 5 entries, and the weight follows sin^2 (pi * i / 256):
// 0 at entry 0, 0.5 at entry 64, 1 at entry 128 and back to 0 at entry 256. Both ends are entries
// of their own, so the table has to hold index 256.
TEST (SpiralBandTable, SpansFiveOctavesUnderASineSquaredWindow)
{
    const auto rates = FilterRates::forSampleRate (44100.0);
    SpiralBandTable table;
    buildSpiralBandTable (table, rates);

    // Entry 0 is 145 Hz, entry 128 is 145 * 2^2.5 = 820.2 Hz, entry 256 is 4640 Hz.
    EXPECT_FLOAT_EQ (table[0].lowCoefficient, onePoleCoefficient (0.55f * 145.0f, rates));
    // The band's corners sit at 0.55 and 1.85 times its centre, here 79.75 Hz and 268.25 Hz.
    EXPECT_FLOAT_EQ (table[0].highCoefficient, onePoleCoefficient (1.85f * 145.0f, rates));
    // Compared with a tolerance because 820.24 is itself a rounded centre frequency.
    EXPECT_NEAR (table[128].lowCoefficient, onePoleCoefficient (0.55f * 820.24f, rates), 1e-6f);
    EXPECT_FLOAT_EQ (table[256].highCoefficient, onePoleCoefficient (1.85f * 4640.0f, rates));

    EXPECT_EQ (table[0].weight, 0.0f);
    EXPECT_NEAR (table[64].weight, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ (table[128].weight, 1.0f);
    EXPECT_EQ (table[256].weight, 0.0f); // exactly, so the top band vanishes before it wraps

    // At 22.05 kHz the top band's upper corner (8584 Hz) is held at 0.2 fs.
    const auto lowRates = FilterRates::forSampleRate (22050.0);
    buildSpiralBandTable (table, lowRates);
    EXPECT_EQ (table[256].highCoefficient, onePoleCoefficient (4410.0f, lowRates));
}

TEST (ProfileVoice, DirectPathAtFullLiftIsTheSteepHighPassBeforeTheFirstEcho)
{
    // At Lift 1 blend is 1, so the direct path is directScale * h2. Until the first diffuser
    // has filled, the only other sound is the all-pass pair's instantaneous path:
    // wetGain * tapMix * diffusion1 * diffusion2 * h2 (the feedback line is still silent).
    struct Case
    {
        LiftStyle style;
        double directGain;
    };
    const Case cases[] = { { LiftStyle::classic, 0.89 }, { LiftStyle::air, 0.89 } };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (voiceName (test.style));
        const auto& row = profileRows[(size_t) test.style];
        ProfileVoiceRig voice (test.style, studioRate, 2);

        const double cornerHz = 32.0 + row.sweepSpanHz;
        // The coefficient comes from the same function and rates as the voice's, so what is
        // compared is the two-section structure and the gain in front of it.
        ReferenceSteepHighPass reference (onePoleCoefficient ((float) cornerHz, voice.rates));
        const double gain = test.directGain + (double) row.wetGain * row.tapMix * row.diffusion1 * row.diffusion2;

        TestNoise noise;
        // Diffuser 1 is the shorter of channel 0's two diffusers in both cases: 629 frames against
        // 1406 in Classic, 1061 against 1877 in Air. Beyond this count the closed form no longer
        // holds.
        const int beforeFirstEcho = voice.lines (0).diffuser1.length();
        for (int n = 0; n < beforeFirstEcho; ++n)
        {
            const float input[2] = { 0.25f * noise.next(), 0.0f };
            const auto out = voice.process (input, 2, 1.0f);
            // The reference moves its state on with each call, so it must be called exactly once
            // per frame. ASSERT stops at the first bad frame instead of reporting every one after
            // it.
            ASSERT_NEAR (out.sample[0], gain * reference.process (input[0]), 2e-6) << "frame " << n;
            ASSERT_EQ (out.highPassHz, (float) cornerHz);
        }
    }
}

TEST (ProfileVoice, CornerNearLiftZeroIs32HzAndTheDirectPathIsTheInput)
{
    for (int style = 0; style < numLiftProfiles; ++style)
    {
        SCOPED_TRACE (voiceName (style));
        ProfileVoiceRig voice ((LiftStyle) style, studioRate, 2);
        TestNoise noise;
        // 2000 frames outlast the longest diffuser line at 48 kHz, Air's 1877, so diffused sound
        // has reached the output by the end and must still be negligible.
        for (int n = 0; n < 2000; ++n)
        {
            const float input[2] = { 0.5f * noise.next(), 0.5f * noise.next() };
            const auto out = voice.process (input, 2, 1e-4f);
            // The tolerance also demands a sweep that starts slowly: Surge goes from 32 to 2600
            // Hz, and a straight line would already add 2568 * 1e-4 = 0.26 Hz here.
            EXPECT_NEAR (out.highPassHz, 32.0f, 1e-3f);
            // blend = 2e-4 and the ambience scales with Lift^2: the input comes through almost untouched.
            EXPECT_NEAR (out.sample[0], input[0], 1e-3f);
            EXPECT_NEAR (out.sample[1], input[1], 1e-3f);
        }
    }
}

TEST (ProfileVoice, InputFrameIsNotModified)
{
    ProfileVoiceRig voice (LiftStyle::surge, studioRate, 2);
    // 40 is far above full scale, so the voice's clipping is at work while the caller's frame must
    // stay as it was.
    const float input[2] = { 40.0f, -0.5f };
    float copy[2] = { input[0], input[1] };
    voice.process (copy, 2, 1.0f);
    EXPECT_EQ (copy[0], input[0]);
    EXPECT_EQ (copy[1], input[1]);
}

TEST (SpiralVoice, PhaseCycleTakesFiveAndAHalfSecondsNearZeroAndOneThirdAtFullLift)
{
    struct Case
    {
        float lift;
        double expectedSeconds; // 1 / (0.18 + 0.57 lift)
    };
    const Case cases[] = { { 1e-4f, 1.0 / (0.18 + 0.57e-4) }, { 0.5f, 1.0 / 0.465 }, { 1.0f, 1.0 / 0.75 } };

    // The period is taken between two wraps, so it does not depend on where the phase starts.
    // Silence will do as input, because the phase moves with Lift and not with the sound.
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.lift);
        ProfileVoiceRig voice (LiftStyle::spiral, studioRate, 1);
        const float silence[2] = { 0.0f, 0.0f };

        int wraps = 0;
        int firstWrap = -1;
        int frame = 0;
        for (; wraps < 2; ++frame)
        {
            const float before = voice.bandPhase();
            voice.process (silence, 1, test.lift);
            ASSERT_GE (voice.bandPhase(), 0.0f);
            ASSERT_LT (voice.bandPhase(), 1.0f);
            // The phase only rises within a cycle, so a fall from one frame to the next marks a
            // wrap.
            if (voice.bandPhase() < before)
            {
                if (++wraps == 1)
                    firstWrap = frame;
            }
        }

        // The loop adds one to frame after the second wrap, so that wrap happened at frame - 1. At
        // full Lift the period is 64000 frames, and the 0.2 % tolerance is 128 of them.
        const double periodSeconds = (frame - 1 - firstWrap) / studioRate;
        EXPECT_NEAR (periodSeconds, test.expectedSeconds, 0.002 * test.expectedSeconds);
    }
}

TEST (SpiralVoice, PhaseRestartsFromZeroAfterAClearAndStandsStillInOtherVoices)
{
    ProfileVoiceRig spiral (LiftStyle::spiral, studioRate, 1);
    const float silence[2] = {};
    for (int n = 0; n < 1000; ++n)
        spiral.process (silence, 1, 0.8f);
    // At Lift 0.8 the rate is 0.18 + 0.57 * 0.8 = 0.636 Hz, so 1000 frames bring the phase to
    // about 0.013, well short of a wrap.
    EXPECT_GT (spiral.bandPhase(), 0.0f);
    spiral.clear();
    EXPECT_EQ (spiral.bandPhase(), 0.0f);

    ProfileVoiceRig classic (LiftStyle::classic, studioRate, 1);
    for (int n = 0; n < 1000; ++n)
        classic.process (silence, 1, 0.8f);
    EXPECT_EQ (classic.bandPhase(), 0.0f);
}

TEST (SurgeVoice, FirstFrameAfterAClearUsesTheCurrentValueAsItsHistory)
{
    // With no previous input the antialiased residue collapses to the plain clipper, so the
    // first frame of a cleared Surge voice equals the closed form worked out here.
    ProfileVoiceRig voice (LiftStyle::surge, studioRate, 1);
    const float x = 1.0f;
    const float input[2] = { 0.3f, 0.0f };

    const auto out = voice.process (input, 1, x);
    EXPECT_TRUE (voice.surgeHistory (0).hasPrevious);

    const auto rates = voice.rates;
    const float c = onePoleCoefficient (2600.0f, rates);
    // From zero states each section passes (1 - c) of its input. The steps are kept in float and
    // in this order because the stored history is compared exactly below.
    const float h1 = input[0] - c * input[0];
    const float h2 = h1 - c * h1;
    EXPECT_EQ (voice.surgeHistory (0).previousInput, h2);

    const double drive = 8.5;
    // The cubic u - u^3 / 3 reaches 2/3 at u = 1, where the flat part takes over without a jump.
    // Only the positive side is needed, as the input is 0.3.
    const double clipped = drive * h2 > 1.0 ? 2.0 / 3.0 : drive * h2 - std::pow (drive * h2, 3.0) / 3.0;
    // Dividing by the drive undoes its gain for small signals, which leaves them raised by 3.2
    // alone.
    const double driven = clipped / drive * 3.2;
    const double send = h2 + 0.7 * (driven - h2);
    const double direct = send * (1.0 - 0.21);
    const auto& row = profileRows[(size_t) LiftStyle::surge];
    // The all-pass pair's instantaneous path is the only ambience in the first frame, since every
    // delay line is still empty.
    const double wet = row.tapMix * row.diffusion1 * row.diffusion2 * send * row.wetGain;
    const double beforeClip = direct + wet;
    // Up to 0.85 nothing changes; above it the level bends towards 1.2 without reaching it. A
    // level of 1.2 has an excess of 0.35, loses 0.35^2 / 0.7 = 0.175 and comes out at 1.025.
    const double excess = std::max (0.0, std::abs (beforeClip) - 0.85);
    const double expected = beforeClip - std::copysign (excess * excess / (excess + 0.35), beforeClip);
    EXPECT_NEAR (out.sample[0], expected, 1e-6);

    // Both the flag and the stored value must go, or the next first frame would take its residue
    // from sound before the clear.
    voice.clear();
    EXPECT_FALSE (voice.surgeHistory (0).hasPrevious);
    EXPECT_EQ (voice.surgeHistory (0).previousInput, 0.0f);
}

} // namespace
} // namespace vell
