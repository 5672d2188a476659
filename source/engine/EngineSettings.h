#pragma once

#include "ParameterTable.h"
#include "lift/LiftStyle.h"

#include "dsp/FiniteValue.h"

#include <algorithm>
#include <cmath>

namespace vell
{

// The eight controls as the host sees them, each in its own units, a fresh instance's by
// default. Whatever arrives is made safe by the engine (non-finite values read as 0, everything
// is held to its range), so a caller hands over what it has without checking it.
struct EngineSettings
{
    float mass = specOf (Parameter::mass).defaultValue;
    float lift = specOf (Parameter::lift).defaultValue;
    float massTone = specOf (Parameter::massTone).defaultValue;   // -1 warm .. +1 bright
    float massDrive = specOf (Parameter::massDrive).defaultValue; // dB
    int liftProfile = (int) specOf (Parameter::liftProfile).defaultValue;
    bool liftAscend = specOf (Parameter::liftAscend).defaultValue >= 0.5f;
    int massVoicing = (int) specOf (Parameter::massVoicing).defaultValue; // Tilt, Focus
    bool liftBloom = specOf (Parameter::liftBloom).defaultValue >= 0.5f;
};

// One control from the value a host holds for its parameter (in its own units, choices and
// switches as numbers): a choice is the nearest item, a switch is on from one half. A host may
// write any float into a control (LV2 hosts do): beyond a range reads as its end, and infinity or
// NaN as 0 held to the range, as the engine reads the continuous ones.
inline void setFromHostValue (EngineSettings& settings, Parameter parameter, float value) noexcept
{
    const auto& spec = specOf (parameter);
    const float held = std::clamp (finiteOrZero (value), spec.minimum, spec.maximum);
    const int item = (int) std::nearbyint (held);
    const bool on = held >= 0.5f;

    switch (parameter)
    {
        case Parameter::mass: settings.mass = value; break;
        case Parameter::lift: settings.lift = value; break;
        case Parameter::massTone: settings.massTone = value; break;
        case Parameter::massDrive: settings.massDrive = value; break;
        case Parameter::liftProfile: settings.liftProfile = item; break;
        case Parameter::liftAscend: settings.liftAscend = on; break;
        case Parameter::massVoicing: settings.massVoicing = on ? 1 : 0; break;
        case Parameter::liftBloom: settings.liftBloom = on; break;
    }
}

// The settings with the three style controls set as choosing the style in the editor sets them
// (an Ascend choice keeps the profile).
constexpr EngineSettings withLiftStyle (EngineSettings settings, LiftStyle style) noexcept
{
    const auto styleSettings = styleSettingsFor (style);
    settings.liftProfile = styleSettings.profile.value_or (settings.liftProfile);
    settings.liftAscend = styleSettings.ascend;
    settings.liftBloom = styleSettings.bloom;
    return settings;
}

// What a block leaves for the meters.
struct EngineMeters
{
    float gainReductionDb = 0.0f; // deepest Mass gain reduction of the block, dB >= 0
    float liftHighPassHz = 0.0f;  // Lift sweep corner of the last processed frame, 0 = none
    float ambienceLevel = 0.0f;   // peak of the Lift ambience over the block
};

} // namespace vell
