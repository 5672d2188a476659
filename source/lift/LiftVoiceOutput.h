#pragma once

namespace vell
{

// What a Lift voice hands back for one frame. Channel 1 stays 0 in mono.
struct LiftVoiceOutput
{
    float sample[2] = { 0.0f, 0.0f };
    float highPassHz = 0.0f;   // this frame's sweep corner, already limited to maxFilterHz
    float ambiencePeak = 0.0f; // largest |wet| over the frame's channels
};

} // namespace vell
