#include <gtest/gtest.h>

#include "lift/LiftStyle.h"
#include "plugin/ParameterText.h"
#include "plugin/Parameters.h"
#include "plugin/TavornProcessor.h"

#include <limits>
#include <locale>

using namespace vell;

namespace
{
struct FloatParameterRow
{
    const char* id;
    int versionHint;
    const char* name;
    float start, end, interval, defaultValue;
};

struct ChoiceParameterRow
{
    const char* id;
    int versionHint;
    const char* name;
    juce::StringArray choices;
    float defaultValue;
};

juce::RangedAudioParameter& parameterOf (TavornProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}
} // namespace

TEST (Parameters, PublishedInTableOrderWithIdsHintsAndNames)
{
    TavornProcessor processor;
    const auto& published = processor.getParameters();
    const char* expectedIds[] = { "mass", "lift", "massTone", "massDrive", "liftProfile", "liftAscend", "massVoicing", "liftBloom" };
    const int expectedHints[] = { 1, 1, 2, 2, 2, 3, 3, 4 };

    ASSERT_EQ (published.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (published[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, expectedIds[i]);
        EXPECT_EQ (withId->getVersionHint(), expectedHints[i]) << expectedIds[i];
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_EQ (withId->getLabel(), "");
    }
}

TEST (Parameters, FloatRangesIntervalsAndDefaults)
{
    const FloatParameterRow rows[] = {
        { "mass", 1, "Mass", 0.0f, 1.0f, 0.001f, 0.0f },
        { "lift", 1, "Lift", 0.0f, 1.0f, 0.001f, 0.0f },
        { "massTone", 2, "Mass Tone", -1.0f, 1.0f, 0.01f, 0.0f },
        { "massDrive", 2, "Mass Drive", -18.0f, 18.0f, 0.1f, 0.0f },
    };

    TavornProcessor processor;
    for (const auto& row : rows)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (&parameterOf (processor, row.id));
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->range.start, row.start);
        EXPECT_EQ (parameter->range.end, row.end);
        EXPECT_EQ (parameter->range.interval, row.interval);
        EXPECT_EQ (parameter->range.skew, 1.0f);
        EXPECT_FALSE (parameter->range.symmetricSkew);
        EXPECT_EQ (parameter->get(), row.defaultValue);
    }
}

TEST (Parameters, ChoicesAndSwitchesWithDefaults)
{
    TavornProcessor processor;

    auto* profile = dynamic_cast<juce::AudioParameterChoice*> (&parameterOf (processor, "liftProfile"));
    auto* voicing = dynamic_cast<juce::AudioParameterChoice*> (&parameterOf (processor, "massVoicing"));
    auto* ascend = dynamic_cast<juce::AudioParameterBool*> (&parameterOf (processor, "liftAscend"));
    auto* bloom = dynamic_cast<juce::AudioParameterBool*> (&parameterOf (processor, "liftBloom"));
    ASSERT_TRUE (profile && voicing && ascend && bloom);

    EXPECT_EQ (profile->choices, juce::StringArray ({ "Classic", "Air", "Spiral", "Surge" }));
    EXPECT_EQ (profile->choices, liftProfileNames());
    EXPECT_EQ (voicing->choices, juce::StringArray ({ "Tilt", "Focus" }));
    EXPECT_EQ (voicing->choices, massVoicingNames());
    EXPECT_EQ (profile->getName (100), "Lift Profile");
    EXPECT_EQ (voicing->getName (100), "Mass Voicing");
    EXPECT_EQ (ascend->getName (100), "Lift Ascend");
    EXPECT_EQ (bloom->getName (100), "Lift Bloom");

    EXPECT_EQ (profile->getIndex(), 0);
    EXPECT_EQ (voicing->getIndex(), 0);
    EXPECT_FALSE (ascend->get());
    EXPECT_TRUE (bloom->get()); // the only switch that starts on
}

TEST (Parameters, FreshInstanceTexts)
{
    TavornProcessor processor;
    const std::pair<const char*, const char*> expected[] = {
        { "mass", "0%" }, { "lift", "0%" }, { "massTone", "Center" }, { "massDrive", "0.0 dB" },
        { "liftProfile", "Classic" }, { "massVoicing", "Tilt" },
    };
    for (const auto& [id, text] : expected)
    {
        auto& parameter = parameterOf (processor, id);
        EXPECT_EQ (parameter.getCurrentValueAsText(), text) << id;
    }
}

