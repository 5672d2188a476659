// GoogleTest entry point for tests that need JUCE's message manager (parameter state, hosting,
// editors): the main thread becomes the message thread for the whole run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
