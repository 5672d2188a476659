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
    for (size_t k = 0; k < networkLines.size(); ++k)
        networkLines[k].resizeForSeconds (sampleRate, networkSeconds[k]);
    for (size_t k = 0; k < diffuserLines.size(); ++k)
        diffuserLines[k].resizeForSeconds (sampleRate, diffuserSeconds[k]);
    for (size_t k = 0; k < preDelays.size(); ++k)
        preDelays[k].resizeForSeconds (sampleRate, preDelaySeconds[k]);
}

void BloomVoice::clear() noexcept
{
    for (auto& line : networkLines)
        line.clear();
    for (auto& line : diffuserLines)
        line.clear();
    for (auto& line : preDelays)
        line.clear();

    std::fill (std::begin (networkDamping), std::end (networkDamping), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        sweep[c].clear();
        sendLow[c] = 0.0f;
        sendSweep[c] = 0.0f;
        wetSweep[c].clear();
    }
    lfoPhase = 0.0f;
}

LiftVoiceOutput BloomVoice::process (const float* input, int numChannels, float x, const FilterRates& rates) noexcept
{
    LiftVoiceOutput result;

    const float b = rampIn (x, 0.48f, 0.52f);
    const float swell = smoothstep (b);
    const float late = smoothstep (rampIn (x, 0.64f, 0.36f));

    const float x2 = x * x;
    result.highPassHz = std::min (rates.maxFilterHz, 32.0f + 1150.0f * x2 + 2500.0f * swell * x2);
    const float highPassCoefficient = onePoleCoefficient (result.highPassHz, rates);

    lfoPhase += (0.4f + 1.4f * b) * rates.inverseSampleRate;
    if (lfoPhase >= 1.0f)
        lfoPhase -= 1.0f;
    const float triangle = 1.0f - 4.0f * std::abs (lfoPhase - 0.5f);

    const float lowCutCoefficient = onePoleCoefficient (90.0f + 210.0f * x2, rates);
    const float preFeedback = 0.12f + 0.29f * swell;
    const float directScale = (1.0f - 0.18f * x - 0.51f * swell) * (1.0f - 0.4f * late);
    const float blend = (2.0f - x) * x;

    // Send and direct path per channel.
    float direct[2] = { 0.0f, 0.0f };
    float echo[2] = { 0.0f, 0.0f };
    float diffused[2] = { 0.0f, 0.0f };

    for (int c = 0; c < numChannels; ++c)
    {
        const float v = std::clamp (input[c], -inputLimit, inputLimit);
        const auto [h1, h2] = sweep[c].process (v, highPassCoefficient);
        direct[c] = lerp (v, h2, blend) * directScale;

        sendLow[c] += lowCutCoefficient * (v - sendLow[c]);
        const float u = v - sendLow[c];
        sendSweep[c] += highPassCoefficient * (u - sendSweep[c]);
        const float p = u - sendSweep[c];

        auto& preDelay = preDelays[(size_t) c];
        echo[c] = preDelay.read();
        preDelay.write (p + preFeedback * echo[c]);

        const float q = u + 0.47f * swell * echo[c];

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

    const float dampingCoefficient = onePoleCoefficient (2900.0f + 5150.0f * x, rates);
    float d[4];
    for (size_t k = 0; k < 4; ++k)
    {
        networkDamping[k] += dampingCoefficient * (networkLines[k].read() - networkDamping[k]);
        d[k] = networkDamping[k];
    }

    const float mean = (d[0] + d[1] + d[2] + d[3]) / 2.0f;
    const float feedback = 0.53f + 0.33f * x;
    networkLines[0].write ((d[0] - mean) * feedback + networkInjection * left);
    networkLines[1].write ((d[1] - mean) * feedback + networkInjection * right);
    networkLines[2].write ((d[2] - mean) * feedback - networkInjection * right);
    networkLines[3].write ((d[3] - mean) * feedback - networkInjection * left);

    // Wet output.
    const float width = numChannels == 2
                            ? (d[0] - d[1] + d[2] - d[3]) * ((0.065f * triangle + 0.09f) * swell + 0.18f)
                            : 0.0f;
    const float centre = (d[0] + d[1] - d[2] - d[3]) / 4.0f;
    const float wetLevel = (1.32f * x + 0.68f) * x;
    const float preGain = 0.62f * swell;
    const float wetCutCoefficient = onePoleCoefficient (90.0f + 430.0f * x2 + 520.0f * late, rates);
    const float steepMix = 0.75f * late;
    const float wetScale = 1.0f - 0.21f * late;

    for (int c = 0; c < numChannels; ++c)
    {
        const float s = c == 0 ? width : -width;
        const float h = preGain * echo[c] + (s + centre) * wetLevel;
        const auto [g1, g2] = wetSweep[c].process (h, wetCutCoefficient);
        const float wet = lerp (g1, g2, steepMix) * wetScale;

        result.sample[c] = liftSoftClip (wet + direct[c], x);
        result.ambiencePeak = std::max (result.ambiencePeak, std::abs (wet));
    }

    return result;
}

} // namespace vell