TEST (ParameterText, ValueToTextExamples)
{
    struct Case
    {
        juce::String (*function) (float, int);
        float value;
        int maximumLength;
        const char* expected;
    };

    const Case cases[] = {
        { percentText, 0.5f, 0, "50%" },
        { percentText, 0.123f, 0, "12.3%" },
        { percentText, 1.0f, 0, "100%" },
        { percentText, 0.0f, 0, "0%" },
        { percentText, 0.001f, 0, "0.1%" },
        { percentText, 0.999f, 0, "99.9%" },
        { percentText, 1.0f, 4, "100%" },
        { percentText, 0.123f, 3, "12." },
        { toneText, 0.0f, 0, "Center" },
        { toneText, 0.35f, 0, "35" },
        { toneText, -0.2f, 0, "-20" },
        { toneText, 1.0f, 0, "100" },
        { toneText, -1.0f, 0, "-100" },
        { toneText, 0.004f, 0, "Center" },
        { toneText, 0.005f, 0, "Center" }, // 0.5 rounds to even
        { toneText, 0.015f, 0, "2" },
        { driveText, 3.5f, 0, "+3.5 dB" },
        { driveText, 0.0f, 0, "0.0 dB" },
        { driveText, -18.0f, 0, "-18.0 dB" },
        { driveText, 0.1f, 0, "+0.1 dB" },
        { driveText, -18.0f, 4, "-18." },
        { driveText, -18.0f, -1, "-18.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.function (c.value, c.maximumLength), c.expected) << c.value << " max " << c.maximumLength;
}

TEST (ParameterText, TextToValue)
{
    EXPECT_FLOAT_EQ (percentFromText ("50"), 0.5f);
    EXPECT_FLOAT_EQ (percentFromText ("50%"), 0.5f);
    EXPECT_FLOAT_EQ (percentFromText ("-25"), -0.25f);
    EXPECT_EQ (percentFromText ("Center"), 0.0f);
    EXPECT_FLOAT_EQ (percentFromText ("75%"), 0.75f);

    TavornProcessor processor;
    EXPECT_FLOAT_EQ (parameterOf (processor, "lift").getValueForText ("75%"), 0.75f);
    EXPECT_FLOAT_EQ (parameterOf (processor, "massTone").convertFrom0to1 (parameterOf (processor, "massTone").getValueForText ("Center")), 0.0f);
    auto& drive = parameterOf (processor, "massDrive");
    EXPECT_NEAR (drive.convertFrom0to1 (drive.getValueForText ("+3.5 dB")), 3.5f, 1.0e-5f);
}

TEST (ParameterText, ValuesThatAreNotNumbersShowAsZero)
{
    for (const float garbage : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ (percentText (garbage, 0), "0%");
        EXPECT_EQ (toneText (garbage, 0), "Center");
        EXPECT_EQ (driveText (garbage, 0), "0.0 dB");
    }
}

TEST (ParameterText, UnaffectedByTheUserLocale)
{
    // A user locale with a decimal comma and digit grouping must not reach the texts.
    struct CommaNumbers : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaNumbers));
    const auto percent = percentText (0.123f, 0);
    const auto drive = driveText (-12.5f, 0);
    std::locale::global (previous);

    EXPECT_EQ (percent, "12.3%");
    EXPECT_EQ (drive, "-12.5 dB");
}

TEST (LiftStyleChoice, FromTheThreeStyleParameters)
{
    struct Case
    {
        int profile;
        bool ascend, bloom;
        int style;
    };
    const Case cases[] = {
        { 0, false, false, 0 }, { 1, false, false, 1 }, { 2, false, false, 2 }, { 3, false, false, 3 },
        { 0, false, true, 5 },  { 1, false, true, 1 },  { 2, false, true, 2 },  { 3, false, true, 3 },
        { 0, true, false, 4 },  { 0, true, true, 4 },   { 2, true, true, 4 },   { 3, true, false, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ ((int) liftStyleFor (c.profile, c.ascend, c.bloom), c.style) << c.profile << c.ascend << c.bloom;
}
