#include "ProfileVoice.h"

#include "ChannelPairs.h"
#include "dsp/CubicClip.h"
#include "dsp/FloatPair.h"
#include "dsp/Lerp.h"
#include "dsp/LiftSoftClip.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#if defined(__wasm_simd128__)
 #include <wasm_simd128.h>
#endif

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
    VELL_ALWAYS_INLINE std::array<BandTableEntry, numBands> advanceSpiralBands (float& bandPhase, float x, const SpiralBandSteps& steps,
                                                                              const FilterRates& rates) noexcept
    {
        bandPhase += (0.57f * x + 0.18f) * rates.inverseSampleRate;
        if (bandPhase >= 1.0f)
            bandPhase -= 1.0f;

        std::array<BandTableEntry, numBands> bands;

#if defined(__wasm_simd128__)
        // The three bands in lanes 0 to 2 of one register, lane for lane the scalar arithmetic
        // below. WebAssembly engines turn a scalar float-to-int conversion into a round trip
        // through a branch, in registers that tie each frame to the last frame's blends; the
        // vector conversion is a few operations without either.
        const v128_t one = wasm_f32x4_splat (1.0f);
        const v128_t unwrapped = wasm_f32x4_add (wasm_f32x4_splat (bandPhase), wasm_f32x4_make (0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 0.0f));
        const v128_t position = wasm_v128_bitselect (wasm_f32x4_sub (unwrapped, one), unwrapped, wasm_f32x4_ge (unwrapped, one));
        const v128_t index = wasm_f32x4_mul (position, wasm_f32x4_splat ((float) bandTableSteps));
        const v128_t n = wasm_i32x4_min (wasm_i32x4_splat (bandTableSteps - 1), wasm_i32x4_trunc_sat_f32x4 (index));
        const v128_t t = wasm_f32x4_sub (index, wasm_f32x4_convert_i32x4 (n));

        bands[0] = interpolate (steps[(size_t) wasm_i32x4_extract_lane (n, 0)], wasm_f32x4_extract_lane (t, 0));
        bands[1] = interpolate (steps[(size_t) wasm_i32x4_extract_lane (n, 1)], wasm_f32x4_extract_lane (t, 1));
        bands[2] = interpolate (steps[(size_t) wasm_i32x4_extract_lane (n, 2)], wasm_f32x4_extract_lane (t, 2));
#else
        for (int k = 0; k < numBands; ++k)
        {
            float position = bandPhase + (float) k / 3.0f;
            if (position >= 1.0f)
                position -= 1.0f;

            const float index = position * (float) bandTableSteps;
            const int n = std::min (bandTableSteps - 1, (int) index);
            const float t = index - (float) n;
            bands[(size_t) k] = interpolate (steps[(size_t) n], t);
        }
#endif

        return bands;
    }

    // The running filter states of both channels side by side, lane c holding channel c; a
    // Spiral band's two low-passes share a register, the low one in lanes 0 and 1, the high one in
    // lanes 2 and 3. Only the states the voice uses travel; in mono the second channel's lanes
    // are a silent stand-in that is never stored.
    template <LiftStyle style, int numChannels>
    struct FilterStatePair
    {
        static constexpr bool hasBands = liftVoiceFacts (style).hasSpiralBands;
        static constexpr bool hasHistory = liftVoiceFacts (style).hasDrivenLayer;

        FloatPair s1 = 0.0f, s2 = 0.0f, damping = 0.0f;
        FloatPair bands[numBands] = { 0.0f, 0.0f, 0.0f };
        FloatPair previousInput = 0.0f;

        explicit FilterStatePair (const ProfileChannel<style>* channels) noexcept
        {
            const auto& first = channels[0];
            const auto& second = channels[1];

            s1 = loadChannels<numChannels> (first.sweep.s1, second.sweep.s1);
            s2 = loadChannels<numChannels> (first.sweep.s2, second.sweep.s2);
            damping = loadChannels<numChannels> (first.damping, second.damping);

            if constexpr (hasBands)
            {
                for (int k = 0; k < numBands; ++k)
                    bands[k] = FloatPair (simde_mm_movelh_ps (
                        loadChannels<numChannels> (first.bands.bandLow[k], second.bands.bandLow[k]).lanes(),
                        loadChannels<numChannels> (first.bands.bandHigh[k], second.bands.bandHigh[k]).lanes()));
            }

            if constexpr (hasHistory)
                previousInput = loadChannels<numChannels> (first.history.previousInput, second.history.previousInput);
        }

        void storeTo (ProfileChannel<style>* channels) const noexcept
        {
            auto& first = channels[0];
            auto& second = channels[1];

            storeChannels<numChannels> (s1, first.sweep.s1, second.sweep.s1);
            storeChannels<numChannels> (s2, first.sweep.s2, second.sweep.s2);
            storeChannels<numChannels> (damping, first.damping, second.damping);

            if constexpr (hasBands)
            {
                for (int k = 0; k < numBands; ++k)
                {
                    const FloatPair highs (simde_mm_movehl_ps (bands[k].lanes(), bands[k].lanes()));
                    storeChannels<numChannels> (bands[k], first.bands.bandLow[k], second.bands.bandLow[k]);
                    storeChannels<numChannels> (highs, first.bands.bandHigh[k], second.bands.bandHigh[k]);
                }
            }

            if constexpr (hasHistory)
                storeChannels<numChannels> (previousInput, first.history.previousInput, second.history.previousInput);
        }
    };

    // Three band-passes of h1, each the difference of two one-pole low-passes, summed under
    // their window weights.
    // Each band's two low-passes run in one register (h1 in both halves, each half with its own
    // coefficient), so the sum's lanes 2 and 3 hold high minus high: zero.
    template <typename State>
    VELL_ALWAYS_INLINE FloatPair runSpiralBands (State& state, const std::array<BandTableEntry, numBands>& bands, FloatPair h1) noexcept
    {
        const FloatPair input (simde_mm_movelh_ps (h1.lanes(), h1.lanes()));
        FloatPair sum = 0.0f;

        for (int k = 0; k < numBands; ++k)
        {
            const auto& band = bands[(size_t) k];
            const simde__m128 entry = std::bit_cast<simde__m128> (band);
            const FloatPair coefficients (simde_mm_unpacklo_ps (entry, entry)); // low low high high

            FloatPair& lowsAndHighs = state.bands[k];
            lowsAndHighs += coefficients * (input - lowsAndHighs);
            const FloatPair highs (simde_mm_movehl_ps (lowsAndHighs.lanes(), lowsAndHighs.lanes()));
            sum += band.weight * (highs - lowsAndHighs);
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

            const auto highPassHzAt = [&] (int k) noexcept
            {
                const float sweepLaw = sweepsWithLiftSquared ? run.squared[k] : run.cubed[k];
                return std::min (rates.maxFilterHz, 32.0f + row.sweepSpanHz * sweepLaw);
            };

            for (int k = 0; k < run.numFrames; ++k)
            {
                const float x = run.lift[k];
                const float x2 = run.squared[k];

                highPassCoefficient[k] = onePoleCoefficient (highPassHzAt (k), rates);
                dampingCoefficient[k] = onePoleCoefficient (row.dampingHz - row.dampingTiltHz * x, rates);
                feedback[k] = row.feedbackBase + row.feedbackSlope * x;
                wetScale[k] = row.wetGain * x2;
                directScale[k] = 1.0f - row.directDuck * x2;

                if constexpr (isSurge)
                    surge[(size_t) k] = { 1.0f + 7.5f * x2, 1.0f + 2.2f * x2, 0.7f * x2 };
            }

            // Outside the loop: a member written on every frame keeps some compilers from
            // working the frames out several at a time.
            lastHighPassHz = highPassHzAt (run.numFrames - 1);
        }
    };

    // What the layers leave for the space, per frame: the diffusers' input and the direct path's
    // replacement.
    struct ProfileLayers
    {
        ChannelPairsPerFrame main;
        ChannelPairsPerFrame send;
    };

    // The filtered signal and the voice's own layer mixed into the diffusers' input (main) and the
    // direct path's replacement (send), from the sweep's two outputs and the layer (Spiral's
    // band sum, Surge's driven signal). The amounts are one frame's floats or two frames' lanes.
    template <LiftStyle style, typename Amount>
    VELL_ALWAYS_INLINE void mixLayers (FloatPair h1, FloatPair h2, FloatPair layer, Amount x, Amount squared, Amount sendMix,
                                       FloatPair& main, FloatPair& send) noexcept
    {
        const FloatPair filtered = lerp (h1, h2, x);
        main = filtered;
        send = h2;

        if constexpr (liftVoiceFacts (style).hasSpiralBands)
        {
            main = lerp (filtered, 2.2f * layer, 0.76f * x);
            send = lerp (h2, 2.9f * layer, 0.65f * squared);
        }
        else if constexpr (liftVoiceFacts (style).hasDrivenLayer)
        {
            send = lerp (h2, layer, sendMix);
            main = lerp (filtered, send, x);
        }
    }

    // The sweep and the voice's own layer over the whole run: the input side, whose only
    // memories are filter states. Those run frame by frame first; the mixes, which remember
    // nothing, then go two frames at a time.
    template <LiftStyle style, int numChannels, typename Spiral>
    VELL_ALWAYS_INLINE void runLayers (ProfileChannel<style>* channels, Spiral& spiral, const FilterRates& rates, const LiftRun& run,
                                       const ProfileControls<style>& controls, FilterStatePair<style, numChannels>& state,
                                       ProfileLayers& layers) noexcept
    {
        constexpr bool isSpiral = liftVoiceFacts (style).hasSpiralBands;
        constexpr bool isSurge = liftVoiceFacts (style).hasDrivenLayer;
        constexpr bool hasLayer = isSpiral || isSurge;
        const int numFrames = run.numFrames;

        // Spiral's band coefficients depend on the Lift amount alone: the whole run's first.
        std::conditional_t<isSpiral, std::array<std::array<BandTableEntry, numBands>, maxLiftRunFrames>, NoVoiceState> bands;
        if constexpr (isSpiral)
            for (int k = 0; k < numFrames; ++k)
                bands[(size_t) k] = advanceSpiralBands (spiral.phase, run.lift[k], spiral.steps, rates);

        ChannelPairsPerFrame h1s, h2s, layer;

        for (int k = 0; k < numFrames; ++k)
        {
            const FloatPair v = clamp (inputFrame<numChannels> (run, k), -inputLimit, inputLimit);
            const auto [h1, h2] = SweepHighPass::step (state.s1, state.s2, v, controls.highPassCoefficient[k]);
            h1s.setFrame (k, h1);
            h2s.setFrame (k, h2);

            if constexpr (isSpiral)
                layer.setFrame (k, runSpiralBands (state, bands[(size_t) k], h1));
            else if constexpr (isSurge)
                layer.setFrame (k, drivenLayer<numChannels> (channels, state, controls.surge[(size_t) k], h2));
        }

        const auto sendMixOf = [&] (int k) noexcept
        {
            if constexpr (isSurge)
                return controls.surge[(size_t) k].sendMix;
            else
                return 0.0f;
        };

        int k = 0;
        for (; k + 1 < numFrames; k += 2)
        {
            FloatPair main = 0.0f, send = 0.0f;
            mixLayers<style> (h1s.twoFrames (k), h2s.twoFrames (k), hasLayer ? layer.twoFrames (k) : FloatPair (0.0f),
                              amountOfTwoFrames (run.lift, k), amountOfTwoFrames (run.squared, k),
                              amountOfTwoFrames (sendMixOf (k), sendMixOf (k + 1)), main, send);
            layers.main.setTwoFrames (k, main);
            layers.send.setTwoFrames (k, send);
        }

        if (k < numFrames)
        {
            FloatPair main = 0.0f, send = 0.0f;
            mixLayers<style> (h1s.frame (k), h2s.frame (k), hasLayer ? layer.frame (k) : FloatPair (0.0f), run.lift[k],
                              run.squared[k], sendMixOf (k), main, send);
            layers.main.setFrame (k, main);
            layers.send.setFrame (k, send);
        }
    }

    // One all-pass diffuser of both channels over the run.
    template <int numChannels>
    VELL_ALWAYS_INLINE void diffuse (DelayLine& channel0, DelayLine& channel1, float coefficient, const ChannelPairsPerFrame& input,
                                     ChannelPairsPerFrame& output, int numFrames) noexcept
    {
        withLineCursors<numChannels> (channel0, channel1, [&] (auto& lines) noexcept
        {
            for (int k = 0; k < numFrames; ++k)
            {
                const FloatPair y = lines.read() - coefficient * input.frame (k);
                lines.write (coefficient * y + input.frame (k));
                output.setFrame (k, y);
            }
        });
    }

    // The diffusers and the damped, cross-fed feedback line over the whole run, and the mix of
    // their ambience with the direct path. Each line is read before it is written, frame by
    // frame, as ever, and no line feeds another or the layers, so each goes through the run
    // on its own.
    template <LiftStyle style, int numChannels>
    VELL_ALWAYS_INLINE void runSpace (ProfileChannel<style>* channels, const LiftRun& run, const ProfileControls<style>& controls,
                                      FilterStatePair<style, numChannels>& state, const ProfileLayers& layers,
                                      LiftRunOutput& output) noexcept
    {
        constexpr bool clipsOutput = liftVoiceFacts (style).clipsOutput;
        constexpr const ProfileRow& row = profileRows[(size_t) style];

        auto& first = channels[0];
        auto& second = channels[1];

        ChannelPairsPerFrame y1, y2;
        diffuse<numChannels> (first.diffuser1, second.diffuser1, row.diffusion1, layers.main, y1, run.numFrames);
        diffuse<numChannels> (first.diffuser2, second.diffuser2, row.diffusion2, y1, y2, run.numFrames);

        withLineCursors<numChannels> (first.feedbackLine, second.feedbackLine, [&] (auto& feedbackLines) noexcept
        {
            for (int k = 0; k < run.numFrames; ++k)
            {
                // Each damping filter also hears the other channel's line, so read both before writing.
                const FloatPair fed = feedbackLines.read();
                const FloatPair other = numChannels == 2 ? FloatPair (fed.lane1(), fed.lane0()) : fed;

                state.damping += controls.dampingCoefficient[k] * (row.selfFeed * fed + row.crossFeed * other - state.damping);
                feedbackLines.write (state.damping * controls.feedback[k] + feedbackInjection * y2.frame (k));

                const FloatPair wet = (row.tapMix * y2.frame (k) + row.dampedMix * state.damping) * controls.wetScale[k];
                const FloatPair dry = inputFrame<numChannels> (run, k);
                FloatPair out = lerp (dry, layers.send.frame (k), run.blend[k]) * controls.directScale[k] + wet;

                if constexpr (clipsOutput)
                    out = liftSoftClip (out, run.lift[k]);

                writeFrame<numChannels> (output, k, out);
                output.ambiencePeak[k] = ambiencePeakOf<numChannels> (wet);
            }
        });
    }

    // Style and channel count are compile-time here so the per-voice switches cost nothing. Both
    // channels travel side by side in FloatPairs through the scalar arithmetic in its order, so
    // each lane is what a pass over that channel alone would give, bit for bit. The filter states
    // stay in registers for the whole run. The run goes through in two passes, the layers and
    // then the space: a frame's work is one long chain, and two short loops let the processor
    // overlap consecutive frames where one long loop body would not fit its window.
    template <LiftStyle style, int numChannels, typename Spiral>
    void runProfile (ProfileChannel<style>* channels, Spiral& spiral, const FilterRates& rates, const LiftRun& run,
                     LiftRunOutput& output) noexcept
    {
        const ProfileControls<style> controls (run, rates);
        FilterStatePair<style, numChannels> state (channels);

        ProfileLayers layers;
        runLayers<style, numChannels> (channels, spiral, rates, run, controls, state, layers);
        runSpace<style, numChannels> (channels, run, controls, state, layers, output);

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
    {
        SpiralBandTable table;
        buildSpiralBandTable (table, FilterRates::forSampleRate (sampleRate));
        buildSpiralBandSteps (spiral.steps, table);
    }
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
    playWithChannelCount (run, [&] (auto numChannels) noexcept { runProfile<style, numChannels()> (channels, spiral, rates, run, output); });
}

template class ProfileVoice<LiftStyle::classic>;
template class ProfileVoice<LiftStyle::air>;
template class ProfileVoice<LiftStyle::spiral>;
template class ProfileVoice<LiftStyle::surge>;

} // namespace vell
