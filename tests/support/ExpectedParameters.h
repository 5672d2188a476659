#pragma once

// The parameters as hosts, saved projects and users know them, written out by hand: the oracle
// the product's parameter table, the plug-in's parameters, the renderer and the test hosts are
// checked against. Hosts store the IDs and users read the names and texts, so a change here is
// a change every user sees. Plain C++, no product header: the raw VST3 host includes it too.

#include <array>
#include <string_view>
#include <vector>

namespace vell::expected
{

enum class Kind
{
    continuous,
    choice,
    toggle
};

struct ParameterRow
{
    std::string_view id;
    std::string_view name;
    Kind kind;
    float minimum;
    float maximum;
    float step;
    float defaultValue;
    int sinceVersion;
    std::vector<std::string_view> choices;
    std::string_view defaultText;  // what a host shows for a fresh instance
    std::string_view renderOption; // the renderer's option for it, empty if none

    // Where a fresh instance sits between the ends, as a host holds it.
    double defaultNormalised() const { return (defaultValue - minimum) / (double) (maximum - minimum); }

    // The number of steps a host offers: 0 for a continuous value, items - 1 for a choice.
    int stepCount() const { return kind == Kind::continuous ? 0 : (int) (maximum - minimum); }
};

// In the order hosts list them.
inline const std::array<ParameterRow, 8> parameters { {
    { "mass", "Mass", Kind::continuous, 0.0f, 1.0f, 0.001f, 0.0f, 1, {}, "0%", "--mass" },
    { "lift", "Lift", Kind::continuous, 0.0f, 1.0f, 0.001f, 0.0f, 1, {}, "0%", "--lift" },
    { "massTone", "Mass Tone", Kind::continuous, -1.0f, 1.0f, 0.01f, 0.0f, 2, {}, "Center", "--tone" },
    { "massDrive", "Mass Drive", Kind::continuous, -18.0f, 18.0f, 0.1f, 0.0f, 2, {}, "0.0 dB", "--drive" },
    { "liftProfile", "Lift Profile", Kind::choice, 0.0f, 3.0f, 1.0f, 0.0f, 2, { "Classic", "Air", "Spiral", "Surge" }, "Classic", "" },
    { "liftAscend", "Lift Ascend", Kind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, 3, {}, "Off", "" },
    { "massVoicing", "Mass Voicing", Kind::choice, 0.0f, 1.0f, 1.0f, 0.0f, 3, { "Tilt", "Focus" }, "Tilt", "--voicing" },
    { "liftBloom", "Lift Bloom", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 4, {}, "On", "" },
} };

} // namespace vell::expected
