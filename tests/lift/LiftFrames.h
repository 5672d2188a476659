#pragma once

#include "lift/LiftBank.h"
#include "lift/LiftVoice.h"

#include <algorithm>

namespace vell::test
{

// What a Lift voice hands back for one frame. Channel 1 stays 0 in mono.
struct LiftVoiceOutput
{
    float sample[2] = { 0.0f, 0.0f };
    float highPassHz = 0.0f;   // this frame's sweep corner, already limited to maxFilterHz
    float ambiencePeak = 0.0f; // largest |wet| over the frame's channels
};

// One frame through a voice as a run of one: two floats in, the frame's results out.
template <LiftVoice Voice>
LiftVoiceOutput processOneFrame (Voice& voice, const float* input, int numChannels, float lift, const FilterRates& rates)
{
    LiftAmounts amounts;
    amounts.fill (&lift, 1);
    const float* channels[2] = { &input[0], &input[1] };

    LiftVoiceOutput result;
    LiftRunOutput output { { &result.sample[0], &result.sample[1] }, &result.ambiencePeak };
    voice.process (LiftRun (channels, numChannels, amounts, 1), output, rates);
    result.highPassHz = output.highPassHz;
    return result;
}

// One frame of two floats through the bank as a run of one, in place.
inline LiftMeters processFrame (LiftBank& bank, float* frame, int numChannels, float lift)
{
    float* const samples[2] = { &frame[0], &frame[1] };
    return bank.process (samples, numChannels, &lift, 1);
}

// Any number of frames through the bank in runs, as the engine hands them over.
inline LiftMeters processInRuns (LiftBank& bank, float* const* samples, int numChannels, const float* lift, int numFrames)
{
    LiftMeters meters;
    playInRuns (numFrames, [&] (int first, int count)
    {
        float* const run[2] = { samples[0] + first, samples[1] + first };
        foldMeters (meters, bank.process (run, numChannels, lift + first, count));
        return count;
    });
    return meters;
}

} // namespace vell::test
