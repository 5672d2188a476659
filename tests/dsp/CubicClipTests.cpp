#include "dsp/CubicClip.h"

#include <gtest/gtest.h>

namespace vell
{
namespace
{

TEST (CubicClip, BendsThenHoldsTwoThirds)
{
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.5f - 0.125f / 3.0f }, { 1.0f, 2.0f / 3.0f }, { 5.0f, 2.0f / 3.0f },
        { -1.0f, -2.0f / 3.0f }, { -5.0f, -2.0f / 3.0f },
    };

    for (auto [x, expected] : cases)
        EXPECT_FLOAT_EQ (cubicClip (x), expected) << x;
}

TEST (CubicClip, ResidueIntegralMeetsAtMinusOneTwelfth)
{
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.0f }, { 1.0f, -1.0f / 12.0f }, { -1.0f, -1.0f / 12.0f },
        { 0.5f, -0.0625f / 12.0f }, { 2.0f, -0.91666667f }, { -2.0f, -0.91666667f },
    };

    for (auto [x, expected] : cases)
        EXPECT_FLOAT_EQ (clipResidueIntegral (x), expected) << x;

    // Either side of the rail both pieces leave -1/12 with the residue's slope there, -1/3.
    for (float sign : { 1.0f, -1.0f })
        for (float step : { -0.001f, 0.001f })
        {
            const float x = sign * (1.0f + step);
            EXPECT_NEAR (clipResidueIntegral (x), -1.0f / 12.0f - step / 3.0f, 1e-6f) << x;
        }
}

// The mean of clip(x) - x over [x0, x1], integrated numerically in double.
double meanResidue (double x1, double x0)
{
    const auto residue = [] (double x)
    {
        const double clipped = x > 1.0 ? 2.0 / 3.0 : (x < -1.0 ? -2.0 / 3.0 : x - x * x * x / 3.0);
        return clipped - x;
    };

    if (x1 == x0)
        return residue (x1);

    constexpr int steps = 20000;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
        sum += residue (x0 + (x1 - x0) * (i + 0.5) / steps);
    return sum / steps;
}

TEST (CubicClip, AntialiasedResidueIsTheMeanResidueInEveryBranch)
{
    const std::pair<float, float> cases[] = {
        { 0.3f, 0.3f },    // cubic region, no history change
        { 0.9f, -0.4f },   // cubic region
        { 2.0f, 3.0f },    // both on the upper rail
        { -1.5f, -4.0f },  // both on the lower rail
        { 1.0002f, 0.9999f }, // across the rail, too close for the quotient
        { 1.8f, 0.2f },    // across the rail
        { -3.0f, 2.5f },   // rail to rail
    };

    for (auto [x1, x0] : cases)
        EXPECT_NEAR (antialiasedClipResidue (x1, x0), meanResidue (x1, x0), 2e-6) << x1 << ", " << x0;
}

TEST (CubicClip, AntialiasedResidueWorkedExamples)
{
    for (float x : { -1.0f, -0.7f, 0.0f, 0.25f, 1.0f })
        EXPECT_FLOAT_EQ (antialiasedClipResidue (x, x), -x * x * x / 3.0f) << x;

    EXPECT_FLOAT_EQ (antialiasedClipResidue (2.0f, 3.0f), 2.0f / 3.0f - 2.5f);

    // Close inputs straddling the rail use the midpoint, never the 0/0-prone quotient.
    const float mid = (1.0002f + 0.9999f) / 2.0f;
    EXPECT_EQ (antialiasedClipResidue (1.0002f, 0.9999f), 1.0f - 1.0f / 3.0f - mid);
}

TEST (CubicClip, AntialiasedResidueIsContinuousAcrossBranchEdges)
{
    // Step each input across a boundary between branches and check the value barely moves.
    struct Edge
    {
        float x1a, x1b, x0;
    };
    const Edge edges[] = {
        { 0.99999f, 1.00001f, 0.5f },     // cubic region -> quotient
        { -0.99999f, -1.00001f, -0.2f },
        { 1.00001f, 0.99999f, 3.0f },     // same rail -> quotient
        { 1.0002f - 0.00049f, 1.0002f - 0.00051f, 1.0002f }, // midpoint -> quotient, astride the rail
    };

    for (const auto& e : edges)
        EXPECT_NEAR (antialiasedClipResidue (e.x1a, e.x0), antialiasedClipResidue (e.x1b, e.x0), 1e-4f)
            << e.x1a << " / " << e.x1b << " against " << e.x0;
}

} // namespace
} // namespace vell
