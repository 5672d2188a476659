#include "renderer/AutomationCurve.h"

#include <gtest/gtest.h>

namespace vell::render
{
namespace
{

TEST (AutomationCurve, HoldsBeforeAndAfterAndIsLinearInBetween)
{
    const AutomationCurve curve ({ { 1.0, 0.2f }, { 3.0, 1.0f }, { 4.0, 0.0f } });

    const std::pair<double, float> cases[] {
        { 0.0, 0.2f },   // held before the first point
        { 1.0, 0.2f },   // exactly on the points
        { 3.0, 1.0f },
        { 4.0, 0.0f },
        { 2.0, 0.6f },   // half way up
        { 1.5, 0.4f },   // a quarter of the way
        { 3.75, 0.25f }, // on the way down
        { 100.0, 0.0f }, // held after the last
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_FLOAT_EQ (curve.valueAt (seconds), expected) << "at " << seconds << " s";
}

TEST (AutomationCurve, SinglePointIsConstant)
{
    const AutomationCurve curve ({ { 2.0, 0.7f } });
    for (double seconds : { 0.0, 2.0, 5.0 })
        EXPECT_EQ (curve.valueAt (seconds), 0.7f);
}

TEST (AutomationCurve, NeverOvershootsItsPoints)
{
    // The renderer checks only the points against the parameter's range: every value in
    // between must stay inside them.
    const AutomationCurve curve ({ { 0.0, 0.0f }, { 0.3, 1.0f }, { 0.7, 0.1f } });
    for (int i = 0; i <= 1000; ++i)
    {
        const float value = curve.valueAt (i * 0.001);
        ASSERT_GE (value, 0.0f);
        ASSERT_LE (value, 1.0f);
    }
}

TEST (AutomationCurve, ParsesTheCommandLineForm)
{
    const auto parsed = parseAutomationCurve ("--lift-ramp", "0:0,2.5:0.5,8:1", { 0.0f, 1.0f });
    const auto* curve = std::get_if<AutomationCurve> (&parsed);
    ASSERT_NE (curve, nullptr);
    ASSERT_EQ (curve->getPoints().size(), 3u);
    EXPECT_EQ (curve->getPoints()[1].seconds, 2.5);
    EXPECT_EQ (curve->getPoints()[1].value, 0.5f);
    EXPECT_FLOAT_EQ (curve->valueAt (5.25), 0.75f);
}

} // namespace
} // namespace vell::render
