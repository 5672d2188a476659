#include "AscendVoice.h"

#include "ChannelPairs.h"
#include "dsp/CorrectlyRounded.h"
#include "dsp/Lerp.h"
#include "dsp/LiftSoftClip.h"

#include <algorithm>
#include <cmath>

namespace vell
{

float sineLookup (const SineTable& table, float phase) noexcept
{
    const float position = (phase - std::floor (phase)) * (float) sineTableSize;
    const int n = std::min (sineTableSize - 1, (int) position);
    return lerp (table[(size_t) n], table[(size_t) n + 1], position - (float) n);
}

namespace
{
    constexpr double networkSeconds[4] = { 0.0317, 0.0419, 0.0533, 0.0637 };
    constexpr double diffuserSeconds[2] = { 0.0073, 0.0113 };
    constexpr double holdSeconds = 1.0;
    constexpr double releaseSeconds = 0.35;
    constexpr double attackSeconds = 0.018;

    constexpr float inputLimit = 32.0f;
    constexpr float layerThreshold = 0.72f;  // the rising layer starts above this Lift
    constexpr float layerSpan = 0.28f;       // Lift range over which the layer reaches full size
    constexpr float triggerStep = 0.005f;    // Lift movement that counts as pushing up

    int samplesFor (double sampleRate, double seconds) noexcept
    {
        return DelayLine::lengthForSeconds (sampleRate, seconds);
    }
} // namespace

void AscendVoice::prepare (double sampleRate, int /*numChannels*/)
{
    network.prepare (sampleRate, networkSeconds);

    // Both diffusers are sized whatever the channel count.
    for (size_t c = 0; c < diffusers.size(); ++c)
        diffusers[c].resizeForSeconds (sampleRate, diffuserSeconds[c]);

    holdSamples = samplesFor (sampleRate, holdSeconds);
    releaseSamples = samplesFor (sampleRate, releaseSeconds);
    attackSamples = samplesFor (sampleRate, attackSeconds);

    for (int i = 0; i < sineTableSize; ++i)
        sineTable[(size_t) i] = correctlyRoundedSin ((float) i * 6.2831855f * (1.0f / (float) sineTableSize));
    sineTable[sineTableSize] = sineTable[0];
}

void AscendVoice::clear() noexcept
{
    network.clear();
    for (auto& line : diffusers)
        line.clear();

    for (auto& s : sweep)
        s.clear();

    oscillatorPhase = 0.0f;
    noiseLow = 0.0f;
    noiseBand = 0.0f;
    noiseState = noiseSeed;
    gate = {};
    triggerLevel = 0.0f;
    holdRemaining = 0;
}

void AscendVoice::updateGate (float x) noexcept
{
    if (triggerLevel == 0.0f || x >= triggerLevel + triggerStep)
    {
        holdRemaining = holdSamples;
        triggerLevel = x;
        gate.setTarget (1.0f, attackSamples);
    }
    else if (x <= triggerLevel - triggerStep)
    {
        // Follow a falling Lift so that pushing up again triggers from there.
        triggerLevel = x;
    }

    if (holdRemaining > 0 && --holdRemaining == 0)
        gate.setTarget (0.0f, releaseSamples);

    gate.advance();
}

float AscendVoice::nextNoiseSample() noexcept
{
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    return (float) (noiseState >> 8) * 0x1.0p-23f - 1.0f;
}

float AscendVoice::nextRisingLayerSample (float x, const FilterRates& rates) noexcept
{
    const float a = std::clamp ((x - layerThreshold) / layerSpan, 0.0f, 1.0f);

    if (a == 0.0f)
    {
        // At or below the threshold the layer stops at once and forgets the last trigger.
        gate.jump (0.0f);
        triggerLevel = 0.0f;
        holdRemaining = 0;
        return 0.0f;
    }

    updateGate (x);

    const float g = gate.current;
    const float envelope = g * g * (3.0f - 2.0f * g);

    if (! (envelope > 0.0f))
        return 0.0f;

    const float pitchHz = std::min (0.22f * rates.maxFilterHz, 172.0f * ((2.0f * a + 1.5f) * a + 1.0f));
    oscillatorPhase += pitchHz * rates.inverseSampleRate;
    if (oscillatorPhase >= 1.0f)
        oscillatorPhase -= 1.0f;

    const float tone1 = sineLookup (sineTable, oscillatorPhase);
    const float tone2 = sineLookup (sineTable, 2.0f * oscillatorPhase);
    const float tone4 = sineLookup (sineTable, 4.0f * oscillatorPhase);

    // White noise, high-passed at the first corner and low-passed at the second; both rise with a.
    const float n = nextNoiseSample();
    noiseLow += onePoleCoefficient (320.0f + 1280.0f * a, rates) * (n - noiseLow);
    noiseBand += onePoleCoefficient (2300.0f + 4900.0f * a, rates) * ((n - noiseLow) - noiseBand);

    return (0.092f * tone1 + 0.045f * tone2 + 0.022f * tone4 + 0.095f * noiseBand)
           * envelope * (a * a) * (3.0f - 2.0f * a);
}

namespace
{
    // What Ascend derives from the Lift amount, per frame of a run. No frame depends on another,
    // so the compiler works these out several frames at a time.
    struct AscendControls
    {
        float highPassHz[maxLiftRunFrames];
        float highPassCoefficient[maxLiftRunFrames];
        float diffusion[maxLiftRunFrames];
        float dampingCoefficient[maxLiftRunFrames];
        float feedback[maxLiftRunFrames];
        float direct[maxLiftRunFrames];
        float wet[maxLiftRunFrames];

