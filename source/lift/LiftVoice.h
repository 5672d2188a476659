#pragma once

#include "LiftRun.h"
#include "LiftVoiceCatalogue.h"
#include "dsp/FilterRates.h"

#include <concepts>

namespace vell
{

// What the Lift bank asks of every voice, alike for all. prepare sizes the voice's delay lines
// for a rate and channel count (the only call that allocates); clear returns it to silence;
// process plays a run of frames of numChannels (1 or 2, at most the prepared count).
//
// And which voice of the catalogue it is (facts): its name and the traits the rest of the product
// decides by are read there, so that nothing outside it compares style numbers.
template <typename Voice>
concept LiftVoice = requires (Voice voice, double sampleRate, int numChannels, const LiftRun& run,
                              LiftRunOutput& output, const FilterRates& rates) {
    { Voice::facts } -> std::same_as<const LiftVoiceFacts&>;
    voice.prepare (sampleRate, numChannels);
    { voice.clear() } noexcept;
    { voice.process (run, output, rates) } noexcept -> std::same_as<void>;
};

// The state a voice does not have: takes no room and clears to nothing.
struct NoVoiceState
{
};

} // namespace vell
