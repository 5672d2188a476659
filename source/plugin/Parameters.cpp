#include "Parameters.h"

#include "ParameterIds.h"
#include "ParameterText.h"
#include "engine/ControlRanges.h"
#include "lift/LiftStyle.h"

namespace vell
{

juce::StringArray liftProfileNames()
{
    juce::StringArray names;
    for (int profile = 0; profile < numLiftProfiles; ++profile)
        names.add (juce::String (std::string (liftStyleNames[(size_t) profile])));
    return names;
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

    juce::NormalisableRange<float> rangeWithStep (ControlRange range, float step)
    {
        return { range.minimum, range.maximum, step };
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout makeParameters()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ids::mass, 1, "Mass", rangeWithStep (massControlRange, 0.001f), percentText, percentFromText));
    layout.add (makeFloat (ids::lift, 1, "Lift", rangeWithStep (liftControlRange, 0.001f), percentText, percentFromText));
    layout.add (makeFloat (ids::massTone, 2, "Mass Tone", rangeWithStep (toneControlRange, 0.01f), toneText, percentFromText));
    layout.add (makeFloat (ids::massDrive, 2, "Mass Drive", rangeWithStep (driveControlRange, 0.1f), driveText, nullptr));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::liftProfile, 2 }, "Lift Profile", liftProfileNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::liftAscend, 3 }, "Lift Ascend", false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::massVoicing, 3 }, "Mass Voicing", massVoicingNames(), 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::liftBloom, 4 }, "Lift Bloom", true));

    return layout;
}

} // namespace vell
