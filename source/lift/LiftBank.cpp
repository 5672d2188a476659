#include "LiftBank.h"

#include <algorithm>

namespace vell
{

void LiftBank::prepare (const LiftSetup& setup)
{
    rates = setup.rates;
    modeFadeSamples = std::max (1, setup.modeFadeSamples);
    preparedChannels = std::clamp (setup.numChannels, 1, 2);

    forEachVoice ([&] (LiftVoice auto& voice) { voice.prepare (setup.sampleRate, preparedChannels); });
}

void LiftBank::reset()
{
    clearState();

    for (int slot = 0; slot < numModes; ++slot)
        gains[(size_t) slot].jump (slot == 0 ? 1.0f : 0.0f);

    selectedMode = 0;
}

void LiftBank::clearState()
{
    for (int slot = 0; slot < numModes; ++slot)
        clearSlot (slot);
}

void LiftBank::clearSlot (int slot) noexcept
{
    withVoice (slot, [] (LiftVoice auto& voice) noexcept { voice.clear(); });
}

void LiftBank::selectMode (int mode, bool immediate)
{
    if (! immediate && mode == selectedMode)
        return;

    selectedMode = mode;

    // Every slot not yet at its new target restarts from where it stands with the full fade
    // length, so all ramps end together and the gains keep summing to 1 even when a switch
    // interrupts another.
    for (int slot = 0; slot < numModes; ++slot)
    {
        auto& gain = gains[(size_t) slot];
        const float target = slot == mode ? 1.0f : 0.0f;

        if (immediate)
        {
            gain.jump (target);
            continue;
        }

        gain.target = target;

        if (target != gain.current)
        {
            gain.remaining = modeFadeSamples;
            gain.step = (target - gain.current) / (float) modeFadeSamples;
        }
        else
        {
            gain.current = target;
            gain.remaining = 0;
        }
    }
}

LiftVoiceOutput LiftBank::runVoice (int slot, const float* input, int numChannels, float lift) noexcept
{
    LiftVoiceOutput out;
    withVoice (slot, [&] (LiftVoice auto& voice) noexcept { out = voice.process (input, numChannels, lift, rates); });
    return out;
}

LiftVoiceOutput LiftBank::crossFade (const float* input, int numChannels, float lift) noexcept
{
    LiftVoiceOutput mix;

    for (int slot = 0; slot < numModes; ++slot)
    {
        auto& gain = gains[(size_t) slot];

        if (gain.isIdleAt (0.0f))
            continue;

        const float g = gain.advance();

        if (! (g > 0.0f))
        {
            // Faded out: the voice restarts from silence the next time it is faded in.
            clearSlot (slot);
            continue;
        }

        const auto voice = runVoice (slot, input, numChannels, lift);

        for (int c = 0; c < numChannels; ++c)
            mix.sample[c] += g * voice.sample[c];

        mix.highPassHz += g * voice.highPassHz;
        mix.ambiencePeak += g * voice.ambiencePeak;
    }

    return mix;
}

void LiftBank::process (float* frame, int numChannels, float lift, float& highPassHz, float& ambienceLevel) noexcept
{
    // Before prepare there are no delay lines to run: pass the frame through. The profile
    // voices size lines only for the prepared channels, so never run more than that.
    if (preparedChannels == 0)
        return;

    numChannels = std::clamp (numChannels, 1, preparedChannels);
    const float input[2] = { frame[0], frame[1] };

    // Outside a fade the selected slot plays alone at gain 1, which is not multiplied in.
    const auto out = gains[(size_t) selectedMode].isIdle()
                         ? runVoice (selectedMode, input, numChannels, lift)
                         : crossFade (input, numChannels, lift);

    frame[0] = out.sample[0];
    frame[1] = out.sample[1];
    highPassHz = out.highPassHz;
    ambienceLevel = std::max (ambienceLevel, out.ambiencePeak);
}

int LiftBank::currentMode() const noexcept
{
    return selectedMode;
}

float LiftBank::slotGain (int slot) const noexcept
{
    return gains[(size_t) slot].current;
}

} // namespace vell
