// The processor's own parameters show the product's text for every value they can hold, the
// texts the hosted VST3 is held to in ParameterTextTests, and read back from it.
#include "LegalParameterValues.h"

#include "plugin/TavornProcessor.h"

#include <gtest/gtest.h>

namespace vell::testing
{
namespace
{

TEST (ProcessorParameterText, EveryValueShowsTheProductTextAndReadsBackFromIt)
{
    TavornProcessor processor;

    for (const auto& row : expected::parameters)
    {
        SCOPED_TRACE (row.name.data());
        auto* parameter = processor.parameters.getParameter (row.id.data());
        ASSERT_NE (parameter, nullptr);

        for (int k = 0; k < numValuesOf (row); ++k)
        {
            const auto value = hostValueOf (row, k);
            const auto text = parameter->getText (value, 1024);

            ASSERT_EQ (text, juce::String (productTextOf (row, k)));
            const auto readBack = parameter->getValueForText (text);
            ASSERT_NEAR (readBack, value, 1.0e-5f) << text;
            ASSERT_EQ (parameter->getText (readBack, 1024), text);
        }
    }
}

} // namespace
} // namespace vell::testing
