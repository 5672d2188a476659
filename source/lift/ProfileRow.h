#pragma once

#include <array>

namespace vell
{

// The constants that make Classic, Air, Spiral and Surge sound different while sharing one
// design. Delay times are per channel (0, 1) in seconds; everything else is single precision.
struct ProfileRow
{
    double diffuser1Seconds[2];
    double diffuser2Seconds[2];
    double feedbackSeconds[2];
    float sweepSpanHz;   // high-pass rise above 32 Hz at full Lift
    float dampingHz;     // feedback damping corner at Lift 0
    float dampingTiltHz; // subtracted from the damping corner per unit of Lift
    float wetGain;       // ambience level, times Lift squared
    float feedbackBase;
    float feedbackSlope;
    float diffusion1;    // first all-pass coefficient
    float diffusion2;    // second all-pass coefficient
    float selfFeed;      // own feedback line into the damping filter
    float crossFeed;     // other channel's feedback line into the damping filter
    float tapMix;        // diffuser output in the ambience
    float dampedMix;     // damped feedback in the ambience
    float directDuck;    // direct-path reduction, times Lift squared
};

// By style: the profiles are the first styles (LiftVoiceCatalogue.h).
inline constexpr std::array<ProfileRow, 4> profileRows {{
    { { 0.0131, 0.0173 }, { 0.0293, 0.0227 }, { 0.1493, 0.1913 },
      1460.0f, 4500.0f, 1250.0f, 0.52f, 0.28f, 0.29f, 0.62f, 0.54f, 0.76f, 0.24f, 0.16f, 0.84f, 0.11f },
    { { 0.0221, 0.0347 }, { 0.0391, 0.0257 }, { 0.1117, 0.1531 },
      728.0f, 6800.0f, -1100.0f, 0.72f, 0.31f, 0.28f, 0.68f, 0.63f, 0.89f, 0.11f, 0.19f, 0.81f, 0.11f },
    { { 0.0117, 0.0191 }, { 0.0301, 0.0241 }, { 0.1277, 0.1583 },
      970.0f, 6100.0f, 550.0f, 0.56f, 0.28f, 0.27f, 0.61f, 0.56f, 0.79f, 0.21f, 0.22f, 0.78f, 0.14f },
    { { 0.0103, 0.0151 }, { 0.0197, 0.0241 }, { 0.0919, 0.1333 },
      2568.0f, 5700.0f, 900.0f, 0.77f, 0.26f, 0.29f, 0.57f, 0.50f, 0.75f, 0.25f, 0.27f, 0.73f, 0.21f },
}};

} // namespace vell
