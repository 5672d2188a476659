#include "dsp/CubicClip.h"
#include "dsp/FloatPair.h"
#include "dsp/Lerp.h"
#include "dsp/LiftSoftClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vell
{
namespace
{

// Each formula is written once for any sample type; these run it as a float and as a pair (both
// lanes, each holding a different case) and hold every lane to a reference computed the plain
// scalar way: the standard library where it has the function, branches where it has not.

bool sameBits (float a, float b)
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

template <typename Sample>
struct Packing;

template <>
struct Packing<float>
{
    static constexpr int lanes = 1;
    static float pack (const float* values) { return values[0]; }
    static float lane (float x, int) { return x; }
};

template <>
struct Packing<FloatPair>
{
    static constexpr int lanes = 2;
    static FloatPair pack (const float* values) { return { values[0], values[1] }; }
    static float lane (FloatPair x, int i) { return i == 0 ? x.lane0() : x.lane1(); }
};

// Awkward operands: both zeros, equal values, tiny and huge magnitudes, the clipper's edges.
const std::vector<float> awkward { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1.0e-30f, -1.0e-30f, 3.0e7f, -3.0e7f,
                                   0.99999994f, 1.0000001f, -0.99999994f, -1.0000001f, 0.00025f, 2.0f / 3.0f,
                                   0.3f, -0.7f, 1000.0f, 0.30000001f };

// Every (a, b) of the awkward values, then random pairs across every branch of the clipper and
// pairs hugging its edges or each other.
struct Operands
{
    std::vector<float> a, b;

    Operands()
    {
        for (float x : awkward)
            for (float y : awkward)
                add (x, y);

        std::uint32_t state = 0xC0FFEEu;
        const auto next = [&state] (float range)
        {
            state = state * 1664525u + 1013904223u;
            return range * ((float) (state >> 8) / 8388608.0f - 1.0f);
        };

        for (int i = 0; i < 100000; ++i)
        {
            const float range = (i % 4 == 0) ? 1.2f : 6.0f;
            const float x = next (range);
            const float y = i % 5 == 0 ? std::nextafter (x, 8.0f) : (i % 3 == 0) ? x + next (0.0006f) : next (range);
            add (x, y);
        }

        if (a.size() % 2 != 0)
            add (0.0f, 0.0f);
    }

    void add (float x, float y)
    {
        a.push_back (x);
        b.push_back (y);
    }
};

const Operands& operands()
{
    static const Operands all;
    return all;
}

// Runs formula (Sample a, Sample b) over all operands, lane by lane against reference (a, b).
template <typename Sample, typename Formula, typename Reference>
void expectEveryLane (Formula formula, Reference reference)
{
    using P = Packing<Sample>;
    const auto& ops = operands();

    for (size_t i = 0; i + P::lanes <= ops.a.size(); i += P::lanes)
    {
        const Sample result = formula (P::pack (&ops.a[i]), P::pack (&ops.b[i]));
        for (int lane = 0; lane < P::lanes; ++lane)
        {
            const float a = ops.a[i + (size_t) lane], b = ops.b[i + (size_t) lane];
            ASSERT_TRUE (sameBits (P::lane (result, lane), reference (a, b))) << a << ", " << b << " lane " << lane;
        }
    }
}

float referenceClipResidueIntegral (float x)
{
    const float ax = std::abs (x);
    if (ax <= 1.0f)
    {
        const float x2 = x * x;
        return -x2 * x2 / 12.0f;
    }
    return 0.6666667f * ax - 0.5f * x * x - 0.25f;
}

float referenceAntialiasedClipResidue (float x1, float x0)
{
    if (std::abs (x1) <= 1.0f && std::abs (x0) <= 1.0f)
        return -(x1 + x0) * (x1 * x1 + x0 * x0) / 12.0f;

    if (std::min (x1, x0) >= 1.0f || std::max (x1, x0) <= -1.0f)
        return std::copysign (2.0f / 3.0f, x1) - (x1 + x0) / 2.0f;

    if (std::abs (x1 - x0) < 0.0005f)
    {
        const float mid = (x1 + x0) / 2.0f;
        const float clamped = std::clamp (mid, -1.0f, 1.0f);
        return clamped - clamped * clamped * clamped / 3.0f - mid;
    }

    return (referenceClipResidueIntegral (x1) - referenceClipResidueIntegral (x0)) / (x1 - x0);
}

template <typename Sample>
class SampleFormula : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, FloatPair>;
TYPED_TEST_SUITE (SampleFormula, SampleTypes);

TYPED_TEST (SampleFormula, MinMaxAndClampAreTheStandardLibrarysToTheLastBit)
{
    using S = TypeParam;
    expectEveryLane<S> ([] (S a, S b) { return max (a, b); }, [] (float a, float b) { return std::max (a, b); });
    expectEveryLane<S> ([] (S a, S b) { return min (a, b); }, [] (float a, float b) { return std::min (a, b); });
    expectEveryLane<S> ([] (S a, S b) { return clamp (a, -abs (b), abs (b)); },
                        [] (float a, float b) { return std::clamp (a, -std::abs (b), std::abs (b)); });
}

TYPED_TEST (SampleFormula, LerpIsTheStandardLibrarysToTheLastBit)
{
    using S = TypeParam;
    for (const float t : { 0.0f, 1.0f, 0.25f, 0.5f, 0.84f, 0.999999f, 1.000001f, 1.5f, 2.0f, -1.0f, 0.91f })
    {
        SCOPED_TRACE (t);
        expectEveryLane<S> ([t] (S a, S b) { return lerp (a, b, t); }, [t] (float a, float b) { return std::lerp (a, b, t); });
    }
}

TYPED_TEST (SampleFormula, LerpOfNonFiniteEndpointsIsTheStandardLibrarys)
{
    // Which branch an endpoint that is NaN or infinite takes decides whether the NaN survives
    // or b comes out instead. A NaN's payload may differ between the two, its being NaN not.
    using S = TypeParam;
    using P = Packing<S>;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = { nan, -nan, inf, -inf, 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -2.0f };

    for (const float t : { 0.0f, 0.5f, 1.0f, 1.5f, -0.5f })
        for (const float a : values)
            for (const float b : values)
            {
                const float as[] = { a, b }, bs[] = { b, a };
                const S result = lerp (P::pack (as), P::pack (bs), t);
                for (int lane = 0; lane < P::lanes; ++lane)
                {
                    const float got = P::lane (result, lane), expected = std::lerp (as[lane], bs[lane], t);
                    EXPECT_TRUE (std::isnan (expected) ? std::isnan (got) : sameBits (got, expected))
                        << as[lane] << " to " << bs[lane] << " at " << t << ": " << got << ", not " << expected;
                }
            }
}

TEST (SampleFormula, LerpWithATInEachLaneIsTheStandardLibrarysInEachLane)
{
    // Two frames side by side, each with its own t: every pairing of the awkward and random
    // operands with every pairing of t values, the ends and beyond them included.
    const float ts[] = { 0.0f, 1.0f, 0.25f, 0.84f, 0.999999f, 1.000001f, 1.5f, -1.0f, 0.91f, 1.0f };
    const auto& ops = operands();
    constexpr int numTs = (int) std::size (ts);

    for (size_t i = 0; i + 1 < ops.a.size(); i += 2)
    {
        const float t0 = ts[(i / 2) % numTs], t1 = ts[(i / 2 / numTs + i / 2) % numTs];
        const FloatPair a (simde_mm_setr_ps (ops.a[i], ops.a[i + 1], ops.b[i], ops.b[i + 1]));
        const FloatPair b (simde_mm_setr_ps (ops.b[i], ops.b[i + 1], ops.a[i], ops.a[i + 1]));
        const FloatPair t (simde_mm_setr_ps (t0, t0, t1, t1));

        float got[4];
        simde_mm_storeu_ps (got, lerp (a, b, t).lanes());
        const float expected[] = { std::lerp (ops.a[i], ops.b[i], t0), std::lerp (ops.a[i + 1], ops.b[i + 1], t0),
                                   std::lerp (ops.b[i], ops.a[i], t1), std::lerp (ops.b[i + 1], ops.a[i + 1], t1) };
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_TRUE (sameBits (got[lane], expected[lane])) << "lane " << lane << " of operands " << i;
    }
}

TYPED_TEST (SampleFormula, CubicClipperMatchesTheBranchingScalarFormToTheLastBit)
{
    using S = TypeParam;
    expectEveryLane<S> ([] (S a, S) { return clipResidueIntegral (a); },
                        [] (float a, float) { return referenceClipResidueIntegral (a); });
    expectEveryLane<S> ([] (S a, S b) { return antialiasedClipResidue (a, b); },
                        [] (float a, float b) { return referenceAntialiasedClipResidue (a, b); });
    expectEveryLane<S> ([] (S a, S) { return cubicClip (a); },
                        [] (float x, float) { return x > 1.0f ? 2.0f / 3.0f : x < -1.0f ? -2.0f / 3.0f : x - x * x * x / 3.0f; });
}

TYPED_TEST (SampleFormula, LiftSoftClipMatchesThePlainScalarFormToTheLastBit)
{
    using S = TypeParam;
    for (const float lift : { 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (lift);
        expectEveryLane<S> ([lift] (S y, S) { return liftSoftClip (y, lift); },
                            [lift] (float y, float)
                            {
                                const float excess = std::max (0.0f, std::abs (y) - 0.85f);
                                return y - std::copysign (1.0f, y) * (lift * lift) * (excess * excess) / (excess + 0.35f);
                            });
    }
}

} // namespace
} // namespace vell
