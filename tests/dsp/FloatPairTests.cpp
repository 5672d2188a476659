/*
 * Holds the two-lane FloatPair operations to their scalar counterparts bit for bit, so that code
 * can move between the two without changing a sample. Operands come from a table of edge values
 * crossed with itself and from a pseudo-random sequence with a fixed seed, which gives the same
 * cases on every run.
 */
#include "EngineTestSupport.h"
#include "dsp/CubicClip.h"
#include "dsp/CubicClipPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vell
{
namespace
{

using testing::sameBits;

// Awkward operands: both zeros, equal values, tiny and huge magnitudes, the clipper's edges.
const float awkward[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1.0e-30f, -1.0e-30f, 3.0e7f, -3.0e7f,
                          0.99999994f, 1.0000001f, -0.99999994f, -1.0000001f, 0.00025f, 2.0f / 3.0f };

TEST (FloatPair, MinMaxClampAndLerpMatchTheStandardLibraryBitForBit)
{
    for (float a : awkward)
        for (float b : awkward)
        {
            const FloatPair pa (a, b), pb (b, a);
            // Order matters even between equals: std::max returns its first argument on a tie, so
            // (0.0f, -0.0f) gives 0.0f and (-0.0f, 0.0f) gives -0.0f.
            EXPECT_TRUE (sameBits (max (pa, pb).lane0(), std::max (a, b))) << a << ", " << b;
            EXPECT_TRUE (sameBits (min (pa, pb).lane0(), std::min (a, b))) << a << ", " << b;
            EXPECT_TRUE (sameBits (max (pa, pb).lane1(), std::max (b, a))) << a << ", " << b;
            EXPECT_TRUE (sameBits (maxOf (a, b), std::max (a, b))) << a << ", " << b;
            EXPECT_TRUE (sameBits (minOf (a, b), std::min (a, b))) << a << ", " << b;

            // std::clamp is undefined when the upper bound is below the lower, so negative b is
            // skipped; b = -1 would ask for the range 1 to -1.
            if (! (b < -b)) // lo <= hi
                EXPECT_TRUE (sameBits (clamp (pa, -b, b).lane0(), std::clamp (a, -b, b))) << a << ", " << b;

            for (float t : { 0.0f, 0.25f, 0.84f, 1.0f, 1.5f })
                EXPECT_TRUE (sameBits (lerp (pa, pb, t).lane0(), std::lerp (a, b, t))) << a << ", " << b << " at " << t;
        }
}

TEST (FloatPair, AntialiasedResidueMatchesTheScalarClipperBitForBit)
{
    // Random pairs across every branch, plus pairs hugging the branch edges.
    std::uint32_t state = 0xC0FFEEu;
    const auto next = [&state] (float range)
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits convert to float exactly and map to [-1, 1): 12582912 / 8388608 - 1 is
        // 0.5, or 3 at range 6.
        return range * ((float) (state >> 8) / 8388608.0f - 1.0f);
    };

    for (int i = 0; i < 200000; ++i)
    {
        // The narrow range lands mostly within the rails at -1 and 1, the wide one mostly beyond
        // them.
        const float range = (i % 4 == 0) ? 1.2f : 6.0f;
        const float x1 = next (range);
        // Every third pair lies within about 0.0006, on both sides of the 0.0005 distance below
        // which the midpoint replaces the quotient.
        const float x0 = (i % 3 == 0) ? x1 + next (0.0006f) : next (range);

        const FloatPair pair = antialiasedClipResidue (FloatPair (x1, x0), FloatPair (x0, x1));
        ASSERT_TRUE (sameBits (pair.lane0(), antialiasedClipResidue (x1, x0))) << x1 << ", " << x0;
        ASSERT_TRUE (sameBits (pair.lane1(), antialiasedClipResidue (x0, x1))) << x0 << ", " << x1;
    }

    // Random draws rarely hit exact ties such as 1.0f or -0.0f; these 256 pairs do, equal inputs
    // included.
    for (float x1 : awkward)
        for (float x0 : awkward)
            ASSERT_TRUE (sameBits (antialiasedClipResidue (FloatPair (x1), FloatPair (x0)).lane0(),
                                   antialiasedClipResidue (x1, x0))) << x1 << ", " << x0;
}

} // namespace
} // namespace vell
