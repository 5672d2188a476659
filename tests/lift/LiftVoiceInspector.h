#pragma once

#include "lift/AscendVoice.h"
#include "lift/ProfileVoice.h"

namespace vell
{

// Test-only views of a voice's private state (each voice names its inspector as a friend).
template <LiftStyle style>
struct ProfileVoiceInspector
{
    const ProfileVoice<style>& voice;

    const ProfileChannel<style>& channel (int c) const { return voice.channels[c]; }

    // Spiral's barber-pole phase; 0 for the profiles without the bands.
    float spiralPhase() const
    {
        if constexpr (ProfileVoice<style>::hasSpiralBands)
            return voice.spiral.phase;
        return 0.0f;
    }
};

template <LiftStyle style>
ProfileVoiceInspector (const ProfileVoice<style>&) -> ProfileVoiceInspector<style>;

struct AscendVoiceInspector
{
    AscendVoice& voice;

    // The rising layer alone, one frame at a time, as the voice's own pass makes it.
    float nextRisingLayerSample (float lift, const FilterRates& rates) const { return voice.nextRisingLayerSample (lift, rates); }
};

} // namespace vell
