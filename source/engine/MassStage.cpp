// The Mass stage: channel-linked compressor that spares the low end, presence lift, Focus band,
// antialiased cubic saturator, Tilt voicing, soft ceiling and dry/wet mix, one frame at a time.
// Audio thread only; no allocation, no transcendental calls (the tables come from prepare).

#include "AudioEngine.h"

#include "CubicClip.h"

#include <cmath>

namespace vell
{

namespace
{
    constexpr float inputLimit = 32.0f;
    constexpr float detectorLowShare = 0.58f; // the detector hears 0.42 of DC
    constexpr float kneeWidth = 0.12f;     // linear amplitude, centred on the threshold
    constexpr float kneeHalfWidth = 0.06f;
    constexpr float kneeDivisor = 0.24f;   // twice the width: the knee meets the slope at its top
    constexpr float focusDamping = 1.12f;
    constexpr int focusSteps = 64;

    // Everything that changes per frame but not per channel.
    struct MassAmounts
    {
        float preGain;        // shaper drive a
        float makeup;         // R
        float presence;       // presence shelf depth
        float bassReturn;     // share of the reduction handed back below 120 Hz
        float bandGain;       // Focus boost
        float bandPrewarp;    // Focus g
        float bandNormaliser; // Focus h
        float tilt;           // tau
        float wet;            // w
    };

    // Extra reduction above the threshold, with a quadratic knee 0.12 wide.
    float softKnee (float over) noexcept
    {
        const float inKnee = std::clamp (over + kneeHalfWidth, 0.0f, kneeWidth);
        return inKnee * inKnee / kneeDivisor + std::max (0.0f, over - kneeHalfWidth);
    }

    float compressorGain (float envelope, float m) noexcept
    {
        const float threshold = 0.57f - 0.43f * m;
        const float over = envelope - threshold;
        const float y = softKnee (over);
        return 1.0f - 0.79f * m * y / std::max (0.001f, envelope);
    }

    float focusPrewarpFor (float t, const std::array<float, AudioEngine::focusTableSize>& table) noexcept
    {
        const float p = (t + 1.0f) * 0.5f * (float) focusSteps;
        const int i = std::clamp ((int) p, 0, focusSteps - 1);
        return std::lerp (table[(size_t) i], table[(size_t) i + 1], p - (float) i);
    }

    MassAmounts massAmountsFor (float m, float t, float d, float f, float g, float gain, float envelope) noexcept
    {
        const float envelopeSquared = envelope * envelope;

        MassAmounts amounts;
        amounts.preGain = ((3.5f * m + 1.3f) * m + 1.0f) * d;
        amounts.makeup = (1.0f + 1.55f * m / (1.0f + 1.8f * envelope))
                       * (1.0f + 1.75f * (m * m) * envelopeSquared / (envelopeSquared + 0.09f))
                       * (1.0f + 0.45f * m * std::max (0.0f, d - 1.0f) / (d + 1.0f));
        amounts.presence = 0.24f * m;
        amounts.bassReturn = 0.55f * (1.0f - gain);
        amounts.bandGain = (0.78f + 0.46f * std::abs (t)) * focusDamping * f;
        amounts.bandPrewarp = g;
        amounts.bandNormaliser = 1.0f / (1.0f + g * (g + focusDamping));
        amounts.tilt = (1.0f - f) * t;
        amounts.wet = 0.84f * m;
        return amounts;
    }

    // First-order high shelf above 1850 Hz.
    float presenceLift (MassChannelState& state, float x, float coeff, float amount) noexcept
    {
        state.presenceLowpass += coeff * (x - state.presenceLowpass);
        return x + amount * (x - state.presenceLowpass);
    }

    // Topology-preserving state-variable band-pass, added on top of its input.
    float focusBand (MassChannelState& state, float x, const MassAmounts& amounts, float f) noexcept
    {
        if (! (f > 0.0f))
        {
            state.focusState1 = 0.0f;
            state.focusState2 = 0.0f;
            return x;
        }

        const float g = amounts.bandPrewarp;
        const float band = (state.focusState1 + g * (x - state.focusState2)) * amounts.bandNormaliser;
        state.focusState1 = 2.0f * band - state.focusState1;
        const float low = state.focusState2 + g * band;
        state.focusState2 = 2.0f * low - state.focusState2;
        return x + amounts.bandGain * band;
    }

    // Unity small-signal gain, a cubic bend, a ceiling of 2/(3a). The clean part stays undelayed;
    // only the clipper's residue is antialiased against the previous input.
    float saturate (MassChannelState& state, float x, float preGain, bool hasHistory) noexcept
    {
        const float x1 = preGain * x;
        const float x0 = hasHistory ? preGain * state.previousShaperInput : x1;
        const float residue = antialiasedClipResidue (x1, x0);
        state.previousShaperInput = x;
        return x + residue / preGain;
    }

    // First-order tilt around 680 Hz; the low-pass keeps running so a later tilt starts settled.
    float tiltVoicing (MassChannelState& state, float x, float coeff, float tilt) noexcept
    {
        state.tiltLowpass += coeff * (x - state.tiltLowpass);
        if (tilt != 0.0f)
            return x + 0.4f * tilt * (x - 2.0f * state.tiltLowpass);
        return x;
    }

    // Untouched below 0.78, then bends towards 1.0 without reaching it.
    float softCeiling (float x) noexcept
    {
        const float excess = std::max (0.0f, std::abs (x) - 0.78f);
        return x - std::copysign (excess * excess / (excess + 0.22f), x);
    }
} // namespace

float AudioEngine::processMass (float* frame, int c, float m, float t, float d, float f) noexcept
{
    // Detector: one envelope, driven by the louder channel, with the lows weighted down.
    float lowpassed[2] = { 0.0f, 0.0f };
    float level = 0.0f;

    for (int ch = 0; ch < c; ++ch)
    {
        auto& state = massChannels[(size_t) ch];
        const float x = std::clamp (frame[ch], -inputLimit, inputLimit);
        state.detectorLowpass += detectorCoeff * (x - state.detectorLowpass);
        lowpassed[ch] = state.detectorLowpass;
        level = std::max (level, std::abs (x - detectorLowShare * lowpassed[ch]));
    }

    level = level * d;

    const float k = level > envelope ? attackCoeff : releaseCoeff;
    envelope += (level - envelope) * k;

    const float gain = compressorGain (envelope, m);
    const float g = f > 0.0f ? focusPrewarpFor (t, focusCoefficients) : 0.0f;

    if (c == 0)
        return gain;

    const auto amounts = massAmountsFor (m, t, d, f, g, gain, envelope);

    for (int ch = 0; ch < c; ++ch)
    {
        auto& state = massChannels[(size_t) ch];
        const float x = std::clamp (frame[ch], -inputLimit, inputLimit);

        const float compressed = gain * x + amounts.bassReturn * lowpassed[ch];
        float s = presenceLift (state, compressed, presenceCoeff, amounts.presence);
        s = focusBand (state, s, amounts, f);
        s = saturate (state, s, amounts.preGain, massActive) * amounts.makeup;
        s = tiltVoicing (state, s, tiltCoeff, amounts.tilt);
        s = softCeiling (s);

        frame[ch] = std::lerp (frame[ch], s, amounts.wet);
    }

    return gain;
}

} // namespace vell
