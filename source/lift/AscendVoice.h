#pragma once

#include "dsp/FilterRates.h"
#include "dsp/LinearRamp.h"
#include "DelayLine.h"
#include "HouseholderNetwork.h"
#include "LiftVoice.h"
#include "SweepHighPass.h"

#include <array>
#include <cstdint>

namespace vell
{

inline constexpr int sineTableSize = 512;

// One sine cycle plus a guard point, so interpolation never wraps.
using SineTable = std::array<float, sineTableSize + 1>;

// Linear interpolation in the table; any phase, only its fractional part counts.
float sineLookup (const SineTable& table, float phase) noexcept;

// The build-up voice: a high-pass sweep over the direct signal, a four-line Householder feedback
// network for ambience, and above Lift 0.72 a synthesised rising layer (a tone with two upper
// octaves plus band-limited noise) that sounds while Lift is being pushed up and dies away
// about a second after the movement stops.
//
// No latency on the direct path. Allocates only in prepare. Audio thread for clear and process.
struct AscendVoice
{
    static constexpr const LiftVoiceFacts& facts = liftVoiceFacts (LiftStyle::ascend);

    static constexpr std::uint32_t noiseSeed = 0xA841C91Du;

    SineTable sineTable {};
    HouseholderNetwork network;
    std::array<DelayLine, 2> diffusers;
    SweepHighPass sweep[2];
    float oscillatorPhase = 0.0f;
    float noiseLow = 0.0f;
    float noiseBand = 0.0f;
    std::uint32_t noiseState = noiseSeed;
    LinearRamp gate;
    float triggerLevel = 0.0f; // Lift at the last trigger, 0 when none
    int holdSamples = 1;
    int releaseSamples = 1;
    int attackSamples = 1;
    int holdRemaining = 0;

    void prepare (double sampleRate, int numChannels = 2); // sizes every line whatever the channel count
    void clear() noexcept;

    void process (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept;

private:
    friend struct AscendVoiceInspector; // the test suite looks inside

    // The mono rising layer for one frame: advances its gate, and its oscillator and noise only
    // while the gate is open.
    float nextRisingLayerSample (float lift, const FilterRates& rates) noexcept;

    template <int numChannels>
    void play (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept;
    void updateGate (float lift) noexcept;
    float nextNoiseSample() noexcept;
};

} // namespace vell
