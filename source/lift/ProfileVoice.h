#pragma once

#include "dsp/FilterRates.h"
#include "DelayLine.h"
#include "LiftVoiceOutput.h"
#include "ProfileRow.h"
#include "SpiralBandTable.h"
#include "SweepHighPass.h"

namespace vell
{

// Per-channel state of a profile voice (Classic, Air, Spiral, Surge).
struct ProfileChannelState
{
    DelayLine diffuser1;
    DelayLine diffuser2;
    DelayLine feedbackLine;
    SweepHighPass sweep;
    float damping = 0.0f;
    float bandLow[3] = {};      // Spiral's three band-pass low-pass pairs
    float bandHigh[3] = {};
    float previousInput = 0.0f; // Surge: the undriven layer input of the last frame
    bool hasPrevious = false;

    void prepare (double sampleRate, const ProfileRow& row, int channel);
    void clear() noexcept;
};

// The shared profile voice: a high-pass sweep over the direct signal feeding two all-pass
// diffusers and a damped, cross-fed feedback line per channel. Spiral adds three endlessly
// rising band-passes, Surge an antialiased, driven cubic layer.
//
// No latency on the direct path. Allocates nothing (ProfileChannelState::prepare does).
// Audio thread. channels must hold numChannels prepared states; input is not modified.
LiftVoiceOutput processProfileVoice (int slot,
                                     ProfileChannelState* channels,
                                     float& bandPhase,
                                     const SpiralBandTable& bandTable,
                                     const FilterRates& rates,
                                     const float* input,
                                     int numChannels,
                                     float lift) noexcept;

} // namespace vell
