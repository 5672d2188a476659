/*
 * Holds the plug-in's parameters against a table of expected values: their order, ids, ranges,
 * defaults and texts. The Parameters tests build a new TavornProcessor and reach its parameters by
 * index or id, while the ParameterText tests mostly call the text functions directly. The last
 * test compares the product's own rounding of plain values with what JUCE's parameters end up
 * holding. Tests share no processor, but one of them replaces the global C++ locale and has to put
 * it back before it ends.
 */
#include <gtest/gtest.h>

#include "ExpectedParameters.h"
#include "engine/ParameterGrid.h"
#include "plugin/ParameterText.h"
#include "plugin/Parameters.h"
#include "plugin/TavornProcessor.h"

#include <limits>
#include <locale>

using namespace vell;

namespace
{
// Throws for an unknown id, which googletest reports as a failure of the running test, so callers
// can use the reference at once. The string is built with an explicit length because a string_view
// need not end in a zero.
juce::RangedAudioParameter& parameterOf (TavornProcessor& processor, std::string_view id)
{
    auto* parameter = processor.parameters.getParameter (juce::String (id.data(), id.size()));
    if (parameter == nullptr)
        throw std::runtime_error ("no parameter " + std::string (id));
    return *parameter;
}

// Puts the expected choices into JUCE's own list type, so that one comparison covers their number,
// order and spelling.
juce::StringArray stringsOf (const std::vector<std::string_view>& texts)
{
    juce::StringArray strings;
    for (const auto text : texts)
        strings.add (juce::String (text.data(), text.size()));
    return strings;
}
} // namespace

TEST (Parameters, PublishedInTableOrderWithIdsHintsAndNames)
{
    TavornProcessor processor;
    const auto& published = processor.getParameters();

    ASSERT_EQ ((size_t) published.size(), expected::parameters.size());
    for (size_t i = 0; i < expected::parameters.size(); ++i)
    {
        const auto& row = expected::parameters[i];
        // The id is a member of this derived class and not of the base type the processor lists,
        // hence the cast.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (published[(int) i]);
        ASSERT_NE (withId, nullptr);
        // Reads up to a terminating zero, so the table's ids and names must be views of whole
        // string literals.
        EXPECT_EQ (withId->paramID, juce::String (row.id.data()));
        EXPECT_EQ (withId->getName (100), juce::String (row.name.data()));
        EXPECT_EQ (withId->getVersionHint(), row.sinceVersion) << row.id;
        EXPECT_TRUE (withId->isAutomatable());
        // Units are part of the texts, as in "50%" and "+3.5 dB"; a label as well could make a
        // host show them twice.
        EXPECT_EQ (withId->getLabel(), "");
    }
}

TEST (Parameters, RangesStepsChoicesAndDefaults)
{
    TavornProcessor processor;
    for (const auto& row : expected::parameters)
    {
        SCOPED_TRACE (row.id);
        auto& parameter = parameterOf (processor, row.id);
        const auto& range = parameter.getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        EXPECT_EQ (range.interval, row.step);
        // A skew of 1 means a linear mapping between the normalised and the plain value.
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // The processor is fresh, so its current value is the default. It is held normalised and
        // must convert back to exactly the table's number.
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValue()), row.defaultValue);

        // The JUCE class decides how hosts see a parameter, as a slider, a switch or a list, so
        // each kind must be built from its own class.
        switch (row.kind)
        {
            case expected::Kind::continuous: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&parameter), nullptr); break;
            case expected::Kind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&parameter), nullptr); break;
            case expected::Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices, stringsOf (row.choices));
                break;
            }
        }
    }

    // The editor's selectors list what the parameters hold.
    EXPECT_EQ (choiceNamesOf (Parameter::liftProfile), stringsOf (expected::parameters[4].choices));
    // The indices 4 and 6 are rows of the expected table, so moving a row means changing them
    // here.
    EXPECT_EQ (choiceNamesOf (Parameter::massVoicing), stringsOf (expected::parameters[6].choices));
}

