#pragma once

#include "engine/ParameterTable.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vell::lv2
{

// The LV2 plug-in's ports, by index. Hosts keep sessions by symbol, but some remember indices
// too, so a port never moves: the parameters come last, in the parameter table's order, and a
// new parameter only adds a port at the end.
enum class Port : std::uint32_t
{
    inLeft,
    inRight,
    outLeft,
    outRight,
    enabled,       // the host's bypass: 0 passes the input through
    latency,       // always 0 frames
    gainReduction, // the meters, as the editor shows them
    liftHighPass,
    ambienceLevel,
    inputPeak,
    outputPeak,
    firstParameter
};

inline constexpr std::uint32_t indexOf (Port port) noexcept { return (std::uint32_t) port; }

inline constexpr std::uint32_t portOf (Parameter parameter) noexcept
{
    return indexOf (Port::firstParameter) + (std::uint32_t) parameter;
}

inline constexpr std::uint32_t numPorts = indexOf (Port::firstParameter) + (std::uint32_t) numParameters;

enum class PortKind
{
    audioInput,
    audioOutput,
    controlInput,
    controlOutput
};

// What the description says of each port before the parameters (which the parameter table
// describes). Ranges of output ports are hints for a host's display.
struct FixedPortSpec
{
    Port port;
    PortKind kind;
    std::string_view symbol; // sessions store it: it never changes
    std::string_view name;
    float minimum = 0.0f;
    float maximum = 0.0f;
    std::string_view unit = {}; // an LV2 unit's local name ("db", "hz", "frame"), or none
};

inline constexpr std::array<FixedPortSpec, indexOf (Port::firstParameter)> fixedPorts { {
    { Port::inLeft, PortKind::audioInput, "in_l", "In Left" },
    { Port::inRight, PortKind::audioInput, "in_r", "In Right" },
    { Port::outLeft, PortKind::audioOutput, "out_l", "Out Left" },
    { Port::outRight, PortKind::audioOutput, "out_r", "Out Right" },
    { Port::enabled, PortKind::controlInput, "enabled", "Enabled", 0.0f, 1.0f },
    { Port::latency, PortKind::controlOutput, "latency", "Latency", 0.0f, 0.0f, "frame" },
    { Port::gainReduction, PortKind::controlOutput, "gainReduction", "Gain Reduction", 0.0f, 24.0f, "db" },
    { Port::liftHighPass, PortKind::controlOutput, "liftHighPass", "Lift High-Pass", 0.0f, 20000.0f, "hz" },
    { Port::ambienceLevel, PortKind::controlOutput, "ambienceLevel", "Ambience Level", 0.0f, 1.0f, "coef" },
    { Port::inputPeak, PortKind::controlOutput, "inputPeak", "Input Peak", 0.0f, 1.0f, "coef" },
    { Port::outputPeak, PortKind::controlOutput, "outputPeak", "Output Peak", 0.0f, 1.0f, "coef" },
} };

static_assert ([] {
    for (std::size_t i = 0; i < fixedPorts.size(); ++i)
        if (indexOf (fixedPorts[i].port) != i)
            return false;
    return true;
}(), "every fixed port sits at its own index");

} // namespace vell::lv2
