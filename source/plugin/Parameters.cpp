/*
 * Builds the framework's parameters from the specs in the parameter table. makeParameters walks
 * the table and makeParameter picks the class by the spec's kind; continuous parameters also get
 * their text conversions, chosen by text form.
 */
#include "Parameters.h"

#include "ParameterText.h"

namespace vell
{
namespace
{
    juce::String stringOf (std::string_view text)
    {
        // A string_view need not end in a zero byte, so the length is passed along.
        return juce::String (text.data(), text.size());
    }

    using ToText = juce::String (*) (float, int);
    using FromText = float (*) (const juce::String&);

    // Called for continuous parameters only; one with a choice or on/off form would show as a
    // percentage.
    ToText toTextFor (TextForm form)
    {
        switch (form)
        {
            case TextForm::hundredths: return toneText;
            case TextForm::decibels: return driveText;
            case TextForm::percent:
            case TextForm::choiceName:
            case TextForm::onOff: break;
        }
        return percentText;
    }

    // Percentages and hundredths are typed as the numbers they show ("50" is 0.5); a decibel
    // text is read by the framework as the number it starts with.
    FromText fromTextFor (TextForm form)
    {
        return form == TextForm::decibels ? nullptr : percentFromText;
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
    {
        // The version hint is the release in which the parameter appeared; loading an older
        // state relies on it (see SavedState).
        const juce::ParameterID id { stringOf (spec.id), spec.sinceVersion };
        const auto name = stringOf (spec.name);

        switch (spec.kind)
        {
            // The default is held as a float for every kind: here it is an item's index, for a
            // toggle 0.5 and above means on.
            case ParameterKind::choice:
                return std::make_unique<juce::AudioParameterChoice> (id, name, choiceNamesOf (spec.parameter),
                                                                     (int) spec.defaultValue);
            case ParameterKind::toggle:
                return std::make_unique<juce::AudioParameterBool> (id, name, spec.defaultValue >= 0.5f);
            case ParameterKind::continuous: break;
        }

        auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (toTextFor (spec.textForm));
        // With no function set, the framework's own reading stays: "-6 dB" gives -6, where
        // percentFromText would give -0.06.
        if (const auto fromText = fromTextFor (spec.textForm))
            attributes = attributes.withValueFromStringFunction (fromText);

        // The step makes values snap to a grid counted from the minimum: with minimum 0 and step
        // 0.1, 0.234 becomes 0.2.
        return std::make_unique<juce::AudioParameterFloat> (id, name, juce::NormalisableRange<float> { spec.minimum, spec.maximum, spec.step },
                                                            spec.defaultValue, attributes);
    }
} // namespace

juce::StringArray choiceNamesOf (Parameter parameter)
{
    juce::StringArray names;
    for (const auto choice : specOf (parameter).choices)
        names.add (stringOf (choice));
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout makeParameters()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of adding sets the index getParameterIndex returns, so reordering the table
    // renumbers the parameters.
    for (const auto& spec : parameterTable)
        layout.add (makeParameter (spec));
    return layout;
}

} // namespace vell
