#include "ProfileVoice.h"

#include "../engine/CubicClip.h"
#include "LiftSoftClip.h"

#include <algorithm>
#include <cmath>

namespace vell
{

void ProfileChannelState::prepare (double sampleRate, const ProfileRow& row, int channel)
{
    diffuser1.resizeForSeconds (sampleRate, row.diffuser1Seconds[channel]);
    diffuser2.resizeForSeconds (sampleRate, row.diffuser2Seconds[channel]);
    feedbackLine.resizeForSeconds (sampleRate, row.feedbackSeconds[channel]);
}

void ProfileChannelState::clear() noexcept
{
    diffuser1.clear();
    diffuser2.clear();
    feedbackLine.clear();
    sweep.clear();
    damping = 0.0f;
    std::fill (std::begin (bandLow), std::end (bandLow), 0.0f);
    std::fill (std::begin (bandHigh), std::end (bandHigh), 0.0f);
    previousInput = 0.0f;
    hasPrevious = false;
}

namespace
{
    constexpr float inputLimit = 32.0f;
    constexpr float feedbackInjection = 0.73f;
    constexpr int numBands = 3;

    struct SpiralBands
    {
        float low[numBands];
        float high[numBands];
        float weight[numBands];
    };

    // Moves the barber-pole phase on by one frame and reads the three bands' coefficients,
    // a third of a cycle apart.
    SpiralBands advanceSpiralBands (float& bandPhase, float x, const SpiralBandTable& table,
                                    const FilterRates& rates) noexcept
    {
        bandPhase += (0.57f * x + 0.18f) * rates.inverseSampleRate;
        if (bandPhase >= 1.0f)
            bandPhase -= 1.0f;

        SpiralBands bands;

        for (int k = 0; k < numBands; ++k)
        {
            float position = bandPhase + (float) k / 3.0f;
            if (position >= 1.0f)
                position -= 1.0f;

            const float index = position * (float) bandTableSteps;
            const int n = std::min (bandTableSteps - 1, (int) index);
            const float t = index - (float) n;
            const auto& below = table[(size_t) n];
            const auto& above = table[(size_t) n + 1];

            bands.low[k] = std::lerp (below.lowCoefficient, above.lowCoefficient, t);
            bands.high[k] = std::lerp (below.highCoefficient, above.highCoefficient, t);
            bands.weight[k] = std::lerp (below.weight, above.weight, t);
        }

        return bands;
    }

    float runSpiralBands (ProfileChannelState& state, const SpiralBands& bands, float h1) noexcept
    {
        float sum = 0.0f;

        for (int k = 0; k < numBands; ++k)
        {
            state.bandLow[k] += bands.low[k] * (h1 - state.bandLow[k]);
            state.bandHigh[k] += bands.high[k] * (h1 - state.bandHigh[k]);
            sum += bands.weight[k] * (state.bandHigh[k] - state.bandLow[k]);
        }

        return sum;
    }

    struct SurgeDrive
    {
        float drive;
        float makeUp;
        float sendMix;
    };

    // Antialiased cubicClip (drive h2) / drive, with make-up gain. A freshly cleared channel has
    // no history, so its first frame uses the current value as the previous one.
    float drivenLayer (ProfileChannelState& state, const SurgeDrive& surge, float h2) noexcept
    {
        const float previous = state.hasPrevious ? state.previousInput : h2;
        const float residue = antialiasedClipResidue (surge.drive * h2, surge.drive * previous);
        state.previousInput = h2;
        state.hasPrevious = true;
        return (residue / surge.drive + h2) * surge.makeUp;
    }

