// What a host shows for a parameter and what it makes of text a user types: for every value a
// parameter can hold, the hosted VST3 shows the product's own text, and that text reads back as
// the same value and the same text (ProcessorParameterTextTests holds the processor itself to
// the same texts).
#include "HostedPlugin.h"
#include "LegalParameterValues.h"

#include <gtest/gtest.h>

namespace vell::testing
{
namespace
{

TEST (ParameterText, EveryValueReadsBackFromItsTextThroughTheHost)
{
    Vst3Host host;
    ASSERT_TRUE (host.foundPlugin());
    auto instance = host.open (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    HostedParameters hosted (*instance);
    ASSERT_TRUE (hosted.complete());

    for (const auto& row : expected::parameters)
    {
        SCOPED_TRACE (row.name.data());
        auto& parameter = hosted.named (row.name.data());
        const int numValues = numValuesOf (row);
        const auto step = 1.0f / (float) (numValues - 1);

        for (int k = 0; k < numValues; ++k)
        {
            const auto value = hostValueOf (row, k);
            const auto text = parameter.getText (value, 1024);

            ASSERT_EQ (text, juce::String (productTextOf (row, k))) << "the host shows the plug-in's own text";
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
