#pragma once

#include "LiftRun.h"
#include "dsp/FilterRates.h"

#include <concepts>
#include <string_view>

namespace vell
{

// What the Lift bank asks of every voice, alike for all. prepare sizes the voice's delay lines
// for a rate and channel count (the only call that allocates); clear returns it to silence;
// process plays a run of frames of numChannels (1 or 2, at most the prepared count).
//
// And what the rest of the product asks of a voice, so that nothing outside it compares style
// numbers: its name as the user reads it; whether it holds the Lift amount while its output
// fades to dry (holdsLiftWhileGateCloses); whether it plays a rising layer of its own
// (hasRisingLayer); whether its output goes through the Lift soft clip (clipsOutput).
template <typename Voice>
concept LiftVoice = requires (Voice voice, double sampleRate, int numChannels, const LiftRun& run,
                              LiftRunOutput& output, const FilterRates& rates) {
    { Voice::name } -> std::convertible_to<std::string_view>;
    { Voice::holdsLiftWhileGateCloses } -> std::convertible_to<bool>;
    { Voice::hasRisingLayer } -> std::convertible_to<bool>;
    { Voice::clipsOutput } -> std::convertible_to<bool>;
    voice.prepare (sampleRate, numChannels);
    { voice.clear() } noexcept;
    { voice.process (run, output, rates) } noexcept -> std::same_as<void>;
};

// The state a voice does not have: takes no room and clears to nothing.
struct NoVoiceState
{
};

} // namespace vell
