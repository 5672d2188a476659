#include "LiftBank.h"

#include <algorithm>

namespace vell
{

void LiftBank::prepare (const LiftSetup& setup)
{
    rates = setup.rates;
    styleFadeSamples = std::max (1, setup.styleFadeSamples);
    preparedChannels = std::clamp (setup.numChannels, 1, 2);

    forEachVoice ([&] (LiftVoice auto& voice) { voice.prepare (setup.sampleRate, preparedChannels); });
}

void LiftBank::reset()
{
    clearState();

    for (int style = 0; style < numLiftStyles; ++style)
        gains[(size_t) style].jump (style == 0 ? 1.0f : 0.0f);

    selected = 0;
}

void LiftBank::clearState()
{
    for (int style = 0; style < numLiftStyles; ++style)
        clearVoice (style);
}

void LiftBank::clearVoice (int style) noexcept
{
    withVoice (style, [] (LiftVoice auto& voice) noexcept { voice.clear(); });
}

void LiftBank::selectStyle (LiftStyle style, bool immediate)
{
    if (! immediate && (int) style == selected)
        return;

    selected = (int) style;

    // Every voice not yet at its new target restarts from where it stands with the full fade
    // length, so all ramps end together and the gains keep summing to 1 even when a switch
    // interrupts another.
    for (int other = 0; other < numLiftStyles; ++other)
    {
        auto& gain = gains[(size_t) other];
        const float target = other == selected ? 1.0f : 0.0f;

        if (immediate)
        {
            gain.jump (target);
            continue;
        }

        gain.target = target;

        if (target != gain.current)
        {
            gain.remaining = styleFadeSamples;
            gain.step = (target - gain.current) / (float) styleFadeSamples;
        }
        else
        {
            gain.current = target;
            gain.remaining = 0;
        }
    }
}

void LiftBank::runVoice (int style, const LiftRun& run, LiftRunOutput& output) noexcept
{
    withVoice (style, [&] (LiftVoice auto& voice) noexcept { voice.process (run, output, rates); });
}

// Plays the run with every voice that has a gain, in style order, and mixes their results frame by
// frame under their gains; a style whose gain falls to 0 has its voice cleared there. Writes the
// mix over samples; the corner is the mix of the voices' corners at the run's last frame.
LiftMeters LiftBank::crossFade (const LiftRun& run, float* const* samples) noexcept
{
    const int numFrames = run.numFrames;
    const int numChannels = run.numChannels;

    float mix[2][maxLiftRunFrames] = {};
    float mixedAmbience[maxLiftRunFrames] = {};
    LiftMeters meters;

    float voiceSamples[2][maxLiftRunFrames];
    float voiceAmbience[maxLiftRunFrames];
    float voiceGains[maxLiftRunFrames];

    for (int style = 0; style < numLiftStyles; ++style)
    {
        // A copy the compiler can keep in a register: the gains stored frame by frame below are
        // floats, which as far as it knows could be this ramp's.
        LinearRamp gain = gains[(size_t) style];
        int first = 0;

        while (first < numFrames && ! gain.isIdleAt (0.0f))
        {
            // The frames from first on at which this style sounds.
            int end = first;
            bool fadedOut = false;

            for (; end < numFrames && ! gain.isIdleAt (0.0f); ++end)
            {
                const float g = gain.advance();
                if (! (g > 0.0f))
                {
                    fadedOut = true;
                    break;
                }
                voiceGains[end] = g;
            }

            if (end > first)
            {
                LiftRunOutput voice { { voiceSamples[0] + first, voiceSamples[1] + first }, voiceAmbience + first };
                runVoice (style, run.part (first, end - first), voice);

                // Channel by channel, so that the compiler mixes several frames at once.
                for (int c = 0; c < numChannels; ++c)
                    for (int k = first; k < end; ++k)
                        mix[c][k] += voiceGains[k] * voiceSamples[c][k];
                for (int k = first; k < end; ++k)
                    mixedAmbience[k] += voiceGains[k] * voiceAmbience[k];

                if (end == numFrames)
                    meters.highPassHz += voiceGains[end - 1] * voice.highPassHz;
            }

            if (fadedOut)
            {
                // The voice restarts from silence the next time it is faded in.
                clearVoice (style);
                ++end;
            }

            first = end;
        }

        gains[(size_t) style] = gain;
    }

    for (int c = 0; c < numChannels; ++c)
        std::copy_n (mix[c], numFrames, samples[c]);
    for (int k = 0; k < numFrames; ++k)
        meters.ambienceLevel = std::max (meters.ambienceLevel, mixedAmbience[k]);

    return meters;
}

LiftMeters LiftBank::process (float* const* samples, int numChannels, const float* lift, int numFrames) noexcept
{
    // Before prepare there are no delay lines to run: pass the frames through. The profile
    // voices size lines only for the prepared channels, so never run more than that.
    if (preparedChannels == 0)
        return {};

    numChannels = std::clamp (numChannels, 1, preparedChannels);

    LiftMeters meters;
    playInRuns (numFrames, [&] (int first, int count) noexcept
    {
        float* const run[2] = { samples[0] + first, samples[1] + first };
        foldMeters (meters, processRun (run, numChannels, lift + first, count));
        return count;
    });
    return meters;
}

// One run of 1..maxLiftRunFrames frames, the scratch space's length.
LiftMeters LiftBank::processRun (float* const* samples, int numChannels, const float* lift, int numFrames) noexcept
{
    LiftAmounts amounts;
    amounts.fill (lift, numFrames);
    const LiftRun run (samples, numChannels, amounts, numFrames);

    // While a fade runs the voices are mixed; once the selected style has arrived it plays alone at
    // gain 1, which is not multiplied in.
    auto& selectedGain = gains[(size_t) selected];
    const int fadeFrames = selectedGain.isIdle() ? 0 : std::min (numFrames, selectedGain.remaining);

    LiftMeters meters;
    if (fadeFrames > 0)
        meters = crossFade (run.part (0, fadeFrames), samples);

    if (fadeFrames < numFrames)
    {
        float* const rest[2] = { samples[0] + fadeFrames, samples[1] + fadeFrames };
        float ambience[maxLiftRunFrames];
        LiftRunOutput output { { rest[0], rest[1] }, ambience };
        runVoice (selected, run.part (fadeFrames, numFrames - fadeFrames), output);

        for (int k = 0; k < numFrames - fadeFrames; ++k)
            meters.ambienceLevel = std::max (meters.ambienceLevel, ambience[k]);
        meters.highPassHz = output.highPassHz;
    }

    if (numChannels == 1)
        std::fill_n (samples[1], numFrames, 0.0f);

    return meters;
}

LiftStyle LiftBank::selectedStyle() const noexcept
{
    return (LiftStyle) selected;
}

float LiftBank::styleGain (LiftStyle style) const noexcept
{
    return gains[(size_t) style].current;
}

} // namespace vell
