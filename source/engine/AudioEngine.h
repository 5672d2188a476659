#pragma once

#include "EngineSettings.h"
#include "MassStage.h"
#include "dsp/FilterRates.h"
#include "dsp/LinearRamp.h"
#include "lift/LiftBank.h"

namespace vell
{

// The signal-processing core: input -> Mass stage -> Lift stage -> output, per sample frame of
// up to two channels, in place. No latency.
//
// Threads: prepare and reset on the host's preparation thread while no block runs; process on
// the audio thread. prepare is the only call that allocates (the Lift bank's delay lines);
// reset and process never allocate, lock or call the system.
class AudioEngine
{
public:
    AudioEngine() = default;

    // maximumBlockSize is accepted for the host's sake; nothing here depends on the block size.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;

    // Processes min(numChannels, prepared channels) channels of numFrames frames in place and
    // returns what the block leaves for the meters. The settings arrive as the host holds them
    // and are made safe here. Infinity and NaN always leave as 0, played or not; frames at which
    // both stages rest hand every finite sample back bit for bit.
    EngineMeters process (const EngineSettings& settings, float* const* channels, int numChannels,
                          int numFrames) noexcept;

private:
    friend struct AudioEngineInspector; // the test suite looks inside

    // Where the Mass pass over a block ends up.
    struct MassPass
    {
        int restsFrom = 0;    // the frame from which the stage rests to the end of the block
        float minGain = 1.0f; // the deepest gain it applied
    };

    // Where the Lift pass over a block ends up.
    struct LiftPass
    {
        int framesRun = 0; // the block's frames processed, up to the first after which both stages rest
        LiftMeters meters;
    };

    struct BlockPlan
    {
        bool needsSamples = false; // false: both stages at rest, only non-finite samples change
        bool gateClosing = false;  // the Lift output is fading to dry with its amount held
    };

    BlockPlan beginBlock (const EngineSettings& settings) noexcept;
    void setMassTargets (float mass, float massTone, float driveGain, float focusTarget) noexcept;
    bool setLiftTargets (float lift) noexcept;
    float driveGainFor (float massDriveDb) noexcept;

    EngineMeters processFrames (float* const* channels, int numProcessedChannels, int numSamples, bool gateClosing) noexcept;
    EngineMeters processStagesInTurn (float* const* channels, int c, int numSamples, bool gateClosing) noexcept;
    MassPass runMassOverBlock (float* const* channels, int c, int numSamples) noexcept;
    LiftPass runLiftOverBlock (float* const* channels, int c, int numSamples, bool gateClosing, int massRestsFrom) noexcept;
    int runLiftOverPart (float* const* channels, int c, int numSamples, bool gateClosing, int massRestsFrom,
                         LiftMeters& meters) noexcept;
    void stopLift (LiftMeters& meters) noexcept;
    bool onlyMassCanSound() const noexcept;
    bool bothStagesAtRest() const noexcept;

    // The two stages.
    MassStage massStage;
    LiftBank liftBank;

    // Parameter smoothers.
    MassSmoothers massSmoothers;
    LinearRamp liftRamp;  // 0..1
    LinearRamp liftGate;  // fades the Lift output to dry when Bloom is turned off at full

    // Prepared values.
    int numChannels = 0; // 0 until prepared: nothing is processed
    int massRampSamples = 1;
    int paramRampSamples = 1;
    int liftRiseSamples = 1;
    int liftFallSamples = 1;
    int gateRampSamples = 1;
    int styleFadeSamples = 1;
    FilterRates rates;

    bool firstBlock = true;   // the next block takes every parameter without a ramp
    bool massActive = false;  // the Mass stage ran on the last processed frame
    bool liftActive = false;  // the Lift stage ran on the last processed frame

    // The drive gain, recomputed only when the drive moves.
    float lastDriveDb = 0.0f;
    float lastDriveGain = 1.0f;
};

} // namespace vell
