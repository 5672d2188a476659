#include "lift/ChannelPairs.h"
#include "lift/DelayLine.h"
#include "dsp/LiftSoftClip.h"
#include "lift/SweepHighPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vell
{
namespace
{

TEST (DelayLine, DelaysByExactlyItsLengthAndClearsWithoutTouchingTheBuffer)
{
    DelayLine line;
    line.resize (5);

    // Read-then-write: the first echo of sample k arrives on frame k + 5, silence before.
    for (int frame = 0; frame < 12; ++frame)
    {
        const float expected = frame >= 5 ? (float) (frame - 5 + 1) : 0.0f;
        EXPECT_EQ (line.read(), expected) << "frame " << frame;
        line.write ((float) (frame + 1));
    }

    // After a clear the stale samples are still in memory but must not be heard until the
    // line has been filled again.
    line.clear();
    for (int frame = 0; frame < 5; ++frame)
    {
        EXPECT_EQ (line.read(), 0.0f);
        line.write (-1.0f);
    }
    EXPECT_EQ (line.read(), -1.0f);
}

TEST (DelayLine, CursorsOverUnevenRunsDelayAsTheLineDoesAndHandItBack)
{
    // Runs of 1, 3, 4, 2 and 2 frames cross both the moment the line fills and its wrap; what
    // one cursor leaves, the next cursor and the line's own read and write carry on from.
    DelayLine line;
    line.resize (5);

    int frame = 0;
    for (const int runLength : { 1, 3, 4, 2, 2 })
    {
        EXPECT_EQ (line.isFilled(), frame >= 5) << "frame " << frame;
        DelayLine::Cursor<> cursor (line);
        for (int k = 0; k < runLength; ++k, ++frame)
        {
            const float expected = frame >= 5 ? (float) (frame - 5 + 1) : 0.0f;
            EXPECT_EQ (cursor.read(), expected) << "frame " << frame;
            cursor.write ((float) (frame + 1));
        }
    }
    EXPECT_EQ (line.read(), 8.0f);

    // A filled line through a cursor that skips the fill count: the same delay, across the wrap.
    {
        ASSERT_TRUE (line.isFilled());
        DelayLine::Cursor<true> cursor (line);
        for (int k = 0; k < 7; ++k, ++frame)
        {
            EXPECT_EQ (cursor.read(), (float) (frame - 5 + 1)) << "frame " << frame;
            cursor.write ((float) (frame + 1));
        }
    }
    EXPECT_EQ (line.read(), 15.0f);

    // After a clear a cursor hears silence until the line has been filled again, then its own.
    line.clear();
    EXPECT_FALSE (line.isFilled());
    {
        DelayLine::Cursor<> cursor (line);
        for (int k = 0; k < 7; ++k)
        {
            EXPECT_EQ (cursor.read(), k < 5 ? 0.0f : -1.0f - (float) (k - 5)) << "frame " << k;
            cursor.write (-1.0f - (float) k);
        }
    }
    EXPECT_EQ (line.read(), -3.0f);
}

TEST (ChannelPairs, AmbiencePeakIsTheLouderChannelInStereoAndChannelZeroInMono)
{
    struct Case
    {
        float left, right, stereo, mono;
    };
    const Case cases[] = { { 0.2f, -0.7f, 0.7f, 0.2f }, { -0.5f, 0.1f, 0.5f, 0.5f }, { 0.0f, -3.0f, 3.0f, 0.0f },
                           { -0.0f, -0.0f, 0.0f, 0.0f } };

    for (const auto& test : cases)
    {
        const FloatPair wet (test.left, test.right);
        EXPECT_EQ (ambiencePeakOf<2> (wet), test.stereo) << test.left << ", " << test.right;
        EXPECT_EQ (ambiencePeakOf<1> (wet), test.mono) << test.left << ", " << test.right;
        EXPECT_FALSE (std::signbit (ambiencePeakOf<2> (wet)));
    }
}

TEST (DelayLine, LengthsRoundInDoubleAndNeverFallBelowOneSample)
{
    EXPECT_EQ (DelayLine::lengthForSeconds (44100.0, 0.0131), 578);
    EXPECT_EQ (DelayLine::lengthForSeconds (44100.0, 0.025), 1103); // 1102.5 rounds up
    EXPECT_EQ (DelayLine::lengthForSeconds (100.0, 0.001), 1);

    DelayLine line;
    line.resize (0);
    EXPECT_EQ (line.length(), 1);
    line.write (3.0f);
    EXPECT_EQ (line.read(), 3.0f); // a one-sample line is a one-frame delay
}

TEST (DelayLine, GrowingKeepsTheOldSamplesAndZeroFillsTheRest)
{
    DelayLine line;
    line.resize (2);
    line.write (1.0f);
    line.write (2.0f);

    line.resize (4);
    EXPECT_EQ (line.length(), 4);

    // Position and fill count restart, so the first full read comes after four writes and
    // sees what was written then, not the kept samples.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (line.read(), 0.0f);
        line.write (10.0f + (float) k);
    }
    EXPECT_EQ (line.read(), 10.0f);
}

TEST (SweepHighPass, MatchesTwoOnePoleSectionsWorkedByHand)
{
    // c = 0.5, unit step: s1 = 0.5, h1 = 0.5, s2 = 0.25, h2 = 0.25; then s1 = 0.75, h1 = 0.25,
    // s2 = 0.25, h2 = 0; then s1 = 0.875, h1 = 0.125, s2 = 0.1875, h2 = -0.0625.
    SweepHighPass filter;
    const float expectedH1[] = { 0.5f, 0.25f, 0.125f };
    const float expectedH2[] = { 0.25f, 0.0f, -0.0625f };

    for (int n = 0; n < 3; ++n)
    {
        const auto out = filter.process (1.0f, 0.5f);
        EXPECT_EQ (out.h1, expectedH1[n]);
        EXPECT_EQ (out.h2, expectedH2[n]);
    }

    filter.clear();
    EXPECT_EQ (filter.process (1.0f, 0.5f).h2, 0.25f);
}

TEST (LiftSoftClip, LeavesQuietSamplesAndBendsLoudOnesTowardsOnePointTwo)
{
    for (const float y : { 0.0f, 0.3f, -0.7f, 0.85f, -0.85f })
        EXPECT_EQ (liftSoftClip (y, 1.0f), y);

    // y = 1.2, lift 1: e = 0.35, e^2 / (e + 0.35) = 0.175, so 1.025.
    EXPECT_NEAR (liftSoftClip (1.2f, 1.0f), 1.025f, 1e-6f);
    EXPECT_NEAR (liftSoftClip (-1.2f, 1.0f), -1.025f, 1e-6f);
    // Half the Lift, a quarter of the bend: 1.2 - 0.25 * 0.175.
    EXPECT_NEAR (liftSoftClip (1.2f, 0.5f), 1.15625f, 1e-6f);

    // Odd, rising (up to float cancellation far above the knee), and bounded by 1.2 at full
    // Lift however loud the input.
    float previous = 0.0f;
    for (float y = 0.0f; y < 32.0f; y += 0.01f)
    {
        const float out = liftSoftClip (y, 1.0f);
        EXPECT_GE (out, previous - 1e-5f);
        EXPECT_LT (out, 1.2f);
        EXPECT_EQ (liftSoftClip (-y, 1.0f), -out);
        previous = out;
    }
    EXPECT_GT (liftSoftClip (1000.0f, 1.0f), 1.199f);
}

} // namespace
} // namespace vell
