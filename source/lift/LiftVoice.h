#pragma once

#include "LiftRun.h"
#include "LiftVoiceOutput.h"
#include "dsp/FilterRates.h"

#include <concepts>

namespace vell
{

// What the Lift bank asks of every voice, alike for all six. prepare sizes the voice's delay
// lines for a rate and channel count (the only call that allocates); clear returns it to
// silence; process plays a run of frames of numChannels (1 or 2, at most the prepared count).
template <typename Voice>
concept LiftVoice = requires (Voice voice, double sampleRate, int numChannels, const LiftRun& run,
                              LiftRunOutput& output, const FilterRates& rates) {
    voice.prepare (sampleRate, numChannels);
    { voice.clear() } noexcept;
    { voice.process (run, output, rates) } noexcept -> std::same_as<void>;
};

// The state a voice does not have: takes no room and clears to nothing.
struct NoVoiceState
{
};

// One frame through a voice as a run of one: two floats in, the frame's results out (channel 1
// stays 0 in mono).
template <typename Voice>
LiftVoiceOutput processOneFrame (Voice& voice, const float* input, int numChannels, float lift,
                                 const FilterRates& rates) noexcept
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

} // namespace vell
