/*
 * Turns a run of input frames into a high-passed, ducked direct signal plus a stereo reverb,
 * summed and soft-clipped. For each run, play derives the per-frame gains and coefficients, then
 * sends the limited input through a low cut, the pre-delay echo, two all-pass diffusers in series
 * and the feedback network, whose four taps make up most of the wet sum. Filter states and the LFO
 * phase carry over between runs in the voice's members, so runs must come in order. prepare has to
 * size the lines before the first run.
 */
#include "BloomVoice.h"

#include "ChannelPairs.h"
#include "dsp/Lerp.h"
#include "dsp/LiftSoftClip.h"

#include <algorithm>
#include <cmath>

namespace vell
{

namespace
{
    constexpr double networkSeconds[4] = { 0.0287, 0.0367, 0.0457, 0.0571 };
    // In the order of diffuserLines, since prepare pairs the two by index.
    constexpr double diffuserSeconds[4] = { 0.0047, 0.0061, 0.0127, 0.0181 };
    // One length per channel, so left and right echo at different times: at 48 kHz these round to
    // 4498 and 6101 samples.
    constexpr double preDelaySeconds[2] = { 0.0937, 0.1271 };

    constexpr float inputLimit = 32.0f;
    constexpr float firstDiffusion = 0.64f;
    constexpr float secondDiffusion = 0.59f;
    constexpr float networkInjection = 0.64f;

    // Where x stands within [start, start + span], clamped to 0..1.
    float rampIn (float x, float start, float span) noexcept
    {
        return std::clamp ((x - start) / span, 0.0f, 1.0f);
    }

    // The slope is zero at both ends, so controls built on it set in without a kink at their
    // thresholds. Expects t within 0..1, which rampIn ensures.
    float smoothstep (float t) noexcept
    {
        return t * t * (3.0f - 2.0f * t);
    }
} // namespace

void BloomVoice::prepare (double sampleRate, int /*numChannels*/)
{
    // All ten lines are sized whatever the channel count.
    network.prepare (sampleRate, networkSeconds);
    for (size_t k = 0; k < diffuserLines.size(); ++k)
        diffuserLines[k].resizeForSeconds (sampleRate, diffuserSeconds[k]);
    for (size_t k = 0; k < preDelays.size(); ++k)
        preDelays[k].resizeForSeconds (sampleRate, preDelaySeconds[k]);
}

void BloomVoice::clear() noexcept
{
    network.clear();
    for (auto& line : diffuserLines)
        line.clear();
    for (auto& line : preDelays)
        line.clear();

    for (int c = 0; c < 2; ++c)
    {
        sweep[c].clear();
        sendLow[c] = 0.0f;
        sendSweep[c] = 0.0f;
        wetSweep[c].clear();
    }
    lfoPhase = 0.0f;
}

namespace
{
    // What Bloom derives from the Lift amount, per frame of a run. Apart from the LFO, no frame
    // depends on another, so the compiler works these out several frames at a time.
    struct BloomControls
    {
        float highPassHz[maxLiftRunFrames];
        float highPassCoefficient[maxLiftRunFrames];
        float lowCutCoefficient[maxLiftRunFrames];
        float preFeedback[maxLiftRunFrames];
        float echoInSend[maxLiftRunFrames];
        float directScale[maxLiftRunFrames];
        float dampingCoefficient[maxLiftRunFrames];
        float feedback[maxLiftRunFrames];
        float widthScale[maxLiftRunFrames];
        float wetLevel[maxLiftRunFrames];
        float preGain[maxLiftRunFrames];
        float wetCutCoefficient[maxLiftRunFrames];
        float steepMix[maxLiftRunFrames];
        float wetScale[maxLiftRunFrames];

