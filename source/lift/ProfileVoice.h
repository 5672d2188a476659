#pragma once

#include "DelayLine.h"
#include "LiftVoice.h"
#include "ProfileRow.h"
#include "SpiralBandTable.h"
#include "SweepHighPass.h"
#include "dsp/FilterRates.h"

#include <type_traits>

namespace vell
{

// The per-channel state every profile voice has.
struct ProfileLines
{
    DelayLine diffuser1;
    DelayLine diffuser2;
    DelayLine feedbackLine;
    SweepHighPass sweep;
    float damping = 0.0f;

    void prepare (double sampleRate, const ProfileRow& row, int channel);
    void clear() noexcept;
};

// Spiral's three band-pass low-pass pairs, per channel.
struct SpiralBandState
{
    float bandLow[3] = {};
    float bandHigh[3] = {};
};

// Surge's memory of the undriven layer input, per channel.
struct SurgeHistory
{
    float previousInput = 0.0f;
    bool hasPrevious = false;
};

// Spiral's barber-pole phase and its coefficient table's steps, once per voice.
struct SpiralBands
{
    SpiralBandSteps steps {};
    float phase = 0.0f;
};

template <LiftStyle style>
struct ProfileChannel : ProfileLines
{
    [[no_unique_address]] std::conditional_t<liftVoiceFacts (style).hasSpiralBands, SpiralBandState, NoVoiceState> bands;
    [[no_unique_address]] std::conditional_t<liftVoiceFacts (style).hasDrivenLayer, SurgeHistory, NoVoiceState> history;
};

// The shared profile voice (Classic, Air, Spiral, Surge by style): a high-pass sweep over the
// direct signal feeding two all-pass diffusers and a damped, cross-fed feedback line per
// channel. Spiral adds three endlessly rising band-passes, Surge an antialiased, driven cubic
// layer.
//
// No latency on the direct path. prepare allocates (delay lines); clear and process run on the
// audio thread without allocating.
template <LiftStyle style>
class ProfileVoice
{
public:
    static constexpr const LiftVoiceFacts& facts = liftVoiceFacts (style);
    static constexpr bool hasSpiralBands = facts.hasSpiralBands;

    void prepare (double sampleRate, int numChannels);
    void clear() noexcept;
    void process (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept;

private:
    template <LiftStyle>
    friend struct ProfileVoiceInspector; // the test suite looks inside

    ProfileChannel<style> channels[2];
    [[no_unique_address]] std::conditional_t<hasSpiralBands, SpiralBands, NoVoiceState> spiral;
};

extern template class ProfileVoice<LiftStyle::classic>;
extern template class ProfileVoice<LiftStyle::air>;
extern template class ProfileVoice<LiftStyle::spiral>;
extern template class ProfileVoice<LiftStyle::surge>;

} // namespace vell
