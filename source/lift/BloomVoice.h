#pragma once

#include "dsp/FilterRates.h"
#include "DelayLine.h"
#include "HouseholderNetwork.h"
#include "LiftVoice.h"
#include "SweepHighPass.h"

#include <array>

namespace vell
{

// The reverb bloom: a diffused send drives a four-line Householder network whose level,
// feedback and brightness grow with Lift. Above Lift 0.48 pre-delay echoes open and the direct
// signal ducks; above 0.64 it ducks further and the reverb's low end thins out. A slow triangle
// LFO moves the stereo width.
//
// No latency on the direct path. Allocates only in prepare. Audio thread for clear and process.
struct BloomVoice
{
    static constexpr const LiftVoiceFacts& facts = liftVoiceFacts (LiftStyle::bloom);

    HouseholderNetwork network;
    std::array<DelayLine, 4> diffuserLines; // first diffuser ch 0, ch 1, then second diffuser ch 0, ch 1
    std::array<DelayLine, 2> preDelays;
    SweepHighPass sweep[2];     // direct path
    float sendLow[2] = {};      // send low cut
    float sendSweep[2] = {};    // second high-pass of the pre-delay send
    SweepHighPass wetSweep[2];  // low cut of the wet sum
    float lfoPhase = 0.0f;

    void prepare (double sampleRate, int numChannels = 2); // sizes every line whatever the channel count
    void clear() noexcept;

    void process (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept;

private:
    template <int numChannels>
    void play (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept;
};

} // namespace vell
