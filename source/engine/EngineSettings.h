#pragma once

#include "lift/LiftStyle.h"

namespace vell
{

// The eight controls as the host sees them, each in its own units. Whatever arrives is made safe
// by the engine (non-finite values read as 0, everything is held to its range), so a caller
// hands over what it has without checking it.
struct EngineSettings
{
    float mass = 0.0f;      // 0..1
    float lift = 0.0f;      // 0..1
    float massTone = 0.0f;  // -1 warm .. +1 bright
    float massDrive = 0.0f; // dB
    int liftProfile = 0;    // the profile choice: Classic, Air, Spiral, Surge
    bool liftAscend = false;
    int massVoicing = 0;    // the voicing choice: Tilt, Focus
    bool liftBloom = true;
};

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