        BloomControls (const LiftRun& run, const FilterRates& rates, float& lfoPhase) noexcept
        {
            float lfoRate[maxLiftRunFrames];
            float swell[maxLiftRunFrames];

            for (int k = 0; k < run.numFrames; ++k)
            {
                const float x = run.lift[k];
                const float x2 = run.squared[k];
                // b is 0 up to Lift 0.48 and 1 at Lift 1. At 0.74 it is 0.5, and so is s.
                const float b = rampIn (x, 0.48f, 0.52f);
                const float s = smoothstep (b);
                const float late = smoothstep (rampIn (x, 0.64f, 0.36f));

                // The s term is absent up to Lift 0.48, where the corner is about 297 Hz; at Lift
                // 1 the sum is 3682 Hz, unless maxFilterHz caps it.
                highPassHz[k] = std::min (rates.maxFilterHz, 32.0f + 1150.0f * x2 + 2500.0f * s * x2);
                highPassCoefficient[k] = onePoleCoefficient (highPassHz[k], rates);
                lfoRate[k] = (0.4f + 1.4f * b) * rates.inverseSampleRate;
                lowCutCoefficient[k] = onePoleCoefficient (90.0f + 210.0f * x2, rates);
                // Rises from 0.12 to 0.41, staying below 1 so that the echoes die away. They
                // circulate even while echoInSend and preGain are 0, so the lines already hold
                // sound when those open.
                preFeedback[k] = 0.12f + 0.29f * s;
                echoInSend[k] = 0.47f * s;
                // At Lift 1 the first factor is 0.31 and the second 0.6, leaving the direct signal
                // at about 0.19.
                directScale[k] = (1.0f - 0.18f * x - 0.51f * s) * (1.0f - 0.4f * late);
                dampingCoefficient[k] = onePoleCoefficient (2900.0f + 5150.0f * x, rates);
                feedback[k] = 0.53f + 0.33f * x;
                wetLevel[k] = (1.32f * x + 0.68f) * x;
                preGain[k] = 0.62f * s;
                wetCutCoefficient[k] = onePoleCoefficient (90.0f + 430.0f * x2 + 520.0f * late, rates);
                steepMix[k] = 0.75f * late;
                wetScale[k] = 1.0f - 0.21f * late;
                swell[k] = s;
            }

            // The triangle LFO that moves the width runs on from frame to frame.
            for (int k = 0; k < run.numFrames; ++k)
            {
                lfoPhase += lfoRate[k];
                // One subtraction is enough, as a frame adds at most 1.8 cycles per second over
                // the sample rate at Lift 1.
                if (lfoPhase >= 1.0f)
                    lfoPhase -= 1.0f;
                // Phase 0 gives -1, 0.25 gives 0 and 0.5 gives 1.
                const float triangle = 1.0f - 4.0f * std::abs (lfoPhase - 0.5f);
                // With no swell the width rests at 0.18; at full swell it moves between 0.205 and
                // 0.335.
                widthScale[k] = (0.065f * triangle + 0.09f) * swell[k] + 0.18f;
            }
        }
    };
} // namespace

void BloomVoice::process (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept
{
    playWithChannelCount (run, [&] (auto channels) noexcept { play<channels()> (run, output, rates); });
}

// Both channels side by side (ChannelPairs.h); the filter states stay in registers for the run.
template <int numChannels>
void BloomVoice::play (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept
{
    // Building this also moves lfoPhase on by the whole run, so it must happen exactly once per
    // run.
    const BloomControls controls (run, rates, lfoPhase);

    FloatPair directLow1 = loadChannels<numChannels> (sweep[0].s1, sweep[1].s1);
    FloatPair directLow2 = loadChannels<numChannels> (sweep[0].s2, sweep[1].s2);
    FloatPair sendLowState = loadChannels<numChannels> (sendLow[0], sendLow[1]);
    FloatPair sendSweepState = loadChannels<numChannels> (sendSweep[0], sendSweep[1]);
    FloatPair wetLow1 = loadChannels<numChannels> (wetSweep[0].s1, wetSweep[1].s1);
    FloatPair wetLow2 = loadChannels<numChannels> (wetSweep[0].s2, wetSweep[1].s2);
    FloatPair damping = network.dampingLanes();
    LineCursorPair<numChannels> preDelayLines (preDelays[0], preDelays[1]);
    LineCursorPair<numChannels> firstDiffusers (diffuserLines[0], diffuserLines[1]);
    LineCursorPair<numChannels> secondDiffusers (diffuserLines[2], diffuserLines[3]);

    for (int k = 0; k < run.numFrames; ++k)
    {
        const float x = run.lift[k];
        const float highPassCoefficient = controls.highPassCoefficient[k];

        // Send and direct path.
        const FloatPair v = clamp (inputFrame<numChannels> (run, k), -inputLimit, inputLimit);
        const auto swept = SweepHighPass::step (directLow1, directLow2, v, highPassCoefficient);
        const FloatPair direct = lerp (v, swept.h2, run.blend[k]) * controls.directScale[k];

        // Subtracting a one-pole low-pass from its input leaves the high-passed send.
        sendLowState += controls.lowCutCoefficient[k] * (v - sendLowState);
        const FloatPair u = v - sendLowState;
        // Shares the direct path's coefficient, so the echoes thin out along with the direct
        // signal. The diffusers take u, without this second cut.
        sendSweepState += highPassCoefficient * (u - sendSweepState);
        const FloatPair p = u - sendSweepState;

        const FloatPair echo = preDelayLines.read();
        preDelayLines.write (p + controls.preFeedback[k] * echo);

        const FloatPair q = u + controls.echoInSend[k] * echo;

        // All-pass: the same gain feeds forward negated and back, which smears transients without
        // colouring the steady spectrum. A lone 1 gives -0.64 at once and stores 1 - 0.4096 =
        // 0.5904, heard one line length later. The output must be known before the write.
        const FloatPair y = firstDiffusers.read() - firstDiffusion * q;
        firstDiffusers.write (firstDiffusion * y + q);

        const FloatPair diffused = secondDiffusers.read() - secondDiffusion * y;
        secondDiffusers.write (secondDiffusion * diffused + y);

        // Householder feedback network, once per frame, fed left, right, -right, -left (in mono
        // the one channel stands for both).
        const FloatPair injected = networkInjection * diffused;
        const float left = injected.lane0();
        const float right = numChannels == 2 ? injected.lane1() : left;
        const FloatPair d = network.readDamped (damping, controls.dampingCoefficient[k]);
        network.feedBack (d, controls.feedback[k], FloatPair (simde_mm_setr_ps (left, right, -right, -left)));

        // Wet output.
        float tap[4];
        simde_mm_storeu_ps (tap, d.lanes());
        // These signs pick out left minus right from the injection pattern, and those of centre
        // the sum: left 1 and right 0 inject 1, 0, 0, -1, giving 2 here before scaling and 0.5 for
        // centre.
        const float width = numChannels == 2 ? (tap[0] - tap[1] + tap[2] - tap[3]) * controls.widthScale[k] : 0.0f;
        const float centre = (tap[0] + tap[1] - tap[2] - tap[3]) / 4.0f;

        const FloatPair h = controls.preGain[k] * echo + (FloatPair (width, -width) + centre) * controls.wetLevel[k];
        const auto wetSwept = SweepHighPass::step (wetLow1, wetLow2, h, controls.wetCutCoefficient[k]);
        // steepMix is 0 up to Lift 0.64, so h1 alone passes until then; at Lift 1 the mix is three
        // quarters h2.
        const FloatPair wet = lerp (wetSwept.h1, wetSwept.h2, controls.steepMix[k]) * controls.wetScale[k];

        writeFrame<numChannels> (output, k, liftSoftClip (wet + direct, x));
        // Measured on the wet signal alone, before the direct signal and the soft clip.
        output.ambiencePeak[k] = ambiencePeakOf<numChannels> (wet);
    }

    // Hands the local states back for the next run; in mono, channel 1's members keep their
    // values.
    storeChannels<numChannels> (directLow1, sweep[0].s1, sweep[1].s1);
    storeChannels<numChannels> (directLow2, sweep[0].s2, sweep[1].s2);
    storeChannels<numChannels> (sendLowState, sendLow[0], sendLow[1]);
    storeChannels<numChannels> (sendSweepState, sendSweep[0], sendSweep[1]);
    storeChannels<numChannels> (wetLow1, wetSweep[0].s1, wetSweep[1].s1);
    storeChannels<numChannels> (wetLow2, wetSweep[0].s2, wetSweep[1].s2);
    network.keepDamping (damping);

    // Reports the last frame's corner, so a run needs at least one frame.
    output.highPassHz = controls.highPassHz[run.numFrames - 1];
}

} // namespace vell
