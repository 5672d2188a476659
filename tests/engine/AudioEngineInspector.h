/*
 * Gives tests read access to the engine's private ramps, coefficients, flags and stage states, and
 * lets them run the Mass stage one frame at a time. It holds a reference and no copies, so the
 * accessors report the engine as it is at the time of the call. processMass is the exception to
 * reading: it moves the engine's own state forward, and later reads and blocks see the result.
 */
#pragma once

#include "engine/AudioEngine.h"

namespace vell
{

// Test-only view of the engine's private state (the engine names this type as a friend).
struct AudioEngineInspector
{
    static constexpr int focusTableSize = MassStage::focusTableSize;

    // The engine must outlive the inspector and the references it returns.
    AudioEngine& engine;

    int numChannels() const { return engine.numChannels; }
    int massRampSamples() const { return engine.massRampSamples; }
    int paramRampSamples() const { return engine.paramRampSamples; }
    int liftRiseSamples() const { return engine.liftRiseSamples; }
    int liftFallSamples() const { return engine.liftFallSamples; }
    int gateRampSamples() const { return engine.gateRampSamples; }
    int styleFadeSamples() const { return engine.styleFadeSamples; }
    const FilterRates& rates() const { return engine.rates; }
    float detectorCoeff() const { return engine.massStage.coefficients().detector; }
    float presenceCoeff() const { return engine.massStage.coefficients().presence; }
    float tiltCoeff() const { return engine.massStage.coefficients().tilt; }
    float attackCoeff() const { return engine.massStage.coefficients().attack; }
    float releaseCoeff() const { return engine.massStage.coefficients().release; }
    // The cast turns a negative i into a huge index, so i must start from 0.
    float focusCoefficient (int i) const { return engine.massStage.coefficients().focusPrewarp[(size_t) i]; }

    // Returned by reference, so a ramp kept by a test goes on moving as the engine processes. Copy
    // it to compare before and after.
    const LinearRamp& massRamp() const { return engine.massSmoothers.mass; }
    const LinearRamp& toneRamp() const { return engine.massSmoothers.tone; }
    const LinearRamp& driveRamp() const { return engine.massSmoothers.drive; }
    const LinearRamp& focusRamp() const { return engine.massSmoothers.focus; }
    const LinearRamp& liftRamp() const { return engine.liftRamp; }
    const LinearRamp& liftGate() const { return engine.liftGate; }

    const MassChannelState& massChannel (int ch) const { return engine.massStage.channelState (ch); }
    float envelope() const { return engine.massStage.envelopeLevel(); }
    bool firstBlock() const { return engine.firstBlock; }
    bool massActive() const { return engine.massActive; }
    bool liftActive() const { return engine.liftActive; }
    const LiftBank& liftBank() const { return engine.liftBank; }

    // One frame through the Mass stage, as the frame-by-frame path runs it.
    float processMass (float* frame, int c, float m, float t, float d, float f)
    {
        // Passes the flag as it stood before this frame, so the stage can tell a first frame after
        // rest from a following one. Setting it any earlier would hide that start.
        const float gain = engine.massStage.processFrame (frame, c, m, t, d, f, engine.massActive);
        // Stays set for the engine too, so a block processed afterwards starts with Mass marked as
        // active.
        engine.massActive = true;
        return gain;
    }
};

} // namespace vell