        AscendControls (const LiftRun& run, const FilterRates& rates) noexcept
        {
            for (int k = 0; k < run.numFrames; ++k)
            {
                const float x = run.lift[k];
                const float x2 = run.squared[k];

                highPassHz[k] = std::min (rates.maxFilterHz, 32.0f + 465.0f * x2 + 1500.0f * (x * x * x * x * x));
                highPassCoefficient[k] = onePoleCoefficient (highPassHz[k], rates);
                diffusion[k] = 0.48f + 0.21f * x;
                dampingCoefficient[k] = onePoleCoefficient (2100.0f + 4900.0f * x, rates);
                feedback[k] = 0.51f + 0.2f * x;
                direct[k] = 1.0f - 0.18f * x2;
                wet[k] = (0.56f * x + 0.22f) * x;
            }
        }
    };
} // namespace

void AscendVoice::process (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept
{
    playWithChannelCount (run, [&] (auto channels) noexcept { play<channels()> (run, output, rates); });
}

// Both channels side by side (ChannelPairs.h); the filter states stay in registers for the run.
template <int numChannels>
void AscendVoice::play (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept
{
    const AscendControls controls (run, rates);

    // The rising layer hears nothing of the input: all of it first.
    float rise[maxLiftRunFrames];
    for (int k = 0; k < run.numFrames; ++k)
        rise[k] = nextRisingLayerSample (run.lift[k], rates);

    FloatPair sweepState1 = loadChannels<numChannels> (sweep[0].s1, sweep[1].s1);
    FloatPair sweepState2 = loadChannels<numChannels> (sweep[0].s2, sweep[1].s2);
    FloatPair damping = network.dampingLanes();
    LineCursorPair<numChannels> diffuserLines (diffusers[0], diffusers[1]);

    for (int k = 0; k < run.numFrames; ++k)
    {
        const float x = run.lift[k];
        const float diffusion = controls.diffusion[k];
        const FloatPair dry = inputFrame<numChannels> (run, k);

        // Sweep, then one all-pass diffuser carrying the filtered signal and the layer.
        const FloatPair v = clamp (dry, -inputLimit, inputLimit);
        const auto swept = SweepHighPass::step (sweepState1, sweepState2, v, controls.highPassCoefficient[k]);

        const FloatPair filtered = lerp (swept.h1, swept.h2, x);
        const FloatPair u = 0.22f * rise[k] + 0.47f * filtered;

        const FloatPair y = diffuserLines.read() - diffusion * u;
        diffuserLines.write (diffusion * y + u);

        // In mono the one channel stands for both.
        const float y0 = y.lane0();
        const float y1 = numChannels == 2 ? y.lane1() : y0;
        const float mid = (y0 + y1) / 2.0f;
        const float side = (y0 - y1) / 2.0f;

        // The ambience: the Householder network carries mid and side.
        const FloatPair d = network.readDamped (damping, controls.dampingCoefficient[k]);
        network.feedBack (d, controls.feedback[k],
                          FloatPair (simde_mm_setr_ps (mid + side, mid - side, side - mid, -mid - side)));

        float tap[4];
        simde_mm_storeu_ps (tap, d.lanes());
        const float centre = (tap[0] + tap[1] - tap[2] - tap[3]) / 4.0f;
        const float width = numChannels == 2 ? 0.19f * (tap[0] - tap[1] + tap[2] - tap[3]) : 0.0f;

        const FloatPair z = (FloatPair (width, -width) + centre) * controls.wet[k] + rise[k];
        const FloatPair out = lerp (dry, swept.h2, run.blend[k]) * controls.direct[k] + z;

        writeFrame<numChannels> (output, k, liftSoftClip (out, x));
        output.ambiencePeak[k] = ambiencePeakOf<numChannels> (z);
    }

    storeChannels<numChannels> (sweepState1, sweep[0].s1, sweep[1].s1);
    storeChannels<numChannels> (sweepState2, sweep[0].s2, sweep[1].s2);
    network.keepDamping (damping);

    output.highPassHz = controls.highPassHz[run.numFrames - 1];
}

} // namespace vell
