#pragma once

#include <juce_core/juce_core.h>

namespace vell
{

// Display texts of the float parameters, as the framework asks for them (engine/ParameterText.h
// makes the text). A maximum length above 0 cuts the finished text to that many characters.
juce::String percentText (float value, int maximumLength);
juce::String toneText (float value, int maximumLength);
juce::String driveText (float value, int maximumLength);

// "50", "50%" and "50 %" all read as 0.5; text without a leading number reads as 0.
float percentFromText (const juce::String& text);

} // namespace vell
