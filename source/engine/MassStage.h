#pragma once

#include "MassChannelState.h"
#include "MassControls.h"
#include "dsp/FilterRates.h"
#include "dsp/LinearRamp.h"

#include <array>

namespace vell
{

class FloatPair;

// The Mass stage's four smoothed settings, owned by the engine's flow and advanced here only
// inside a run of frames.
struct MassSmoothers
{
    LinearRamp mass;  // 0..1
    LinearRamp tone;  // -1 warm .. +1 bright
    LinearRamp drive; // linear input gain
    LinearRamp focus; // 0 Tilt .. 1 Focus

    bool allIdle() const noexcept { return mass.isIdle() && tone.isIdle() && drive.isIdle() && focus.isIdle(); }
};

// Values prepare derives from the sample rate; read-only on the audio thread.
struct MassCoefficients
{
    static constexpr int focusTableSize = 65;

    float detector = 0.0f; // one-pole at 120 Hz
    float presence = 0.0f; // one-pole at 1850 Hz
    float tilt = 0.0f;     // one-pole at 680 Hz
    float attack = 0.0f;   // envelope follower steps
    float release = 0.0f;
    std::array<float, focusTableSize> focusPrewarp {}; // g = tan (pi f / fs), f = 125 * 25.6^(i/64) Hz
};

// The Mass stage: channel-linked compressor that spares the low end, presence lift, Focus band,
// antialiased cubic saturator, Tilt voicing, soft ceiling and dry/wet mix, on up to two
// channels in place. It keeps its own filter state, envelope, coefficients and derived
// controls; the caller owns the smoothers and decides when the stage runs.
//
// No latency. prepare on the preparation thread (allocates nothing); clear and the process
// calls on the audio thread: no allocation, no transcendental calls.
class MassStage
{
public:
    static constexpr int focusTableSize = MassCoefficients::focusTableSize;

    void prepare (const FilterRates& rates, double sampleRate) noexcept;
    void clear() noexcept; // filter state and envelope to silence

    // One frame (two floats in/out) at settings m, t, d, f. hasHistory: the stage ran on the
    // frame before, so the shaper may trust its previous input. Returns the compressor gain.
    float processFrame (float* frame, int numChannels, float m, float t, float d, float f, bool hasHistory) noexcept;

    // numSamples >= 1 frames of numChannels >= 1 channels in which the Mass amount stays above
    // 0 throughout, advancing the smoothers once per frame. Returns the lowest compressor gain.
    float processRun (float* const* channels, int numChannels, int numSamples, MassSmoothers& smoothers,
                      bool hasHistory) noexcept;

    const MassCoefficients& coefficients() const noexcept { return coeffs; }
    const MassChannelState& channelState (int channel) const noexcept { return channels[(size_t) channel]; }
    float envelopeLevel() const noexcept { return envelope; }

private:
    struct StatePair;
    struct Frame;
    struct FramePair;
    struct ControlsOfTwo;

    Frame frontEnd (StatePair& state, FloatPair input, int numChannels, float d, bool hasHistory) noexcept;
    FloatPair backEnd (StatePair& state, const Frame& frame) noexcept;
    FramePair frontEndsOfTwo (StatePair& state, FloatPair& runningEnvelope, FloatPair firstInput, FloatPair secondInput,
                              int numChannels, const MassControls& first, float firstDrive, const MassControls& second,
                              float secondDrive, const ControlsOfTwo& both, bool hasHistory) noexcept;
    FloatPair backEndsOfTwo (StatePair& state, const FramePair& frames) noexcept;
    void refreshControls (float m, float t, float d, float f) noexcept;

    std::array<MassChannelState, 2> channels {};
    float envelope = 0.0f; // shared by both channels
    MassCoefficients coeffs;
    MassControls controls; // derived from the settings; recomputed only when they move
};

} // namespace vell
