// The processor's parameter state runs a timer, which wants JUCE's message manager; the tool
// sets it up in main, the test program here.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
class JuceRuntime : public ::testing::Environment
{
public:
    void SetUp() override { runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { runtime.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment (new JuceRuntime);
} // namespace
