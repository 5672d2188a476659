#pragma once

#include "ParameterTable.h"
#include "lift/LiftVoiceCatalogue.h"

#include "dsp/FiniteValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace vell
{

// The value a host holds for each parameter, in the table's order and each in its own units
// (choices and switches as numbers).
using HostValues = std::array<float, numParameters>;

// A fresh instance's.
inline constexpr HostValues defaultHostValues = []
{
    HostValues values {};
    for (const auto& spec : parameterTable)
        values[(std::size_t) spec.parameter] = spec.defaultValue;
    return values;
}();

// A choice or switch from the value a host holds for it. A host may write any float into a
// control (LV2 hosts do): beyond a range reads as its end, and infinity or NaN as 0 held to the
// range. A choice is the nearest item, a switch is on from one half.
inline float heldHostValue (const HostValues& values, Parameter parameter) noexcept
{
    const auto& spec = specOf (parameter);
    return std::clamp (finiteOrZero (values[(std::size_t) parameter]), spec.minimum, spec.maximum);
}

inline int hostChoice (const HostValues& values, Parameter parameter) noexcept
{
    return (int) std::nearbyint (heldHostValue (values, parameter));
}

inline bool hostSwitch (const HostValues& values, Parameter parameter) noexcept
{
    return heldHostValue (values, parameter) >= 0.5f;
}

// The one Lift style the host's three style parameters select.
inline LiftStyle liftStyleFromHost (const HostValues& values) noexcept
{
    return liftStyleFor (hostChoice (values, Parameter::liftProfile), hostSwitch (values, Parameter::liftAscend),
                         hostSwitch (values, Parameter::liftBloom));
}

// The controls the engine plays by, a fresh instance's by default. Whatever arrives is made safe
// by the engine (non-finite values read as 0, everything is held to its range, a style number
// outside the table as its nearest end), so a caller hands over what it has without checking it.
struct EngineSettings
{
    float mass = specOf (Parameter::mass).defaultValue;
    float lift = specOf (Parameter::lift).defaultValue;
    float massTone = specOf (Parameter::massTone).defaultValue;   // -1 warm .. +1 bright
    float massDrive = specOf (Parameter::massDrive).defaultValue; // dB
    LiftStyle liftStyle = liftStyleFromHost (defaultHostValues);
    int massVoicing = (int) specOf (Parameter::massVoicing).defaultValue; // Tilt, Focus
};

// The settings a host's parameters make: the continuous ones as they are (the engine makes them
// safe), the style as its three parameters select it, Mass Voicing's two items as a switch.
inline EngineSettings settingsFromHostValues (const HostValues& values) noexcept
{
    return { .mass = values[(std::size_t) Parameter::mass],
             .lift = values[(std::size_t) Parameter::lift],
             .massTone = values[(std::size_t) Parameter::massTone],
             .massDrive = values[(std::size_t) Parameter::massDrive],
             .liftStyle = liftStyleFromHost (values),
             .massVoicing = hostSwitch (values, Parameter::massVoicing) ? 1 : 0 };
}

// What a block leaves for the meters.
struct EngineMeters
{
    float gainReductionDb = 0.0f; // deepest Mass gain reduction of the block, dB >= 0
    float liftHighPassHz = 0.0f;  // Lift sweep corner of the last processed frame, 0 = none
    float ambienceLevel = 0.0f;   // peak of the Lift ambience over the block
};

} // namespace vell
