#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vell
{

// The choice lists, item for item as the parameters hold them; the editor fills its selectors
// from these.
juce::StringArray liftProfileNames();
juce::StringArray massVoicingNames();

juce::AudioProcessorValueTreeState::ParameterLayout makeParameters();

} // namespace vell
