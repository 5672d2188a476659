// Both channels of the Mass stage travel together in a FloatPair; the arithmetic per lane is the plain scalar
// arithmetic, in the same order, so the results are those of a scalar pass bit for bit.
// No latency. Audio thread only; no allocation, no transcendental calls (the tables come from
// prepare).

#include "MassStage.h"

#include "dsp/CorrectlyRounded.h"
#include "dsp/CubicClip.h"
#include "dsp/FiniteValue.h"
#include "dsp/FloatPair.h"
#include "dsp/Lerp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vell
{

namespace
{
    constexpr float inputLimit = 32.0f;
    constexpr float detectorLowShare = 0.58f; // the detector hears 0.42 of DC
    constexpr float kneeWidth = 0.12f;        // linear amplitude, centred on the threshold
    constexpr float kneeHalfWidth = 0.06f;
    constexpr float kneeDivisor = 0.24f;      // twice the width: the knee meets the slope at its top
    constexpr float focusDamping = 1.12f;
    constexpr int focusSteps = 64;

    // Extra reduction above the threshold, with a quadratic knee 0.12 wide.
    float softKnee (float over) noexcept
    {
        const float inKnee = clampOf (over + kneeHalfWidth, 0.0f, kneeWidth);
        return inKnee * inKnee / kneeDivisor + maxOf (0.0f, over - kneeHalfWidth);
    }

    float compressorGain (float envelope, const MassControls& controls) noexcept
    {
        const float over = envelope - controls.threshold;
        const float y = softKnee (over);
        return 1.0f - controls.reductionDepth * y / maxOf (0.001f, envelope);
    }

    // Makeup gain for the current envelope: strong for quiet material, and again for material
    // held down hard.
    float makeupFor (float envelope, const MassControls& controls) noexcept
    {
        const float envelopeSquared = envelope * envelope;
        return (1.0f + controls.quietMakeup / (1.0f + 1.8f * envelope))
             * (1.0f + controls.loudMakeup * envelopeSquared / (envelopeSquared + 0.09f))
             * controls.driveMakeup;
    }

    float focusPrewarpFor (float t, const std::array<float, MassStage::focusTableSize>& table) noexcept
    {
        const float p = (t + 1.0f) * 0.5f * (float) focusSteps;
        const int i = std::clamp ((int) p, 0, focusSteps - 1);
        return lerp (table[(size_t) i], table[(size_t) i + 1], p - (float) i);
    }

    // First-order high shelf above 1850 Hz.
    FloatPair presenceLift (FloatPair& lowpass, FloatPair x, float coeff, float amount) noexcept
    {
        lowpass += coeff * (x - lowpass);
        return x + amount * (x - lowpass);
    }

    // Topology-preserving state-variable band-pass, added on top of its input.
    FloatPair focusBand (FloatPair& state1, FloatPair& state2, FloatPair x, const MassControls& controls) noexcept
    {
        if (! (controls.f > 0.0f))
        {
            state1 = 0.0f;
            state2 = 0.0f;
            return x;
        }

        const float g = controls.bandPrewarp;
        const FloatPair band = (state1 + g * (x - state2)) * controls.bandNormaliser;
        state1 = 2.0f * band - state1;
        const FloatPair low = state2 + g * band;
        state2 = 2.0f * low - state2;
        return x + controls.bandGain * band;
    }

    // First-order tilt around 680 Hz; the low-pass keeps running so a later tilt starts settled.
    FloatPair tiltVoicing (FloatPair& lowpass, FloatPair x, float coeff, float tilt) noexcept
    {
        lowpass += coeff * (x - lowpass);
        if (tilt != 0.0f)
            return x + 0.4f * tilt * (x - 2.0f * lowpass);
        return x;
    }

    // Untouched below 0.78, then bends towards 1.0 without reaching it.
    FloatPair softCeiling (FloatPair x) noexcept
    {
        const FloatPair excess = max (0.0f, abs (x) - 0.78f);
        return x - copysign (excess * excess / (excess + 0.22f), x);
    }

    // Two consecutive frames in one register: lanes 0 and 1 hold the first frame's channels,
    // lanes 2 and 3 the second's. FloatPair treats all four lanes alike, so every step of the
    // back end that has no memory of the previous frame serves both frames at once.
    FloatPair twoFrames (FloatPair first, FloatPair second) noexcept
    {
        return FloatPair (simde_mm_movelh_ps (first.lanes(), second.lanes()));
    }

    FloatPair twoFrames (float first, float second) noexcept
    {
        return twoFrames (FloatPair (first), FloatPair (second));
    }

    FloatPair secondFrame (FloatPair both) noexcept
    {
        return FloatPair (simde_mm_movehl_ps (both.lanes(), both.lanes()));
    }

    // The back ends of two consecutive frames (see massBackEnd). Only the tilt's low-pass
    // remembers the previous frame, so it runs through the two frames in order. (A template
    // only so that it can take the stage's private Frame.)
    template <typename Frame>
    FloatPair backEndsOfTwo (FloatPair& tiltLowpass, float tiltCoeff, const Frame& first, const Frame& second) noexcept
    {
        const FloatPair residue = antialiasedClipResidue (twoFrames (first.x1, second.x1), twoFrames (first.x0, second.x0));
        const FloatPair s = (twoFrames (first.shaperInput, second.shaperInput) + residue / twoFrames (first.preGain, second.preGain))
                          * twoFrames (first.makeup, second.makeup);

        const FloatPair firstTilted = tiltVoicing (tiltLowpass, s, tiltCoeff, first.tilt);
        const FloatPair secondTilted = tiltVoicing (tiltLowpass, secondFrame (s), tiltCoeff, second.tilt);
        const FloatPair shaped = softCeiling (twoFrames (firstTilted, secondTilted));

        if (first.wet == second.wet)
            return lerp (twoFrames (first.input, second.input), shaped, first.wet);

        return twoFrames (lerp (first.input, shaped, first.wet), lerp (second.input, secondFrame (shaped), second.wet));
    }
} // namespace

// The channel states as pairs, one pair per field.
struct MassStage::StatePair
{
    FloatPair detectorLowpass = 0.0f, presenceLowpass = 0.0f, tiltLowpass = 0.0f,
              previousShaperInput = 0.0f, focusState1 = 0.0f, focusState2 = 0.0f;

    explicit StatePair (const std::array<MassChannelState, 2>& s) noexcept
    {
        // The two records lie back to back as twelve floats: three loads and a few shuffles
        // turn them into six pairs.
        float raw[numStateFloats];
        std::memcpy (raw, s.data(), sizeof (raw));
        const simde__m128 a = simde_mm_loadu_ps (raw);     // d0 p0 t0 s0
        const simde__m128 b = simde_mm_loadu_ps (raw + 4); // f10 f20 d1 p1
        const simde__m128 c = simde_mm_loadu_ps (raw + 8); // t1 s1 f11 f21
        const simde__m128 dp = simde_mm_shuffle_ps (a, b, SIMDE_MM_SHUFFLE (3, 2, 1, 0)); // d0 p0 d1 p1
        const simde__m128 ts = simde_mm_shuffle_ps (a, c, SIMDE_MM_SHUFFLE (1, 0, 3, 2)); // t0 s0 t1 s1
        const simde__m128 ff = simde_mm_shuffle_ps (b, c, SIMDE_MM_SHUFFLE (3, 2, 1, 0)); // f10 f20 f11 f21
        constexpr int evens = SIMDE_MM_SHUFFLE (2, 0, 2, 0);
        constexpr int odds = SIMDE_MM_SHUFFLE (3, 1, 3, 1);
        detectorLowpass = FloatPair (simde_mm_shuffle_ps (dp, dp, evens));
        presenceLowpass = FloatPair (simde_mm_shuffle_ps (dp, dp, odds));
        tiltLowpass = FloatPair (simde_mm_shuffle_ps (ts, ts, evens));
        previousShaperInput = FloatPair (simde_mm_shuffle_ps (ts, ts, odds));
        focusState1 = FloatPair (simde_mm_shuffle_ps (ff, ff, evens));
        focusState2 = FloatPair (simde_mm_shuffle_ps (ff, ff, odds));
    }

    // Only the processed channels keep their new state.
    void storeTo (std::array<MassChannelState, 2>& s, int numChannels) const noexcept
    {
        const simde__m128 dp = simde_mm_unpacklo_ps (detectorLowpass.lanes(), presenceLowpass.lanes());
        const simde__m128 ts = simde_mm_unpacklo_ps (tiltLowpass.lanes(), previousShaperInput.lanes());
        const simde__m128 ff = simde_mm_unpacklo_ps (focusState1.lanes(), focusState2.lanes());
        float raw[numStateFloats];
        simde_mm_storeu_ps (raw, simde_mm_movelh_ps (dp, ts));                                 // d0 p0 t0 s0
        simde_mm_storeu_ps (raw + 4, simde_mm_shuffle_ps (ff, dp, SIMDE_MM_SHUFFLE (3, 2, 1, 0))); // f10 f20 d1 p1
        simde_mm_storeu_ps (raw + 8, simde_mm_movehl_ps (ff, ts));                             // t1 s1 f11 f21

        if (numChannels > 1)
            std::memcpy (s.data(), raw, sizeof (raw));
        else
            std::memcpy (s.data(), raw, sizeof (raw) / 2);
    }

    static constexpr int numStateFloats = 12;
    static_assert (sizeof (std::array<MassChannelState, 2>) == numStateFloats * sizeof (float));
};

// What the back end of a frame needs from its front end.
struct MassStage::Frame
{
    FloatPair input;              // the frame as it arrived: the dry operand of the mix
    FloatPair shaperInput = 0.0f; // E
    FloatPair x1 = 0.0f;          // a E
    FloatPair x0 = 0.0f;          // a times the previous E
    float gain = 1.0f;            // compressor gain of this frame
    float preGain = 1.0f;
    float makeup = 1.0f;
    float tilt = 0.0f;
    float wet = 0.0f;
};

namespace
{
    constexpr float detectorHz = 120.0f;
    constexpr float presenceHz = 1850.0f;
    constexpr float tiltHz = 680.0f;
    constexpr double attackSeconds = 0.009;
    constexpr double releaseSeconds = 0.085;

    constexpr float lowestFocusHz = 125.0f;
    constexpr float focusSpan = 25.6f; // 125 Hz .. 3200 Hz

    // 1 - e^(-1 / (t fs)): the envelope follower's step for a time constant t.
    float envelopeCoefficient (double sampleRate, double seconds) noexcept
    {
        return (float) -std::expm1 (-1.0 / (seconds * sampleRate));
    }
} // namespace

void MassStage::prepare (const FilterRates& rates, double sampleRate) noexcept
{
    coeffs.detector = onePoleCoefficient (detectorHz, rates);
    coeffs.presence = onePoleCoefficient (presenceHz, rates);
    coeffs.tilt = onePoleCoefficient (tiltHz, rates);

    for (int i = 0; i < focusTableSize; ++i)
    {
        const float hz = lowestFocusHz * correctlyRoundedPow (focusSpan, (float) i / 64.0f);
        coeffs.focusPrewarp[(size_t) i] = correctlyRoundedTan (std::min (rates.maxFilterHz, hz) * rates.radiansPerHz / 2.0f);
    }

    coeffs.attack = envelopeCoefficient (sampleRate, attackSeconds);
    coeffs.release = envelopeCoefficient (sampleRate, releaseSeconds);

    controls = {}; // they read the Focus table, which has just changed
    clear();
}

void MassStage::clear() noexcept
{
    channels = {};
    envelope = 0.0f;
}

void MassStage::refreshControls (float m, float t, float d, float f) noexcept
{
    if (controls.isFor (m, t, d, f))
        return;

    controls.m = m;
    controls.t = t;
    controls.d = d;
    controls.f = f;

    controls.threshold = 0.57f - 0.43f * m; // -4.9 dBFS down to -17.1 dBFS at full Mass
    controls.reductionDepth = 0.79f * m;    // above the knee the slope falls to 1 - 0.79 m
    controls.preGain = ((3.5f * m + 1.3f) * m + 1.0f) * d;
    controls.quietMakeup = 1.55f * m;
    controls.loudMakeup = 1.75f * (m * m);
    controls.driveMakeup = 1.0f + 0.45f * m * std::max (0.0f, d - 1.0f) / (d + 1.0f);
    controls.presence = 0.24f * m;

    // The band frequency follows Tone from 125 Hz to 3200 Hz; the table is read only in Focus.
    const float g = f > 0.0f ? focusPrewarpFor (t, coeffs.focusPrewarp) : 0.0f;
    controls.bandGain = (0.78f + 0.46f * std::abs (t)) * focusDamping * f;
    controls.bandPrewarp = g;
    controls.bandNormaliser = f > 0.0f ? 1.0f / (1.0f + g * (g + focusDamping)) : 0.0f;

    controls.tilt = (1.0f - f) * t;
    controls.wet = 0.84f * m;
}

// Detector, compressor, presence and Focus: everything up to the shaper's input, which is where
// each frame's state recursions run. What the back end still needs travels in the Frame. The
// controls are up to date for the frame's settings, so of those only the drive d is read here.
MassStage::Frame MassStage::frontEnd (StatePair& state, FloatPair input, int c, float d, bool hasHistory) noexcept
{
    const FloatPair x = clamp (input, -inputLimit, inputLimit);

    // Detector: one envelope, driven by the louder channel, with the lows weighted down.
    state.detectorLowpass += coeffs.detector * (x - state.detectorLowpass);
    const FloatPair detected = abs (x - detectorLowShare * state.detectorLowpass);

    float level = 0.0f;
    if (c > 0)
        level = maxOf (level, detected.lane0());
    if (c > 1)
        level = maxOf (level, detected.lane1());

    level = level * d;

    // Peak follower: fast up, slow down.
    const float k = chooseIfGreater (level, envelope, coeffs.attack, coeffs.release);
    envelope += (level - envelope) * k;

    Frame frame { input };
    frame.gain = compressorGain (envelope, controls);

    if (c == 0)
        return frame;

    // 55 % of the reduction is handed back below 120 Hz.
    const float bassReturn = 0.55f * (1.0f - frame.gain);
    const FloatPair compressed = frame.gain * x + bassReturn * state.detectorLowpass;

    FloatPair s = presenceLift (state.presenceLowpass, compressed, coeffs.presence, controls.presence);
    s = focusBand (state.focusState1, state.focusState2, s, controls);

    // The shaper's input; its history is only trusted if the previous frame came through here.
    frame.shaperInput = s;
    frame.x1 = controls.preGain * s;
    frame.x0 = hasHistory ? controls.preGain * state.previousShaperInput : frame.x1;
    state.previousShaperInput = s;

    frame.preGain = controls.preGain;
    frame.makeup = makeupFor (envelope, controls);
    frame.tilt = controls.tilt;
    frame.wet = controls.wet;
    return frame;
}

// Antialiased saturation, makeup, Tilt, ceiling and the dry/wet mix of one frame.
FloatPair MassStage::backEnd (StatePair& state, const Frame& frame) noexcept
{
    // Unity small-signal gain, a cubic bend, a ceiling of 2/(3a). The clean part stays
    // undelayed; only the clipper's residue is antialiased against the previous input.
    const FloatPair residue = antialiasedClipResidue (frame.x1, frame.x0);
    FloatPair s = (frame.shaperInput + residue / frame.preGain) * frame.makeup;

    s = tiltVoicing (state.tiltLowpass, s, coeffs.tilt, frame.tilt);
    s = softCeiling (s);

    return lerp (frame.input, s, frame.wet);
}

float MassStage::processFrame (float* frame, int c, float m, float t, float d, float f, bool hasHistory) noexcept
{
    refreshControls (m, t, d, f);

    StatePair state (channels);

    const auto front = frontEnd (state, { frame[0], frame[1] }, c, d, hasHistory);
    if (c == 0)
        return front.gain;

    const FloatPair mixed = backEnd (state, front);

    state.storeTo (channels, c);
    frame[0] = mixed.lane0();
    if (c > 1)
        frame[1] = mixed.lane1();

    return front.gain;
}

// The same front and back end as processFrame, over a run in which the stage runs on every
// frame. Frames go two at a time, software-pipelined: the front ends of the next two frames
// are issued before the back ends of these two, which share one register, so the processor
// works on several long dependency chains at once and the state stays in registers.
float MassStage::processRun (float* const* io, int c, int numSamples, MassSmoothers& smoothers,
                             bool hasHistory) noexcept
{
    // Smoothers that have settled stay put for the whole run (targets only change between
    // blocks), so their values, and the controls derived from them, are taken once up front.
    const bool settled = smoothers.allIdle();
    float m = smoothers.mass.current, t = smoothers.tone.current, d = smoothers.drive.current,
          f = smoothers.focus.current;

    if (settled)
        refreshControls (m, t, d, f);

    StatePair state (channels);
    float minGain = 1.0f;

    const auto nextFrontEnd = [&] (int k) noexcept
    {
        if (! settled)
        {
            m = smoothers.mass.advance();
            t = smoothers.tone.advance();
            d = smoothers.drive.advance();
            f = smoothers.focus.advance();
            refreshControls (m, t, d, f);
        }

        // The shaper's history is trusted from the second frame on, and on the first if the
        // stage ran just before this run.
        const FloatPair input (finiteOrZero (io[0][k]), c > 1 ? finiteOrZero (io[1][k]) : 0.0f);
        const auto frame = frontEnd (state, input, c, d, k > 0 || hasHistory);
        minGain = std::min (frame.gain, minGain);
        return frame;
    };

    const auto write = [io, c] (int k, FloatPair mixed) noexcept
    {
        io[0][k] = mixed.lane0();
        if (c > 1)
            io[1][k] = mixed.lane1();
    };

    int k = 0;

    if (numSamples >= 2)
    {
        auto first = nextFrontEnd (0);
        auto second = nextFrontEnd (1);

        for (;; k += 2)
        {
            const bool morePairs = k + 3 < numSamples;
            const auto nextFirst = morePairs ? nextFrontEnd (k + 2) : first;
            const auto nextSecond = morePairs ? nextFrontEnd (k + 3) : second;

            const FloatPair mixed = backEndsOfTwo (state.tiltLowpass, coeffs.tilt, first, second);
            write (k, mixed);
            write (k + 1, secondFrame (mixed));

            if (! morePairs)
                break;

            first = nextFirst;
            second = nextSecond;
        }

        k += 2;
    }

    // The last frame of an odd run, or the only one.
    for (; k < numSamples; ++k)
        write (k, backEnd (state, nextFrontEnd (k)));

    state.storeTo (channels, c);
    return minGain;
}

} // namespace vell
