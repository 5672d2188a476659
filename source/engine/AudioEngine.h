#pragma once

#include "MassStage.h"
#include "dsp/FilterRates.h"
#include "dsp/LinearRamp.h"
#include "dsp/ScopedFlushDenormals.h"
#include "lift/LiftBank.h"

#include <algorithm>
#include <array>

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
    static constexpr int focusTableSize = MassStage::focusTableSize;

    AudioEngine() = default;

    // maximumBlockSize is accepted for the host's sake; nothing here depends on the block size.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;

    // Buffer: anything with getNumChannels(), getNumSamples() and getArrayOfWritePointers()
    // (juce::AudioBuffer<float> in the plug-in). Processes min(buffer channels, prepared
    // channels) in place; parameters arrive in their own units and are made safe here.
    template <typename Buffer>
    void process (Buffer& buffer, float mass, float lift, float massTone, float massDrive, int mode, bool focusVoicing)
    {
        const ScopedFlushDenormals flushDenormals;

        const auto block = beginBlock (mass, lift, massTone, massDrive, mode, focusVoicing);
        if (! block.needsSamples)
            return; // untouched: not even marked as holding signal

        const int channelsToProcess = std::min (buffer.getNumChannels(), numChannels);
        processFrames (buffer.getArrayOfWritePointers(), channelsToProcess, buffer.getNumSamples(), block.gateClosing);
    }

    // What the last block leaves for the meters.
    float gainReductionDb() const noexcept { return published.gainReductionDb; }
    float liftHighPassHz() const noexcept { return published.liftHighPassHz; }
    float ambienceLevel() const noexcept { return published.ambienceLevel; }

private:
    friend struct AudioEngineInspector; // the test suite looks inside

    struct PublishedValues
    {
        float gainReductionDb = 0.0f; // deepest Mass gain reduction of the block, dB >= 0
        float liftHighPassHz = 0.0f;  // Lift sweep corner of the last processed frame
        float ambienceLevel = 0.0f;   // peak of the Lift ambience over the block
    };

    struct BlockPlan
    {
        bool needsSamples = false; // false: both stages at rest, the buffer passes untouched
        bool gateClosing = false;  // the Bloom fade-out is under way in this block
    };

    BlockPlan beginBlock (float mass, float lift, float massTone, float massDrive, int mode, bool focusVoicing) noexcept;
    void setMassTargets (float mass, float massTone, float driveGain, float focusTarget) noexcept;
    bool setLiftTargets (float lift) noexcept;
    float driveGainFor (float massDriveDb) noexcept;

    void processFrames (float* const* channels, int numProcessedChannels, int numSamples, bool gateClosing) noexcept;
    void processStagesInTurn (float* const* channels, int c, int numSamples, bool gateClosing, float& minGain) noexcept;
    int runMassOverBlock (float* const* channels, int c, int numSamples, float& minGain) noexcept;
    int runLiftOverBlock (float* const* channels, int c, int numSamples, bool gateClosing, int massRestsFrom) noexcept;
    int runLiftOverPart (float* const* channels, int c, int numSamples, bool gateClosing, int massRestsFrom) noexcept;
    void stopLift() noexcept;
    bool onlyMassCanSound() const noexcept;
    bool bothStagesAtRest() const noexcept;

    // The two stages.
    MassStage massStage;
    LiftBank liftBank;
    PublishedValues published;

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
    int modeFadeSamples = 1;
    FilterRates rates;

    bool firstBlock = true;   // the next block takes every parameter without a ramp
    bool massActive = false;  // the Mass stage ran on the last processed frame
    bool liftActive = false;  // the Lift stage ran on the last processed frame

    // The drive gain, recomputed only when the drive moves.
    float lastDriveDb = 0.0f;
    float lastDriveGain = 1.0f;
};

} // namespace vell
