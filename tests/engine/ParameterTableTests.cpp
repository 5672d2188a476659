// The parameter table every part of the product is made from, against the parameters as hosts
// and users know them.
#include "ExpectedParameters.h"
#include "engine/EngineSettings.h"
#include "engine/ParameterGrid.h"
#include "engine/ParameterTable.h"
#include "engine/ParameterText.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <utility>

namespace vell
{
namespace
{

TEST (ParameterTable, HoldsTheParametersHostsAndUsersKnow)
{
    ASSERT_EQ (parameterTable.size(), expected::parameters.size());

    for (std::size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& spec = parameterTable[i];
        const auto& row = expected::parameters[i];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (spec.id, row.id);
        EXPECT_EQ (spec.name, row.name);
        EXPECT_EQ ((int) spec.kind, (int) row.kind);
        EXPECT_EQ (spec.minimum, row.minimum);
        EXPECT_EQ (spec.maximum, row.maximum);
        EXPECT_EQ (spec.step, row.step);
        EXPECT_EQ (spec.defaultValue, row.defaultValue);
        EXPECT_EQ (spec.sinceVersion, row.sinceVersion);
        EXPECT_EQ (std::vector<std::string_view> (spec.choices.begin(), spec.choices.end()), row.choices);
        EXPECT_EQ (textOf (spec, spec.defaultValue), row.defaultText);
        EXPECT_EQ (spec.optionWord.empty() ? std::string() : "--" + std::string (spec.optionWord), row.renderOption);
    }
}

TEST (ParameterText, EveryFormAtItsEndsAndForValuesNoParameterHolds)
{
    struct Case
    {
        Parameter parameter;
        float value;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { Parameter::mass, 1.0f, "100%" },         { Parameter::lift, 0.123f, "12.3%" },
        { Parameter::massTone, -1.0f, "-100" },    { Parameter::massTone, 0.004f, "Center" },
        { Parameter::massDrive, 18.0f, "+18.0 dB" }, { Parameter::massDrive, -18.0f, "-18.0 dB" },
        { Parameter::liftProfile, 3.0f, "Surge" }, { Parameter::liftProfile, 7.0f, "Surge" },
        { Parameter::liftProfile, nan, "Classic" }, { Parameter::massVoicing, 1.0f, "Focus" },
        { Parameter::liftAscend, 1.0f, "On" },     { Parameter::liftBloom, nan, "Off" },
        { Parameter::massDrive, nan, "0.0 dB" },   { Parameter::mass, -nan, "0%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (specOf (c.parameter), c.value), c.text) << specOf (c.parameter).id << " " << c.value;
}

} // namespace
} // namespace vell

namespace vell
{
namespace
{

// What a control reads as when a host writes something no control can hold: LV2 hosts hand the
// plug-in any float. Choices and switches are where a careless cast would go wrong. The profile
// is seen with both switches off, the Ascend switch over the Air profile.
TEST (SettingsFromHostValues, ChoicesAndSwitchesReadAnyFloatAsTheNearestItemWithinTheirRange)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        int profile;  // Lift Profile item
        bool ascend;  // Lift Ascend switch
        int voicing;  // Mass Voicing item
    };
    const Case cases[] {
        { 2.4f, 2, true, 1 },      { 2.6f, 3, true, 1 },     { 0.49f, 0, false, 0 },
        { 1.0e30f, 3, true, 1 },   { 7.0f, 3, true, 1 },     { -1.0e30f, 0, false, 0 },
        { -3.0f, 0, false, 0 },    { nan, 0, false, 0 },     { infinity, 0, false, 0 },
        { -infinity, 0, false, 0 }, { 0.5f, 0, true, 1 },
    };
    const auto settingsWith = [] (std::initializer_list<std::pair<Parameter, float>> changes)
    {
        auto values = defaultHostValues;
        values[(std::size_t) Parameter::liftBloom] = 0.0f;
        for (const auto& [parameter, value] : changes)
            values[(std::size_t) parameter] = value;
        return settingsFromHostValues (values);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (settingsWith ({ { Parameter::liftProfile, c.value } }).liftStyle, (LiftStyle) c.profile);
        EXPECT_EQ (settingsWith ({ { Parameter::liftProfile, 1.0f }, { Parameter::liftAscend, c.value } }).liftStyle,
                   c.ascend ? LiftStyle::ascend : LiftStyle::air);
        EXPECT_EQ (settingsWith ({ { Parameter::massVoicing, c.value } }).massVoicing, c.voicing);
    }
}

} // namespace
} // namespace vell

namespace vell
{
namespace
{

// What the LV2 window writes to a port: the grid point as its decimal (the value a user typing
// it would give), which plays exactly as the value the window holds. Every point of each grid,
// against the decimal worked out from whole numbers: Drive's points are tenths from -180 to
// 180, Tone's hundredths from -100 to 100, Mass's and Lift's thousandths from 0 to 1000.
TEST (DecimalGridPoint, IsEachGridPointsDecimalAndPlaysAsTheValueItCameFrom)
{
    struct Grid
    {
        Parameter parameter;
        long lowest, highest; // the ends in units of the last decimal place
        long double placeValue;
    };
    const Grid grids[] {
        { Parameter::mass, 0, 1000, 0.001L },
        { Parameter::lift, 0, 1000, 0.001L },
        { Parameter::massTone, -100, 100, 0.01L },
        { Parameter::massDrive, -180, 180, 0.1L },
    };
    for (const auto& grid : grids)
    {
        const auto& spec = specOf (grid.parameter);
        SCOPED_TRACE (spec.id);
        for (long units = grid.lowest; units <= grid.highest; ++units)
        {
            const float decimal = (float) ((long double) units * grid.placeValue);
            const float held = onParameterGrid (spec, decimal); // what the window's parameter holds
            ASSERT_EQ (decimalGridPoint (spec, held), decimal) << units;
            ASSERT_EQ (onParameterGrid (spec, decimalGridPoint (spec, held)), held) << units;
        }
    }

    // Worked by hand: the float steps add up to 8.8000011 and 0.70000005.
    EXPECT_EQ (decimalGridPoint (specOf (Parameter::massDrive), -18.0f + 0.1f * 268.0f), 8.8f);
    EXPECT_EQ (decimalGridPoint (specOf (Parameter::mass), 0.001f * 700.0f), 0.7f);
    EXPECT_EQ (decimalGridPoint (specOf (Parameter::liftProfile), 2.4f), 2.4f) << "a choice passes unchanged";
}

} // namespace
} // namespace vell
