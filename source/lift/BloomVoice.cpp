#include "BloomVoice.h"

#include "dsp/Lerp.h"
#include "dsp/LiftSoftClip.h"

#include <algorithm>
#include <cmath>

namespace vell
{

namespace
{
    constexpr double networkSeconds[4] = { 0.0287, 0.0367, 0.0457, 0.0571 };
    constexpr double diffuserSeconds[4] = { 0.0047, 0.0061, 0.0127, 0.0181 };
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
                const float b = rampIn (x, 0.48f, 0.52f);
                const float s = smoothstep (b);
                const float late = smoothstep (rampIn (x, 0.64f, 0.36f));

                highPassHz[k] = std::min (rates.maxFilterHz, 32.0f + 1150.0f * x2 + 2500.0f * s * x2);
                highPassCoefficient[k] = onePoleCoefficient (highPassHz[k], rates);
                lfoRate[k] = (0.4f + 1.4f * b) * rates.inverseSampleRate;
                lowCutCoefficient[k] = onePoleCoefficient (90.0f + 210.0f * x2, rates);
                preFeedback[k] = 0.12f + 0.29f * s;
                echoInSend[k] = 0.47f * s;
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
                if (lfoPhase >= 1.0f)
                    lfoPhase -= 1.0f;
                const float triangle = 1.0f - 4.0f * std::abs (lfoPhase - 0.5f);
                widthScale[k] = (0.065f * triangle + 0.09f) * swell[k] + 0.18f;
            }
        }
    };
} // namespace

void BloomVoice::process (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept
{
    if (run.numChannels == 2)
        play<2> (run, output, rates);
    else
        play<1> (run, output, rates);
}

// The channel count is compile-time here so the per-channel loops unroll.
template <int numChannels>
void BloomVoice::play (const LiftRun& run, LiftRunOutput& output, const FilterRates& rates) noexcept
{
    const BloomControls controls (run, rates, lfoPhase);

    for (int k = 0; k < run.numFrames; ++k)
    {
        const float x = run.lift[k];

        // Send and direct path per channel.
        float direct[2] = { 0.0f, 0.0f };
        float echo[2] = { 0.0f, 0.0f };
        float diffused[2] = { 0.0f, 0.0f };

        for (int c = 0; c < numChannels; ++c)
        {
            const float v = std::clamp (run.input[c][k], -inputLimit, inputLimit);
            const auto [h1, h2] = sweep[c].process (v, controls.highPassCoefficient[k]);
            direct[c] = lerp (v, h2, run.blend[k]) * controls.directScale[k];

            sendLow[c] += controls.lowCutCoefficient[k] * (v - sendLow[c]);
            const float u = v - sendLow[c];
            sendSweep[c] += controls.highPassCoefficient[k] * (u - sendSweep[c]);
            const float p = u - sendSweep[c];

            auto& preDelay = preDelays[(size_t) c];
            echo[c] = preDelay.read();
            preDelay.write (p + controls.preFeedback[k] * echo[c]);

            const float q = u + controls.echoInSend[k] * echo[c];

            auto& first = diffuserLines[(size_t) c];
            const float y = first.read() - firstDiffusion * q;
            first.write (firstDiffusion * y + q);

            auto& second = diffuserLines[(size_t) c + 2];
            diffused[c] = second.read() - secondDiffusion * y;
            second.write (secondDiffusion * diffused[c] + y);
        }

        // Householder feedback network, once per frame.
        const float left = diffused[0];
        const float right = numChannels == 2 ? diffused[1] : diffused[0];

        const auto d = network.readDamped (controls.dampingCoefficient[k]);
        network.feedBack (d, controls.feedback[k],
                          { networkInjection * left, networkInjection * right, -(networkInjection * right),
                            -(networkInjection * left) });

        // Wet output.
        const float width = numChannels == 2 ? (d[0] - d[1] + d[2] - d[3]) * controls.widthScale[k] : 0.0f;
        const float centre = (d[0] + d[1] - d[2] - d[3]) / 4.0f;

        float ambiencePeak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            const float s = c == 0 ? width : -width;
            const float h = controls.preGain[k] * echo[c] + (s + centre) * controls.wetLevel[k];
            const auto [g1, g2] = wetSweep[c].process (h, controls.wetCutCoefficient[k]);
            const float wet = lerp (g1, g2, controls.steepMix[k]) * controls.wetScale[k];

            output.sample[c][k] = liftSoftClip (wet + direct[c], x);
            ambiencePeak = std::max (ambiencePeak, std::abs (wet));
        }
        output.ambiencePeak[k] = ambiencePeak;
    }

    output.highPassHz = controls.highPassHz[run.numFrames - 1];
}

} // namespace vell
