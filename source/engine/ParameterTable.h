#pragma once

#include "lift/LiftVoiceCatalogue.h"

#include <array>
#include <span>
#include <string_view>

namespace vell
{

// The eight parameters a host sees, in the order it lists them. The plug-in's parameter layout,
// its saved state, the renderer's options and help, the web module and the engine's ranges are
// all made from this table; nothing else writes down a parameter's facts.
enum class Parameter : int
{
    mass,
    lift,
    massTone,
    massDrive,
    liftProfile,
    liftAscend,
    massVoicing,
    liftBloom
};

inline constexpr int numParameters = (int) Parameter::liftBloom + 1;

enum class ParameterKind
{
    continuous, // a value in its own units, moving in steps
    choice,     // an item of a list, by position
    toggle      // off (0) or on (1)
};

// How a value reads as text (ParameterText.h).
enum class TextForm
{
    percent,       // 0.5 -> "50%"
    hundredths,    // -0.2 -> "-20", 0 -> "Center"
    decibels,      // 3.5 -> "+3.5 dB"
    choiceName,    // the item's name
    onOff          // "On" / "Off"
};

struct ParameterSpec
{
    Parameter parameter;
    std::string_view id;   // hosts and saved states store it: it never changes
    std::string_view name; // what a host lists
    ParameterKind kind;
    float minimum;
    float maximum;
    float step; // the smallest change a host can make
    float defaultValue;
    std::string_view unit; // of the value in its own units; empty for plain fractions and choices
    TextForm textForm;
    std::span<const std::string_view> choices; // item names, in order
    int sinceVersion; // the release that brought it: a state saved before it lacks it

    // On the renderer's command line: --optionWord VALUE (empty: not an option of its own).
    std::string_view optionWord;
    std::string_view summary;        // what the option sets, for the help
    std::string_view minimumMeaning; // what each end means, where it is not just a number
    std::string_view maximumMeaning;

    constexpr bool contains (float value) const noexcept { return value >= minimum && value <= maximum; }
};

// The Lift profiles are the first styles; the profile parameter offers them by name.
inline constexpr std::span<const std::string_view> liftProfileChoices { liftStyleNames.data(), numLiftProfiles };
inline constexpr std::array<std::string_view, 2> massVoicingChoices { "Tilt", "Focus" };

inline constexpr std::array<ParameterSpec, numParameters> parameterTable { {
    { Parameter::mass, "mass", "Mass", ParameterKind::continuous, 0.0f, 1.0f, 0.001f, 0.0f, "",
      TextForm::percent, {}, 1, "mass", "Mass amount", "", "" },
    { Parameter::lift, "lift", "Lift", ParameterKind::continuous, 0.0f, 1.0f, 0.001f, 0.0f, "",
      TextForm::percent, {}, 1, "lift", "Lift amount", "", "" },
    { Parameter::massTone, "massTone", "Mass Tone", ParameterKind::continuous, -1.0f, 1.0f, 0.01f, 0.0f, "",
      TextForm::hundredths, {}, 2, "tone", "Mass tone", "warm", "bright" },
    { Parameter::massDrive, "massDrive", "Mass Drive", ParameterKind::continuous, -18.0f, 18.0f, 0.1f, 0.0f, "dB",
      TextForm::decibels, {}, 2, "drive", "Mass input drive", "", "" },
    { Parameter::liftProfile, "liftProfile", "Lift Profile", ParameterKind::choice, 0.0f, (float) (numLiftProfiles - 1),
      1.0f, 0.0f, "", TextForm::choiceName, liftProfileChoices, 2, "", "", "", "" },
    { Parameter::liftAscend, "liftAscend", "Lift Ascend", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, "",
      TextForm::onOff, {}, 3, "", "", "", "" },
    { Parameter::massVoicing, "massVoicing", "Mass Voicing", ParameterKind::choice, 0.0f, 1.0f, 1.0f, 0.0f, "",
      TextForm::choiceName, massVoicingChoices, 3, "voicing", "Mass voicing", "", "" },
    { Parameter::liftBloom, "liftBloom", "Lift Bloom", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, "",
      TextForm::onOff, {}, 4, "", "", "", "" },
} };

constexpr const ParameterSpec& specOf (Parameter parameter) noexcept
{
    return parameterTable[(std::size_t) parameter];
}

// The parameter that holds each of the settings a Lift style is chosen by.
constexpr Parameter parameterOf (StyleParameter setting) noexcept
{
    switch (setting)
    {
        case StyleParameter::profile: return Parameter::liftProfile;
        case StyleParameter::ascend: return Parameter::liftAscend;
        case StyleParameter::bloom: return Parameter::liftBloom;
    }
    return Parameter::liftProfile;
}

// The release whose states hold every parameter the first one had: later ones are brought
// forward when such a state loads.
inline constexpr int firstRelease = 1;

static_assert ([] {
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& spec = parameterTable[i];
        if ((std::size_t) spec.parameter != i || ! (spec.minimum < spec.maximum) || ! spec.contains (spec.defaultValue))
            return false;
        if (spec.kind == ParameterKind::choice && spec.choices.size() != (std::size_t) (spec.maximum - spec.minimum) + 1)
            return false;
    }
    return true;
}(), "every parameter sits at its own place, its default within its range, a name for every choice");

} // namespace vell
