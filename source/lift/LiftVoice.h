#pragma once

#include "LiftVoiceOutput.h"
#include "dsp/FilterRates.h"

#include <concepts>

namespace vell
{

// What the Lift bank asks of every voice, alike for all six. prepare sizes the voice's delay
// lines for a rate and channel count (the only call that allocates); clear returns it to
// silence; process runs one frame of numChannels (1 or 2, at most the prepared count) at a
// Lift amount, leaving the input alone. A voice keeps only the state its own sound needs.
template <typename Voice>
concept LiftVoice = requires (Voice voice, double sampleRate, int numChannels, const float* input, float lift,
                              const FilterRates& rates) {
    voice.prepare (sampleRate, numChannels);
    { voice.clear() } noexcept;
    { voice.process (input, numChannels, lift, rates) } noexcept -> std::same_as<LiftVoiceOutput>;
};

// The state a voice does not have: takes no room and clears to nothing.
struct NoVoiceState
{
};

} // namespace vell