TEST (Parameters, FreshInstanceTexts)
{
    TavornProcessor processor;
    for (const auto& row : expected::parameters)
        EXPECT_EQ (parameterOf (processor, row.id).getCurrentValueAsText(), juce::String (row.defaultText.data())) << row.id;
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

    // A maximum length of 0 or below means no limit; a positive one cuts the finished text, so
    // "12.3%" at 3 becomes "12." and "100%" just fits in 4. Tone is shown in whole hundredths:
    // 0.004 is 0.4, which rounds to 0 and reads "Center", while 0.015 is 1.5 and rounds to the
    // even 2. Drive puts a plus before positive values but not before zero.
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
    // The parser does not limit its result to the parameter's range, so a negative percentage
    // stays negative. Text without a number gives 0.
    EXPECT_FLOAT_EQ (percentFromText ("-25"), -0.25f);
    EXPECT_EQ (percentFromText ("Center"), 0.0f);
    EXPECT_FLOAT_EQ (percentFromText ("75%"), 0.75f);

    TavornProcessor processor;
    EXPECT_FLOAT_EQ (parameterOf (processor, "lift").getValueForText ("75%"), 0.75f);
    // getValueForText answers with a normalised value, so the plain one has to be converted back
    // before it is compared.
    EXPECT_FLOAT_EQ (parameterOf (processor, "massTone").convertFrom0to1 (parameterOf (processor, "massTone").getValueForText ("Center")), 0.0f);
    auto& drive = parameterOf (processor, "massDrive");
    // The value passes through its normalised form and back, which can cost the last float digits;
    // hence the tolerance.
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
        // The character with value 3 asks for groups of three digits.
        std::string do_grouping() const override { return "\3"; }
    };

    // The new locale owns the facet and deletes it with its last copy. Setting the global locale
    // returns the former one, kept for restoring.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaNumbers));
    const auto percent = percentText (0.123f, 0);
    const auto drive = driveText (-12.5f, 0);
    // Restored before the checks, so a failing one cannot leave the comma locale to later tests.
    std::locale::global (previous);

    EXPECT_EQ (percent, "12.3%");
    EXPECT_EQ (drive, "-12.5 dB");
}

// A plain value a host hands the LV2 plug-in plays as the same value set on the VST3 parameter:
// the framework's own parameter is the oracle, over a sweep across and beyond each range with
// values between the steps.
TEST (Parameters, TheGridPlainValuesGoThroughHoldsThemAsTheFrameworksParametersDo)
{
    TavornProcessor processor;
    for (const auto& spec : parameterTable)
    {
        // Only continuous parameters are swept; choices and toggles are passed over.
        if (spec.kind != ParameterKind::continuous)
            continue;
        SCOPED_TRACE (std::string (spec.id));
        auto& parameter = parameterOf (processor, spec.id);
        // Points at the atomic that the parameter tree updates, so it can be fetched once and read
        // after each change.
        auto* held = processor.parameters.getRawParameterValue (juce::String (spec.id.data(), spec.id.size()));
        const float width = spec.maximum - spec.minimum;
        // 3000 steps span the range, so -300 to 3300 reaches a tenth of its width beyond both
        // ends. The remainder term pushes values off the grid: on a range from 0 to 1, i = 1501
        // gives 0.500333 + 0.0003 = 0.500633.
        for (int i = -300; i <= 3300; ++i)
        {
            const float value = spec.minimum + width * (float) i / 3000.0f + (float) (i % 7) * 1.0e-4f;
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
            // Exact equality is meant. The assertion is fatal so that one wrong rounding rule does
            // not print thousands of failures.
            ASSERT_EQ (onParameterGrid (spec, value), held->load()) << value;
        }
        // Single values on and off the steps, and two far outside any range, which must end at its
        // limits.
        for (const float value : { 0.3f, -0.3f, 0.6f, 6.05f, 1.0e30f, -1.0e30f })
        {
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
            EXPECT_EQ (onParameterGrid (spec, value), held->load()) << value;
        }
    }
}
