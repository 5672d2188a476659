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

    // Extra reduction above the threshold, with a quadratic knee 0.12 wide. The gains below read
    // the envelope alone, so they are written for one frame (a float and MassControls) and for
    // two frames at once (FloatPairs laid out as twoFrames lays them out, and ControlsOfTwo).
    template <typename Sample>
    Sample softKnee (Sample over) noexcept
    {
        const Sample inKnee = clamp (over + kneeHalfWidth, Sample (0.0f), Sample (kneeWidth));
        return inKnee * inKnee / kneeDivisor + max (Sample (0.0f), over - kneeHalfWidth);
    }

    template <typename Sample, typename Controls>
    Sample compressorGain (Sample envelope, const Controls& controls) noexcept
    {
        const Sample over = envelope - controls.threshold;
        const Sample y = softKnee (over);
        return 1.0f - controls.reductionDepth * y / max (Sample (0.001f), envelope);
    }

    // Makeup gain for the current envelope: strong for quiet material, and again for material
    // held down hard.
    template <typename Sample, typename Controls>
    Sample makeupFor (Sample envelope, const Controls& controls) noexcept
    {
        const Sample envelopeSquared = envelope * envelope;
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
    // lanes 2 and 3 the second's. FloatPair treats all four lanes alike, so every step that has
    // no memory of the previous frame serves both frames at once.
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

    // One channel's value in every lane.
    template <int channel>
    FloatPair everywhere (FloatPair x) noexcept
    {
        return FloatPair (simde_mm_shuffle_ps (x.lanes(), x.lanes(), SIMDE_MM_SHUFFLE (channel, channel, channel, channel)));
    }

    // Detector and envelope follower, the recursion every other step of a frame waits for: one
    // envelope, driven by the louder of c channels at drive d, with the lows weighted down, that
    // follows fast up and slow down. The envelope is held in every lane, which keeps it in a
    // vector register for the whole recursion: a float's way in and out of the scalar selects
    // went through a general-purpose register on this chain. Returns the new envelope.
    FloatPair followEnvelope (FloatPair envelope, FloatPair& detectorLowpass, FloatPair x, int c, float d,
                              const MassCoefficients& coeffs) noexcept
    {
        detectorLowpass += coeffs.detector * (x - detectorLowpass);
        const FloatPair detected = abs (x - detectorLowShare * detectorLowpass);

        FloatPair level = 0.0f;
        if (c > 0)
            level = max (level, everywhere<0> (detected));
        if (c > 1)
            level = max (level, everywhere<1> (detected));

        level = level * d;

        const FloatPair k = select (level > envelope, FloatPair (coeffs.attack), FloatPair (coeffs.release));
        return envelope + (level - envelope) * k;
    }

    // The compressor's gain on the clamped input; 55 % of the reduction is handed back below
    // 120 Hz. For one frame (a float gain) or two (a FloatPair).
    template <typename Gain>
    FloatPair compress (FloatPair x, Gain gain, FloatPair detectorLowpass) noexcept
    {
        const Gain bassReturn = 0.55f * (1.0f - gain);
        return gain * x + bassReturn * detectorLowpass;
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

// What the back ends of two consecutive frames need from their front ends, laid out as
// twoFrames lays them out.
struct MassStage::FramePair
{
    FloatPair input = 0.0f;
    FloatPair shaperInput = 0.0f, x1 = 0.0f, x0 = 0.0f;
    FloatPair gain = 1.0f, preGain = 1.0f, makeup = 1.0f;
    float firstTilt = 0.0f, secondTilt = 0.0f;
    float firstWet = 0.0f, secondWet = 0.0f;
};

// The controls the gains and the shaper read, for two consecutive frames whose settings may
// differ, laid out as twoFrames lays them out.
struct MassStage::ControlsOfTwo
{
    ControlsOfTwo (const MassControls& first, const MassControls& second) noexcept
        : threshold (twoFrames (first.threshold, second.threshold)),
          reductionDepth (twoFrames (first.reductionDepth, second.reductionDepth)),
          quietMakeup (twoFrames (first.quietMakeup, second.quietMakeup)),
          loudMakeup (twoFrames (first.loudMakeup, second.loudMakeup)),
          driveMakeup (twoFrames (first.driveMakeup, second.driveMakeup)),
          preGain (twoFrames (first.preGain, second.preGain))
    {
    }

    FloatPair threshold, reductionDepth, quietMakeup, loudMakeup, driveMakeup, preGain;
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
    envelope = followEnvelope (envelope, state.detectorLowpass, x, c, d, coeffs).lane0();

    Frame frame { input };
    frame.gain = compressorGain (envelope, controls);

    if (c == 0)
        return frame;

    FloatPair s = presenceLift (state.presenceLowpass, compress (x, frame.gain, state.detectorLowpass), coeffs.presence,
                                controls.presence);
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

// The front ends of two consecutive frames (see frontEnd) with the controls of each, on
// c >= 1 channels. Only the detector and the envelope follower lie on the chain from frame to
// frame; the gains, with their four divisions, hang off the envelope alone, so they wait for
// both envelopes and then serve both frames in one register. Each lane does the operations of
// frontEnd in its order.
MassStage::FramePair MassStage::frontEndsOfTwo (StatePair& state, FloatPair& runningEnvelope, FloatPair firstInput,
                                                FloatPair secondInput, int c, const MassControls& first, float firstDrive,
                                                const MassControls& second, float secondDrive,
                                                const ControlsOfTwo& both, bool hasHistory) noexcept
{
    const FloatPair x = clamp (twoFrames (firstInput, secondInput), -inputLimit, inputLimit);

    const FloatPair firstEnvelope = followEnvelope (runningEnvelope, state.detectorLowpass, x, c, firstDrive, coeffs);
    const FloatPair firstDetectorLowpass = state.detectorLowpass;
    runningEnvelope = followEnvelope (firstEnvelope, state.detectorLowpass, secondFrame (x), c, secondDrive, coeffs);

    const FloatPair envelopes = twoFrames (firstEnvelope, runningEnvelope);
    FramePair frames { .input = twoFrames (firstInput, secondInput) };
    frames.gain = compressorGain (envelopes, both);
    const FloatPair compressed = compress (x, frames.gain, twoFrames (firstDetectorLowpass, state.detectorLowpass));

    // Presence and Focus remember the frame before: each runs through the two frames in order.
    const FloatPair firstLifted = presenceLift (state.presenceLowpass, compressed, coeffs.presence, first.presence);
    const FloatPair secondLifted = presenceLift (state.presenceLowpass, secondFrame (compressed), coeffs.presence, second.presence);
    const FloatPair firstShaperInput = focusBand (state.focusState1, state.focusState2, firstLifted, first);
    const FloatPair secondShaperInput = focusBand (state.focusState1, state.focusState2, secondLifted, second);

    // The second frame's shaper history is the first frame's input.
    frames.shaperInput = twoFrames (firstShaperInput, secondShaperInput);
    frames.x1 = both.preGain * frames.shaperInput;
    frames.x0 = both.preGain * twoFrames (hasHistory ? state.previousShaperInput : firstShaperInput, firstShaperInput);
    state.previousShaperInput = secondShaperInput;

    frames.preGain = both.preGain;
    frames.makeup = makeupFor (envelopes, both);
    frames.firstTilt = first.tilt;
    frames.secondTilt = second.tilt;
    frames.firstWet = first.wet;
    frames.secondWet = second.wet;
    return frames;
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

// The back ends of two consecutive frames (see backEnd). Only the tilt's low-pass remembers the
// previous frame, so it runs through the two frames in order.
FloatPair MassStage::backEndsOfTwo (StatePair& state, const FramePair& frames) noexcept
{
    const FloatPair residue = antialiasedClipResidue (frames.x1, frames.x0);
    const FloatPair s = (frames.shaperInput + residue / frames.preGain) * frames.makeup;

    const FloatPair firstTilted = tiltVoicing (state.tiltLowpass, s, coeffs.tilt, frames.firstTilt);
    const FloatPair secondTilted = tiltVoicing (state.tiltLowpass, secondFrame (s), coeffs.tilt, frames.secondTilt);
    const FloatPair shaped = softCeiling (twoFrames (firstTilted, secondTilted));

    if (frames.firstWet == frames.secondWet)
        return lerp (frames.input, shaped, frames.firstWet);

    return twoFrames (lerp (frames.input, shaped, frames.firstWet),
                      lerp (secondFrame (frames.input), secondFrame (shaped), frames.secondWet));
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

    const ControlsOfTwo settledControls (controls, controls);

    StatePair state (channels);
    FloatPair runningEnvelope = envelope; // in every lane, see followEnvelope
    float minGain = 1.0f;

    const auto nextSettings = [&] () noexcept
    {
        if (! settled)
        {
            m = smoothers.mass.advance();
            t = smoothers.tone.advance();
            d = smoothers.drive.advance();
            f = smoothers.focus.advance();
            refreshControls (m, t, d, f);
        }
    };

    const auto inputAt = [io, c] (int k) noexcept
    {
        return FloatPair (finiteOrZero (io[0][k]), c > 1 ? finiteOrZero (io[1][k]) : 0.0f);
    };

    // The shaper's history is trusted from the second frame on, and on the first if the stage
    // ran just before this run.
    const auto nextFrontEnd = [&] (int k) noexcept
    {
        nextSettings();
        const auto frame = frontEnd (state, inputAt (k), c, d, k > 0 || hasHistory);
        minGain = std::min (frame.gain, minGain);
        return frame;
    };

    const auto nextTwoFrontEnds = [&] (int k) noexcept
    {
        FramePair frames;

        if (settled)
        {
            frames = frontEndsOfTwo (state, runningEnvelope, inputAt (k), inputAt (k + 1), c, controls, d, controls, d,
                                     settledControls, k > 0 || hasHistory);
        }
        else
        {
            nextSettings();
            const MassControls first = controls;
            const float firstDrive = d;
            nextSettings();
            frames = frontEndsOfTwo (state, runningEnvelope, inputAt (k), inputAt (k + 1), c, first, firstDrive, controls, d,
                                     ControlsOfTwo (first, controls), k > 0 || hasHistory);
        }

        minGain = std::min (frames.gain.lane0(), minGain);
        minGain = std::min (secondFrame (frames.gain).lane0(), minGain);
        return frames;
    };

    const auto write = [io, c] (int k, FloatPair mixed) noexcept
    {
        io[0][k] = mixed.lane0();
        if (c > 1)
            io[1][k] = mixed.lane1();
    };

    int k = 0;

    // Without a channel the stage only follows the envelope, as the single frames below do.
    if (numSamples >= 2 && c > 0)
    {
        auto frames = nextTwoFrontEnds (0);

        for (;; k += 2)
        {
            const bool morePairs = k + 3 < numSamples;
            const auto nextFrames = morePairs ? nextTwoFrontEnds (k + 2) : frames;

            const FloatPair mixed = backEndsOfTwo (state, frames);
            write (k, mixed);
            write (k + 1, secondFrame (mixed));

            if (! morePairs)
                break;

            frames = nextFrames;
        }

        k += 2;
        envelope = runningEnvelope.lane0();
    }

    // The last frame of an odd run, or the only one.
    for (; k < numSamples; ++k)
        write (k, backEnd (state, nextFrontEnd (k)));

    state.storeTo (channels, c);
    return minGain;
}

} // namespace vell
