#pragma once

namespace vell
{

// The span of each control in its own units: the plug-in's parameters offer exactly these, the
// engine holds whatever arrives to them, and the renderer checks its options against them.
struct ControlRange
{
    float minimum;
    float maximum;
};

inline constexpr ControlRange massControlRange { 0.0f, 1.0f };
inline constexpr ControlRange liftControlRange { 0.0f, 1.0f };
inline constexpr ControlRange toneControlRange { -1.0f, 1.0f };     // -1 warm .. +1 bright
inline constexpr ControlRange driveControlRange { -18.0f, 18.0f };  // Mass input drive, dB

} // namespace vell
