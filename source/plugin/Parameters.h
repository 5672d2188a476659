#pragma once

#include "engine/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vell
{

// A choice parameter's items, in order; the editor fills its selectors from these.
juce::StringArray choiceNamesOf (Parameter parameter);

// The host-facing parameters, made from the parameter table in its order.
juce::AudioProcessorValueTreeState::ParameterLayout makeParameters();

} // namespace vell
