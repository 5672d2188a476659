#pragma once

#include <limits>

namespace vell
{

// What the Mass stage derives from its four smoothed settings alone (Mass m, Tone t, drive d,
// Voicing f). They only move during a ramp, so the stage recomputes these when one of them
// changes and otherwise reuses them frame after frame. Audio thread; plain data.
struct MassControls
{
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN(); // equals nothing

    float m = unset, t = unset, d = unset, f = unset; // the settings these were derived from

    float threshold = 0.0f;       // T = 0.57 - 0.43 m
    float reductionDepth = 0.0f;  // 0.79 m
    float preGain = 1.0f;         // shaper drive a
    float quietMakeup = 0.0f;     // 1.55 m, the makeup that shrinks as the envelope grows
    float loudMakeup = 0.0f;      // 1.75 m^2, the makeup that grows with the envelope
    float driveMakeup = 1.0f;     // 1 + 0.45 m max (0, d - 1) / (d + 1)
    float presence = 0.0f;        // presence shelf depth
    float bandGain = 0.0f;        // Focus boost
    float bandPrewarp = 0.0f;     // Focus g, 0 in Tilt
    float bandNormaliser = 0.0f;  // Focus h
    float tilt = 0.0f;            // tau = (1 - f) t
    float wet = 0.0f;             // w = 0.84 m

    bool isFor (float mass, float tone, float drive, float voicing) const noexcept
    {
        return mass == m && tone == t && drive == d && voicing == f;
    }
};

} // namespace vell
