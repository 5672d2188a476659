/*
 * Fits the engine's parameter texts to the framework's string type and length limit, and turns a
 * typed percentage back into a value.
 */
#include "ParameterText.h"

#include "engine/ParameterText.h"

namespace vell
{
namespace
{
    juce::String limitLength (const std::string& text, int maximumLength)
    {
        const juce::String whole (text);
        return maximumLength > 0 ? whole.substring (0, maximumLength) : whole;
    }
} // namespace

juce::String percentText (float value, int maximumLength)
{
    return limitLength (textOf (TextForm::percent, value), maximumLength);
}

juce::String toneText (float value, int maximumLength)
{
    return limitLength (textOf (TextForm::hundredths, value), maximumLength);
}

juce::String driveText (float value, int maximumLength)
{
    return limitLength (textOf (TextForm::decibels, value), maximumLength);
}

float percentFromText (const juce::String& text)
{
    // Text after the number is ignored and nothing is clamped here: "250 %" gives 2.5.
    return text.getFloatValue() * 0.01f;
}

} // namespace vell
