// What a host shows for a parameter and what it makes of text a user types: for every value a
// parameter can hold, its text reads back as the same value and the same text, through the
// hosted VST3 exactly as through the processor itself.
#include "HostedPlugin.h"

#include "plugin/TavornProcessor.h"

#include <gtest/gtest.h>

namespace vell::testing
{
namespace
{

struct TextRow
{
    const char* name;
    const char* id;
    int numValues;     // legal values across the range: interval steps, items or switch positions
};

// Mass and Lift move in 0.001 steps of 0..1, Tone in 0.01 of -1..1, Drive in 0.1 dB of
// -18..18; then four profiles, two switch positions, two voicings.
constexpr TextRow rows[] = {
    { "Mass", "mass", 1001 },           { "Lift", "lift", 1001 },          { "Mass Tone", "massTone", 201 },
    { "Mass Drive", "massDrive", 361 }, { "Lift Profile", "liftProfile", 4 }, { "Lift Ascend", "liftAscend", 2 },
    { "Mass Voicing", "massVoicing", 2 }, { "Lift Bloom", "liftBloom", 2 },
};

TEST (ParameterText, EveryValueReadsBackFromItsTextThroughTheHost)
{
    Vst3Host host;
    ASSERT_TRUE (host.foundPlugin());
    auto instance = host.open (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    HostedParameters hosted (*instance);
    ASSERT_TRUE (hosted.complete());

    TavornProcessor local;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& parameter = hosted.named (row.name);
        auto& localParameter = *local.parameters.getParameter (row.id);
        const auto step = 1.0f / (float) (row.numValues - 1);

        for (int k = 0; k < row.numValues; ++k)
        {
            const auto value = (float) k * step;
            const auto text = parameter.getText (value, 1024);

            ASSERT_EQ (text, localParameter.getText (value, 1024)) << "the host shows the plug-in's own text";
            const auto readBack = parameter.getValueForText (text);
            ASSERT_NEAR (readBack, value, 1.0e-5f) << text;
            ASSERT_EQ (parameter.getText (readBack, 1024), text);
        }

        // Values between the legal ones show the text of the nearest legal value.
        juce::Random random (7);
        for (int k = 0; k < 200; ++k)
        {
            const auto value = random.nextFloat();
            const auto nearest = std::round (value / step) * step;
            if (std::abs (value - nearest) > 0.49f * step)
                continue; // too close to halfway to say which side it belongs to
            ASSERT_EQ (parameter.getText (value, 1024), parameter.getText (nearest, 1024)) << value;
        }
    }

    // The wrapper's own Bypass reads back too.
    for (const auto value : { 0.0f, 1.0f })
        EXPECT_EQ (hosted.bypass->getValueForText (hosted.bypass->getText (value, 1024)), value);
}

} // namespace
} // namespace vell::testing
