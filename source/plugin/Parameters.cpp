#include "Parameters.h"

#include "ParameterIds.h"
#include "ParameterText.h"

namespace vell
{

juce::StringArray liftProfileNames()
{
    return { "Classic", "Air", "Spiral", "Surge" };
}

juce::StringArray massVoicingNames()
{
    return { "Tilt", "Focus" };
}

namespace
{
    // The version hint is the release in which a parameter appeared; loading an older state
    // relies on it (see SavedState).
    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, int versionHint, const char* name,
                                                          juce::NormalisableRange<float> range,
                                                          juce::String (*toText) (float, int),
                                                          float (*fromText) (const juce::String&))
    {
        auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText);
        if (fromText != nullptr)
            attributes = attributes.withValueFromStringFunction (fromText);

        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name, range, 0.0f, attributes);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout makeParameters()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ids::mass, 1, "Mass", { 0.0f, 1.0f, 0.001f }, percentText, percentFromText));
    layout.add (makeFloat (ids::lift, 1, "Lift", { 0.0f, 1.0f, 0.001f }, percentText, percentFromText));
    layout.add (makeFloat (ids::massTone, 2, "Mass Tone", { -1.0f, 1.0f, 0.01f }, toneText, percentFromText));
    layout.add (makeFloat (ids::massDrive, 2, "Mass Drive", { -18.0f, 18.0f, 0.1f }, driveText, nullptr));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::liftProfile, 2 }, "Lift Profile", liftProfileNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::liftAscend, 3 }, "Lift Ascend", false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::massVoicing, 3 }, "Mass Voicing", massVoicingNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::liftBloom, 4 }, "Lift Bloom", true));

    return layout;
}

} // namespace vell