    // Slot and channel count are compile-time here so the per-voice switches cost nothing and
    // the two channels' independent filter chains can overlap.
    template <int slot, int numChannels>
    LiftVoiceOutput runProfile (ProfileChannelState* channels, float& bandPhase,
                                const SpiralBandTable& bandTable, const FilterRates& rates,
                                const float* input, float x) noexcept
    {
        constexpr bool isSpiral = slot == spiralSlot;
        constexpr bool isSurge = slot == surgeSlot;
        constexpr bool clipsOutput = slot == airSlot || slot == surgeSlot;
        constexpr const ProfileRow& row = profileRows[(size_t) slot];

        LiftVoiceOutput result;

        const float x2 = x * x;
        const float sweepLaw = isSurge ? x2 : x * x * x;
        result.highPassHz = std::min (rates.maxFilterHz, 32.0f + row.sweepSpanHz * sweepLaw);

        const float highPassCoefficient = onePoleCoefficient (result.highPassHz, rates);
        const float dampingCoefficient = onePoleCoefficient (row.dampingHz - row.dampingTiltHz * x, rates);

        const float feedback = row.feedbackBase + row.feedbackSlope * x;
        const float wetScale = row.wetGain * x2;
        const float directScale = 1.0f - row.directDuck * x2;
        const float blend = (2.0f - x) * x;

        SpiralBands bands {};
        if constexpr (isSpiral)
            bands = advanceSpiralBands (bandPhase, x, bandTable, rates);

        SurgeDrive surge {};
        if constexpr (isSurge)
            surge = { 1.0f + 7.5f * x2, 1.0f + 2.2f * x2, 0.7f * x2 };

        // Each damping filter also hears the other channel's line, so read all before writing any.
        float fed[2] = { 0.0f, 0.0f };
        for (int c = 0; c < numChannels; ++c)
            fed[c] = channels[c].feedbackLine.read();

        for (int c = 0; c < numChannels; ++c)
        {
            auto& state = channels[c];

            const float v = std::clamp (input[c], -inputLimit, inputLimit);
            const auto [h1, h2] = state.sweep.process (v, highPassCoefficient);
            const float filtered = std::lerp (h1, h2, x);

            float main = filtered; // what enters the diffusers
            float send = h2;       // what the direct path fades to

            if constexpr (isSpiral)
            {
                const float sum = runSpiralBands (state, bands, h1);
                main = std::lerp (filtered, 2.2f * sum, 0.76f * x);
                send = std::lerp (h2, 2.9f * sum, 0.65f * x2);
            }
            else if constexpr (isSurge)
            {
                const float driven = drivenLayer (state, surge, h2);
                send = std::lerp (h2, driven, surge.sendMix);
                main = std::lerp (filtered, send, x);
            }

            const float y1 = state.diffuser1.read() - row.diffusion1 * main;
            state.diffuser1.write (row.diffusion1 * y1 + main);

            const float y2 = state.diffuser2.read() - row.diffusion2 * y1;
            state.diffuser2.write (row.diffusion2 * y2 + y1);

            const float other = fed[numChannels == 2 ? 1 - c : c];
            state.damping += dampingCoefficient * (row.selfFeed * fed[c] + row.crossFeed * other - state.damping);
            state.feedbackLine.write (state.damping * feedback + feedbackInjection * y2);

            const float wet = (row.tapMix * y2 + row.dampedMix * state.damping) * wetScale;
            float out = std::lerp (input[c], send, blend) * directScale + wet;

            if constexpr (clipsOutput)
                out = liftSoftClip (out, x);

            result.sample[c] = out;
            result.ambiencePeak = std::max (result.ambiencePeak, std::abs (wet));
        }

        return result;
    }
} // namespace

LiftVoiceOutput processProfileVoice (int slot, ProfileChannelState* channels, float& bandPhase,
                                     const SpiralBandTable& bandTable, const FilterRates& rates,
                                     const float* input, int numChannels, float lift) noexcept
{
    const bool stereo = numChannels == 2;

    switch (slot)
    {
        case classicSlot:
            return stereo ? runProfile<classicSlot, 2> (channels, bandPhase, bandTable, rates, input, lift)
                          : runProfile<classicSlot, 1> (channels, bandPhase, bandTable, rates, input, lift);
        case airSlot:
            return stereo ? runProfile<airSlot, 2> (channels, bandPhase, bandTable, rates, input, lift)
                          : runProfile<airSlot, 1> (channels, bandPhase, bandTable, rates, input, lift);
        case spiralSlot:
            return stereo ? runProfile<spiralSlot, 2> (channels, bandPhase, bandTable, rates, input, lift)
                          : runProfile<spiralSlot, 1> (channels, bandPhase, bandTable, rates, input, lift);
        default:
            return stereo ? runProfile<surgeSlot, 2> (channels, bandPhase, bandTable, rates, input, lift)
                          : runProfile<surgeSlot, 1> (channels, bandPhase, bandTable, rates, input, lift);
    }
}

} // namespace vell
