#include "ProfileVoice.h"

#include "dsp/CubicClip.h"
#include "dsp/FloatPair.h"
#include "dsp/Lerp.h"
#include "dsp/LiftSoftClip.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vell
{

void ProfileLines::prepare (double sampleRate, const ProfileRow& row, int channel)
{
    diffuser1.resizeForSeconds (sampleRate, row.diffuser1Seconds[channel]);
    diffuser2.resizeForSeconds (sampleRate, row.diffuser2Seconds[channel]);
    feedbackLine.resizeForSeconds (sampleRate, row.feedbackSeconds[channel]);
}

void ProfileLines::clear() noexcept
{
    diffuser1.clear();
    diffuser2.clear();
    feedbackLine.clear();
    sweep.clear();
    damping = 0.0f;
}

namespace
{
    constexpr float inputLimit = 32.0f;
    constexpr float feedbackInjection = 0.73f;
    constexpr int numBands = 3;

    // Moves the barber-pole phase on by one frame and reads the three bands' coefficients,
    // a third of a cycle apart.
    std::array<BandTableEntry, numBands> advanceSpiralBands (float& bandPhase, float x, const SpiralBandTable& table,
                                                           const FilterRates& rates) noexcept
    {
        bandPhase += (0.57f * x + 0.18f) * rates.inverseSampleRate;
        if (bandPhase >= 1.0f)
            bandPhase -= 1.0f;

        std::array<BandTableEntry, numBands> bands;

        for (int k = 0; k < numBands; ++k)
        {
            float position = bandPhase + (float) k / 3.0f;
            if (position >= 1.0f)
                position -= 1.0f;

            const float index = position * (float) bandTableSteps;
            const int n = std::min (bandTableSteps - 1, (int) index);
            const float t = index - (float) n;
            bands[(size_t) k] = interpolate (table[(size_t) n], table[(size_t) n + 1], t);
        }

        return bands;
    }

    // The running filter states of both channels side by side, lane c holding channel c. Only
    // the states the voice uses travel; in mono lane 1 is a silent stand-in that is never stored.
    template <LiftStyle style, int numChannels>
    struct FilterStatePair
    {
        static constexpr bool hasBands = liftVoiceFacts (style).hasSpiralBands;
        static constexpr bool hasHistory = liftVoiceFacts (style).hasDrivenLayer;

        FloatPair s1 = 0.0f, s2 = 0.0f, damping = 0.0f;
        FloatPair bandLow[numBands] = { 0.0f, 0.0f, 0.0f };
        FloatPair bandHigh[numBands] = { 0.0f, 0.0f, 0.0f };
        FloatPair previousInput = 0.0f;

        explicit FilterStatePair (const ProfileChannel<style>* channels) noexcept
        {
            const auto& first = channels[0];
            const auto& second = channels[numChannels - 1];
            const auto pair = [] (float channel0, float channel1) noexcept
            {
                return FloatPair (channel0, numChannels == 2 ? channel1 : 0.0f);
            };

            s1 = pair (first.sweep.s1, second.sweep.s1);
            s2 = pair (first.sweep.s2, second.sweep.s2);
            damping = pair (first.damping, second.damping);

            if constexpr (hasBands)
            {
                for (int k = 0; k < numBands; ++k)
                {
                    bandLow[k] = pair (first.bands.bandLow[k], second.bands.bandLow[k]);
                    bandHigh[k] = pair (first.bands.bandHigh[k], second.bands.bandHigh[k]);
                }
            }

            if constexpr (hasHistory)
                previousInput = pair (first.history.previousInput, second.history.previousInput);
        }

        void storeTo (ProfileChannel<style>* channels) const noexcept
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const auto lane = [c] (FloatPair value) noexcept { return c == 0 ? value.lane0() : value.lane1(); };
                auto& channel = channels[c];

                channel.sweep.s1 = lane (s1);
                channel.sweep.s2 = lane (s2);
                channel.damping = lane (damping);

                if constexpr (hasBands)
                {
                    for (int k = 0; k < numBands; ++k)
                    {
                        channel.bands.bandLow[k] = lane (bandLow[k]);
                        channel.bands.bandHigh[k] = lane (bandHigh[k]);
                    }
                }

                if constexpr (hasHistory)
                    channel.history.previousInput = lane (previousInput);
            }
        }
    };

    // One delay line of each channel, read or written as a pair.
    template <int numChannels, DelayLine ProfileLines::*line, typename Channel>
    FloatPair readLines (const Channel* channels) noexcept
    {
        return { (channels[0].*line).read(), numChannels == 2 ? (channels[1].*line).read() : 0.0f };
    }

    template <int numChannels, DelayLine ProfileLines::*line, typename Channel>
    void writeLines (Channel* channels, FloatPair values) noexcept
    {
        (channels[0].*line).write (values.lane0());
        if constexpr (numChannels == 2)
            (channels[1].*line).write (values.lane1());
    }

    // Three band-passes of h1, each the difference of two one-pole low-passes, summed under
    // their window weights.
    template <typename State>
    FloatPair runSpiralBands (State& state, const std::array<BandTableEntry, numBands>& bands, FloatPair h1) noexcept
    {
        FloatPair sum = 0.0f;

        for (int k = 0; k < numBands; ++k)
        {
            const auto& band = bands[(size_t) k];
            state.bandLow[k] += band.lowCoefficient * (h1 - state.bandLow[k]);
            state.bandHigh[k] += band.highCoefficient * (h1 - state.bandHigh[k]);
            sum += band.weight * (state.bandHigh[k] - state.bandLow[k]);
        }

        return sum;
    }

    struct SurgeDrive
    {
        float drive;
        float makeUp;
        float sendMix;
    };

    // The Surge layer's previous input, or the current one where a freshly cleared channel has
    // no history yet.
    template <int numChannels, typename Channel>
    FloatPair surgeHistory (const Channel* channels, FloatPair stored, FloatPair h2) noexcept
    {
        const bool lane0Has = channels[0].history.hasPrevious;
        const bool lane1Has = numChannels == 1 || channels[1].history.hasPrevious;
        if (lane0Has && lane1Has)
            return stored;

        return { lane0Has ? stored.lane0() : h2.lane0(), lane1Has ? stored.lane1() : h2.lane1() };
    }

    // Antialiased cubicClip (drive h2) / drive, with make-up gain.
    template <int numChannels, typename Channel, typename State>
    FloatPair drivenLayer (Channel* channels, State& state, const SurgeDrive& surge, FloatPair h2) noexcept
    {
        const FloatPair previous = surgeHistory<numChannels> (channels, state.previousInput, h2);
        const FloatPair residue = antialiasedClipResidue (surge.drive * h2, surge.drive * previous);
        state.previousInput = h2;
        channels[0].history.hasPrevious = true;
        if constexpr (numChannels == 2)
            channels[1].history.hasPrevious = true;
        return (residue / surge.drive + h2) * surge.makeUp;
    }

    // What a profile voice derives from the Lift amount, per frame of a run. No frame depends on
    // another, so the compiler works these out several frames at a time.
    template <LiftStyle style>
    struct ProfileControls
    {
        static constexpr bool isSurge = liftVoiceFacts (style).hasDrivenLayer;
        static constexpr bool sweepsWithLiftSquared = liftVoiceFacts (style).sweepsWithLiftSquared;

        float highPassCoefficient[maxLiftRunFrames];
        float dampingCoefficient[maxLiftRunFrames];
        float feedback[maxLiftRunFrames];
        float wetScale[maxLiftRunFrames];
        float directScale[maxLiftRunFrames];
        [[no_unique_address]] std::conditional_t<isSurge, std::array<SurgeDrive, maxLiftRunFrames>, NoVoiceState> surge;
        float lastHighPassHz = 0.0f;

        ProfileControls (const LiftRun& run, const FilterRates& rates) noexcept
        {
            constexpr const ProfileRow& row = profileRows[(size_t) style];

            for (int k = 0; k < run.numFrames; ++k)
            {
                const float x = run.lift[k];
                const float x2 = run.squared[k];
                const float sweepLaw = sweepsWithLiftSquared ? x2 : run.cubed[k];
                const float highPassHz = std::min (rates.maxFilterHz, 32.0f + row.sweepSpanHz * sweepLaw);

                highPassCoefficient[k] = onePoleCoefficient (highPassHz, rates);
                dampingCoefficient[k] = onePoleCoefficient (row.dampingHz - row.dampingTiltHz * x, rates);
                feedback[k] = row.feedbackBase + row.feedbackSlope * x;
                wetScale[k] = row.wetGain * x2;
                directScale[k] = 1.0f - row.directDuck * x2;

                if constexpr (isSurge)
                    surge[(size_t) k] = { 1.0f + 7.5f * x2, 1.0f + 2.2f * x2, 0.7f * x2 };

                lastHighPassHz = highPassHz;
            }
        }
    };

    // Style and channel count are compile-time here so the per-voice switches cost nothing. Both
    // channels travel side by side in FloatPairs through the scalar arithmetic in its order, so
    // each lane is what a pass over that channel alone would give, bit for bit. The filter states
    // stay in registers for the whole run.
    template <LiftStyle style, int numChannels, typename Spiral>
    void runProfile (ProfileChannel<style>* channels, Spiral& spiral, const FilterRates& rates, const LiftRun& run,
                     LiftRunOutput& output) noexcept
    {
        constexpr bool isSpiral = liftVoiceFacts (style).hasSpiralBands;
        constexpr bool isSurge = liftVoiceFacts (style).hasDrivenLayer;
        constexpr bool clipsOutput = liftVoiceFacts (style).clipsOutput;
        constexpr const ProfileRow& row = profileRows[(size_t) style];

        const ProfileControls<style> controls (run, rates);
        FilterStatePair<style, numChannels> state (channels);

        for (int k = 0; k < run.numFrames; ++k)
        {
            const float x = run.lift[k];

            std::array<BandTableEntry, numBands> bands {};
            if constexpr (isSpiral)
                bands = advanceSpiralBands (spiral.phase, x, spiral.table, rates);

            // Each damping filter also hears the other channel's line, so read both before writing.
            const FloatPair fed = readLines<numChannels, &ProfileLines::feedbackLine> (channels);
            const FloatPair other = numChannels == 2 ? FloatPair (fed.lane1(), fed.lane0()) : fed;

            const FloatPair dry (run.input[0][k], numChannels == 2 ? run.input[1][k] : 0.0f);
            const FloatPair v = clamp (dry, -inputLimit, inputLimit);

            const float highPassCoefficient = controls.highPassCoefficient[k];
            state.s1 += highPassCoefficient * (v - state.s1);
            const FloatPair h1 = v - state.s1;
            state.s2 += highPassCoefficient * (h1 - state.s2);
            const FloatPair h2 = h1 - state.s2;

            const FloatPair filtered = lerp (h1, h2, x);

            FloatPair main = filtered;
            FloatPair send = h2;

            if constexpr (isSpiral)
            {
                const FloatPair sum = runSpiralBands (state, bands, h1);
                main = lerp (filtered, 2.2f * sum, 0.76f * x);
                send = lerp (h2, 2.9f * sum, 0.65f * run.squared[k]);
            }
            else if constexpr (isSurge)
            {
                const SurgeDrive& surge = controls.surge[(size_t) k];
                const FloatPair driven = drivenLayer<numChannels> (channels, state, surge, h2);
                send = lerp (h2, driven, surge.sendMix);
                main = lerp (filtered, send, x);
            }

            const FloatPair y1 = readLines<numChannels, &ProfileLines::diffuser1> (channels) - row.diffusion1 * main;
            writeLines<numChannels, &ProfileLines::diffuser1> (channels, row.diffusion1 * y1 + main);

            const FloatPair y2 = readLines<numChannels, &ProfileLines::diffuser2> (channels) - row.diffusion2 * y1;
            writeLines<numChannels, &ProfileLines::diffuser2> (channels, row.diffusion2 * y2 + y1);

            state.damping += controls.dampingCoefficient[k] * (row.selfFeed * fed + row.crossFeed * other - state.damping);
            writeLines<numChannels, &ProfileLines::feedbackLine> (channels, state.damping * controls.feedback[k] + feedbackInjection * y2);

            const FloatPair wet = (row.tapMix * y2 + row.dampedMix * state.damping) * controls.wetScale[k];
            FloatPair out = lerp (dry, send, run.blend[k]) * controls.directScale[k] + wet;

            if constexpr (clipsOutput)
                out = liftSoftClip (out, x);

            const FloatPair wetLevel = abs (wet);
            output.sample[0][k] = out.lane0();
            float ambiencePeak = maxOf (0.0f, wetLevel.lane0());
            if constexpr (numChannels == 2)
            {
                output.sample[1][k] = out.lane1();
                ambiencePeak = maxOf (ambiencePeak, wetLevel.lane1());
            }
            output.ambiencePeak[k] = ambiencePeak;
        }

        state.storeTo (channels);
        output.highPassHz = controls.lastHighPassHz;
    }
} // namespace

template <LiftStyle style>
void ProfileVoice<style>::prepare (double sampleRate, int numChannels)
{
    for (int c = 0; c < numChannels; ++c)
        channels[c].prepare (sampleRate, profileRows[(size_t) style], c);

    if constexpr (hasSpiralBands)
        buildSpiralBandTable (spiral.table, FilterRates::forSampleRate (sampleRate));
}

template <LiftStyle style>
void ProfileVoice<style>::clear() noexcept
{
    for (auto& channel : channels)
    {
        channel.ProfileLines::clear();
        channel.bands = {};
        channel.history = {};
    }

    if constexpr (hasSpiralBands)
        spiral.phase = 0.0f;
}

template <LiftStyle style>
void ProfileVoice<style>::process (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept
{
    if (run.numChannels == 2)
        runProfile<style, 2> (channels, spiral, rates, run, output);
    else
        runProfile<style, 1> (channels, spiral, rates, run, output);
}

template class ProfileVoice<LiftStyle::classic>;
template class ProfileVoice<LiftStyle::air>;
template class ProfileVoice<LiftStyle::spiral>;
template class ProfileVoice<LiftStyle::surge>;

} // namespace vell
