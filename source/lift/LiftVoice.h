#pragma once

#include "LiftRun.h"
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

} // namespace vell
