/*
 * These tests pin down how compare() judges two renders: by bits first, then by a tolerance and a
 * floor that can excuse a difference. The table-driven cases change a single sample, so the
 * expected count and position are known in advance. Two further tests cover renders of different
 * shape and the choice of the largest among several differences.
 */
#include "RenderComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vell::dsprender
{
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Stereo, four frames; frame 2 of channel 1 (sample 5) is the one a case changes.
Render stereoWith (float sample5)
{
    return Render { "case", 48000.0, 2, { 0.5f, -0.25f, 0.125f, 0.0f, 0.75f, sample5, -1.0f, 1.0f } };
}

struct ComparisonCase
{
    const char* what;
    float a, b;
    ComparisonLimits limits;
    bool withinLimits;
    std::int64_t counted; // differing samples not below the floor
};

class RenderComparisonCases : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P (RenderComparisonCases, CountsAndAdmitsAsTheLimitsSay)
{
    const auto& c = GetParam();
    const auto d = compare (stereoWith (c.a), stereoWith (c.b), c.limits);

    EXPECT_TRUE (d.sameShape);
    EXPECT_EQ (d.withinLimits(), c.withinLimits);
    // A difference below the floor still counts in differentBits, so it is subtracted to leave
    // those the tolerance has to judge.
    EXPECT_EQ (d.differentBits - d.belowFloor, c.counted);
    if (c.counted > 0)
    {
        EXPECT_EQ (d.frameOfLargest, 2);
        EXPECT_EQ (d.channelOfLargest, 1);
        EXPECT_EQ (d.firstDifferentFrame, 2);
        const double expected = std::abs ((double) c.a - (double) c.b);
        // NaN minus a number is NaN, which equals nothing; compare() is expected to report such a
        // difference as infinite, so no finite tolerance admits it.
        EXPECT_EQ (d.largest, std::isnan (expected) ? INFINITY : expected);
    }
}

const float justAboveHalf = std::nextafter (0.5f, 1.0f);

// The limits are the tolerance, then the floor. One ulp above 0.5 is about 6e-8, inside 1e-6,
// while 0.5001 is 1e-4 away. Signed zeros differ by 0 yet fail under default limits, because their
// bits differ. The floor excuses a pair only when both sides are below it: 3e-38 against 0 passes,
// 2e-30 against 0 does not.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderComparisonCases,
    ::testing::Values (
        ComparisonCase { "same bits", 0.3f, 0.3f, {}, true, 0 },
        ComparisonCase { "one ulp, exact", 0.5f, justAboveHalf, {}, false, 1 },
        ComparisonCase { "one ulp, admitted", 0.5f, justAboveHalf, { 1e-6, 0.0 }, true, 1 },
        ComparisonCase { "past the tolerance", 0.5f, 0.5001f, { 1e-6, 0.0 }, false, 1 },
        ComparisonCase { "signed zeros, exact", 0.0f, -0.0f, {}, false, 1 },
        ComparisonCase { "signed zeros, below the floor", 0.0f, -0.0f, { 0.0, 1e-30 }, true, 0 },
        ComparisonCase { "flushed tail below the floor", 3e-38f, 0.0f, { 0.0, 1e-30 }, true, 0 },
        ComparisonCase { "one side above the floor", 2e-30f, 0.0f, { 0.0, 1e-30 }, false, 1 },
        ComparisonCase { "NaN against a number, any tolerance", nan, 0.0f, { 1.0, 0.0 }, false, 1 },
        ComparisonCase { "the same NaN", nan, nan, {}, true, 0 }),
    [] (const auto& info) {
        std::string name = info.param.what;
        // Test names may hold only letters, digits and underscores, so "one ulp, exact" becomes
        // "one_ulp__exact".
        for (auto& ch : name)
            ch = std::isalnum ((unsigned char) ch) ? ch : '_';
        return name;
    });

TEST (RenderComparison, ShapesThatDisagreeNeverPass)
{
    const auto stereo = stereoWith (0.0f);
    auto otherRate = stereo;
    otherRate.sampleRate = 44100.0;
    auto mono = stereo;
    mono.numChannels = 1;
    auto shorter = stereo;
    shorter.samples.resize (6);

    // The samples present are identical and the limits generous, so only the shape can make these
    // fail.
    for (const auto* other : { &otherRate, &mono, &shorter })
        EXPECT_FALSE (compare (stereo, *other, { 1.0, 1.0 }).withinLimits());
}

TEST (RenderComparison, ReportsTheLargestOfSeveralDifferences)
{
    Render a { "case", 44100.0, 1, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } };
    // The largest difference is neither first nor last, and it is negative: size decides the
    // choice, while bAtLargest keeps the sign.
    Render b { "case", 44100.0, 1, { 0.0f, 1e-3f, 0.0f, -4e-3f, 2e-3f } };

    const auto d = compare (a, b, {});
    EXPECT_EQ (d.differentBits, 3);
    EXPECT_EQ (d.firstDifferentFrame, 1);
    EXPECT_EQ (d.frameOfLargest, 3);
    EXPECT_FLOAT_EQ ((float) d.largest, 4e-3f);
    EXPECT_EQ (d.bAtLargest, -4e-3f);
}
} // namespace
} // namespace vell::dsprender
