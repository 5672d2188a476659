#pragma once

namespace vell
{

// Running state of the Mass stage for one channel; all zero when cleared.
struct MassChannelState
{
    float detectorLowpass = 0.0f;     // 120 Hz low-pass of the clamped input: detector and bass return
    float presenceLowpass = 0.0f;     // 1850 Hz low-pass behind the presence shelf
    float tiltLowpass = 0.0f;         // 680 Hz low-pass behind the tilt voicing
    float previousShaperInput = 0.0f; // last shaper input before drive, for the antialiasing
    float focusState1 = 0.0f;         // Focus band-pass integrators
    float focusState2 = 0.0f;
};

} // namespace vell
