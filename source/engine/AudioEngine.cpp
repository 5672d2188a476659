#include "AudioEngine.h"

#include "ParameterTable.h"
#include "lift/LiftVoiceCatalogue.h"

#include "dsp/FiniteValue.h"
#include "dsp/Lerp.h"
#include "dsp/ScopedFlushDenormals.h"
#include "dsp/UsableSampleRate.h"

#include <cmath>

namespace vell
{

namespace
{
    constexpr double massRampSeconds = 0.017;
    constexpr double paramRampSeconds = 0.025;
    constexpr double liftRiseSeconds = 0.035;
    constexpr double liftFallSeconds = 0.022;
    constexpr double gateRampSeconds = 0.005;
    constexpr double styleFadeSeconds = 0.045;

    // A duration in whole samples, never 0 so that every ramp still ends.
    int samplesFor (double sampleRate, double seconds) noexcept
    {
        return (int) std::max (1L, std::lround (sampleRate * seconds));
    }

    // The share of the Lift output while its gate fades it to dry: a smoothstep of the gate.
    float liftShareAtGate (float gate) noexcept
    {
        return gate * gate * (3.0f - 2.0f * gate);
    }

    // The gain never rises above 1; skipping the logarithm at 1 also keeps the figure at +0.
    float gainReductionDbFor (float minGain) noexcept
    {
        return minGain < 1.0f ? -20.0f * std::log10 (minGain) : 0.0f;
    }

    // Frames neither stage plays leave as the played ones read their input: infinity and NaN as
    // 0, every finite sample bit for bit. Which resting frames still go through the stages and
    // which are skipped depends on where the host's blocks are cut, so a non-finite sample handed
    // back as it came there would let the cut decide the output.
    void silenceNonFinite (float* const* channels, int numChannels, int first, int end) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int k = first; k < end; ++k)
                if (! isFiniteValue (channels[ch][k]))
                    channels[ch][k] = 0.0f;
    }

    // A control as the engine plays it: held to its parameter's range, 0 when it is no number.
    float sanitised (float value, Parameter parameter) noexcept
    {
        return std::clamp (finiteOrZero (value), specOf (parameter).minimum, specOf (parameter).maximum);
    }
} // namespace

void AudioEngine::prepare (double sampleRate, int /*maximumBlockSize*/, int newNumChannels)
{
    sampleRate = usableSampleRate (sampleRate);

    numChannels = std::clamp (newNumChannels, 1, 2);
    rates = FilterRates::forSampleRate (sampleRate);

    massStage.prepare (rates, sampleRate);

    massRampSamples = samplesFor (sampleRate, massRampSeconds);
    paramRampSamples = samplesFor (sampleRate, paramRampSeconds);
    liftRiseSamples = samplesFor (sampleRate, liftRiseSeconds);
    liftFallSamples = samplesFor (sampleRate, liftFallSeconds);
    gateRampSamples = samplesFor (sampleRate, gateRampSeconds);
    styleFadeSamples = samplesFor (sampleRate, styleFadeSeconds);

    liftBank.prepare (LiftSetup { sampleRate, numChannels, rates, styleFadeSamples });

    reset();
}

void AudioEngine::reset() noexcept
{
    massSmoothers.mass = {};
    massSmoothers.tone = {};
    massSmoothers.focus = {};
    liftRamp = {};

    // Unity drive and an open gate; their step is left alone, it is unused while idle.
    massSmoothers.drive.current = massSmoothers.drive.target = 1.0f;
    massSmoothers.drive.remaining = 0;
    liftGate.current = liftGate.target = 1.0f;
    liftGate.remaining = 0;

    massStage.clear();
    liftBank.reset();

    firstBlock = true;
    massActive = false;
    liftActive = false;
}

EngineMeters AudioEngine::process (const EngineSettings& settings, float* const* channels, int numChannels,
                                   int numFrames) noexcept
{
    const ScopedFlushDenormals flushDenormals;

    const auto block = beginBlock (settings);
    const int numProcessedChannels = std::min (numChannels, this->numChannels);

    if (! block.needsSamples)
    {
        silenceNonFinite (channels, numProcessedChannels, 0, numFrames);
        return {};
    }

    return processFrames (channels, numProcessedChannels, numFrames, block.gateClosing);
}

AudioEngine::BlockPlan AudioEngine::beginBlock (const EngineSettings& settings) noexcept
{
    if (numChannels == 0)
        return {}; // never prepared: there is nothing to process with

    const float massTarget = sanitised (settings.mass, Parameter::mass);
    const float liftTarget = sanitised (settings.lift, Parameter::lift);
    const float toneTarget = sanitised (settings.massTone, Parameter::massTone);
    const float driveTarget = driveGainFor (sanitised (settings.massDrive, Parameter::massDrive));
    const float focusTarget = std::clamp (settings.massVoicing, 0, 1) == 1 ? 1.0f : 0.0f;
    const auto style = heldLiftStyle (settings.liftStyle);

    if (firstBlock)
    {
        massSmoothers.mass.jump (massTarget);
        massSmoothers.tone.jump (toneTarget);
        massSmoothers.drive.jump (driveTarget);
        massSmoothers.focus.jump (focusTarget);
        liftRamp.jump (liftTarget);
        firstBlock = false;
    }

    setMassTargets (massTarget, toneTarget, driveTarget, focusTarget);

    // A silent Lift stage switches voices at once; an audible one cross-fades.
    liftBank.selectStyle (style, ! liftActive);

    const bool gateClosing = setLiftTargets (liftTarget);

    return { ! bothStagesAtRest(), gateClosing };
}

void AudioEngine::setMassTargets (float massTarget, float massTone, float driveGain, float focusTarget) noexcept
{
    massSmoothers.mass.setTarget (massTarget, massRampSamples);

    // Nothing to hear from a resting Mass stage, so its settings need no glide.
    if (massSmoothers.mass.isIdleAt (0.0f) && ! massActive)
    {
        massSmoothers.tone.jump (massTone);
        massSmoothers.drive.jump (driveGain);
        massSmoothers.focus.jump (focusTarget);
        return;
    }

    massSmoothers.tone.setTarget (massTone, paramRampSamples);
    massSmoothers.drive.setTarget (driveGain, paramRampSamples);
    massSmoothers.focus.setTarget (focusTarget, paramRampSamples);
}

// Returns whether the Lift output is being faded out to dry in this block.
bool AudioEngine::setLiftTargets (float lift) noexcept
{
    // Nothing asked of Lift has changed: the ramps go on as they were set. Deciding afresh here
    // would let a voice that finishes fading in during a fall take that fall over at whichever
    // block happens to begin next, so the sound would depend on where the host's blocks begin.
    if (lift == liftRamp.target && liftGate.target == 1.0f)
        return false;

    const auto style = liftBank.selectedStyle();
    const bool holdingVoiceFullyIn = liftActive && liftStyleHoldsLiftWhileGateCloses[(size_t) style]
                                     && liftBank.styleGain (style) == 1.0f;

    // A voice that holds the amount (BloomVoice says why) keeps it while the whole Lift output
    // fades to dry.
    if (lift == 0.0f && holdingVoiceFullyIn)
    {
        liftRamp.target = liftRamp.current;
        liftRamp.remaining = 0;
        liftGate.setTarget (0.0f, gateRampSamples);
        return true;
    }

    liftRamp.setTarget (lift, liftRamp.current > lift ? liftFallSamples : liftRiseSamples);
    liftGate.setTarget (1.0f, gateRampSamples);
    return false;
}

float AudioEngine::driveGainFor (float massDriveDb) noexcept
{
    if (massDriveDb != lastDriveDb)
    {
        lastDriveDb = massDriveDb;
        lastDriveGain = std::pow (10.0f, massDriveDb * 0.05f);
    }

    return lastDriveGain;
}

EngineMeters AudioEngine::processFrames (float* const* channels, int numProcessedChannels, int numSamples,
                                         bool gateClosing) noexcept
{
    const int c = numProcessedChannels;

    if (! onlyMassCanSound() || c <= 0 || numSamples <= 0)
        return processStagesInTurn (channels, c, numSamples, gateClosing);

    const float minGain = massStage.processRun (channels, c, numSamples, massSmoothers, massActive);
    massActive = true;
    return { gainReductionDbFor (minGain) };
}

// Mass never reads what Lift produces, so Mass runs over the whole block first and the Lift
// stage over its output afterwards: each stage keeps its state in registers for a run of
// frames instead of trading them frame by frame. The block still ends on the first frame after
// which both stages rest; the Lift pass finds it.
EngineMeters AudioEngine::processStagesInTurn (float* const* channels, int c, int numSamples, bool gateClosing) noexcept
{
    const auto mass = runMassOverBlock (channels, c, numSamples);
    const auto lift = runLiftOverBlock (channels, c, numSamples, gateClosing, mass.restsFrom);
    silenceNonFinite (channels, c, lift.framesRun, numSamples);

    return { gainReductionDbFor (mass.minGain), lift.meters.highPassHz, lift.meters.ambienceLevel };
}

// The stage rests from the first frame at which its amount has reached 0 and holds there, or
// sounds throughout (restsFrom = numSamples).
AudioEngine::MassPass AudioEngine::runMassOverBlock (float* const* channels, int c, int numSamples) noexcept
{
    if (massSmoothers.mass.target > 0.0f && c > 0 && numSamples > 0)
    {
        const float minGain = massStage.processRun (channels, c, numSamples, massSmoothers, massActive);
        massActive = true;
        return { numSamples, minGain };
    }

    float minGain = 1.0f;

    for (int k = 0; k < numSamples; ++k)
    {
        const float m = massSmoothers.mass.advance();
        const float t = massSmoothers.tone.advance();
        const float d = massSmoothers.drive.advance();
        const float f = massSmoothers.focus.advance();

        if (m > 0.0f)
        {
            float frame[2] = { 0.0f, 0.0f };
            for (int ch = 0; ch < c; ++ch)
                frame[ch] = finiteOrZero (channels[ch][k]);

            minGain = std::min (massStage.processFrame (frame, c, m, t, d, f, massActive), minGain);

            for (int ch = 0; ch < c; ++ch)
                channels[ch][k] = frame[ch];
        }
        else if (massActive)
        {
            massStage.clear();
        }

        massActive = m > 0.0f;

        // At rest, the stage's other settings have nothing to glide for: they take their
        // targets here, where it comes to rest, and not at whichever block happens to begin next.
        if (! massActive && massSmoothers.mass.isIdleAt (0.0f))
        {
            massSmoothers.tone.jump (massSmoothers.tone.target);
            massSmoothers.drive.jump (massSmoothers.drive.target);
            massSmoothers.focus.jump (massSmoothers.focus.target);
            return { k, minGain };
        }
    }

    return { numSamples, minGain };
}

// The block goes through the Lift stage in runs short enough for the scratch space on the stack.
AudioEngine::LiftPass AudioEngine::runLiftOverBlock (float* const* channels, int c, int numSamples, bool gateClosing,
                                                     int massRestsFrom) noexcept
{
    LiftPass pass;
    pass.framesRun = playInRuns (numSamples, [&] (int first, int count) noexcept
    {
        float* const part[2] = { c > 0 ? channels[0] + first : nullptr, c > 1 ? channels[1] + first : nullptr };
        return runLiftOverPart (part, c, count, gateClosing, massRestsFrom - first, pass.meters);
    });
    return pass;
}

// One stretch of at most maxLiftRunFrames frames: the Lift amount and gate are followed frame by
// frame, and the frames at which Lift sounds go through the bank in runs. Returns how many
// frames were processed (fewer than numSamples when both stages come to rest).
int AudioEngine::runLiftOverPart (float* const* channels, int c, int numSamples, bool gateClosing,
                                  int massRestsFrom, LiftMeters& meters) noexcept
{
    float work[2][maxLiftRunFrames];
    float dry[2][maxLiftRunFrames];
    float amounts[maxLiftRunFrames];
    float gates[maxLiftRunFrames];

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < numSamples; ++k)
            work[ch][k] = ch < c ? finiteOrZero (channels[ch][k]) : 0.0f;

    int runStart = 0;
    bool runFades = false; // the gate is not fully open at some frame of the run
    int framesRun = numSamples;

    // The frames [runStart, end) through the Lift bank, faded towards dry where the gate is
    // closing.
    const auto playRun = [&] (int end) noexcept
    {
        if (end > runStart)
        {
            if (runFades)
                for (int ch = 0; ch < c; ++ch)
                    std::copy (work[ch] + runStart, work[ch] + end, dry[ch] + runStart);

            // Only the frames the bank plays are held to the playable range; frames at rest pass
            // as they came.
            for (int ch = 0; ch < c; ++ch)
                for (int k = runStart; k < end; ++k)
                    work[ch][k] = playableSample (work[ch][k]);

            // The bank always sees at least one channel; a frame without channels is silent anyway.
            float* const run[2] = { work[0] + runStart, work[1] + runStart };
            foldMeters (meters, liftBank.process (run, std::max (1, c), amounts + runStart, end - runStart));

            if (runFades)
            {
                for (int k = runStart; k < end; ++k)
                {
                    if (gates[k] == 1.0f)
                        continue;

                    const float wet = liftShareAtGate (gates[k]);
                    for (int ch = 0; ch < c; ++ch)
                        work[ch][k] = lerp (dry[ch][k], work[ch][k], wet);
                }

                meters.highPassHz *= liftShareAtGate (gates[end - 1]);
            }
        }

        runStart = end + 1;
        runFades = false;
    };

    // The gate open and the Lift amount holding still where it sounds, the usual case: every
    // frame plays at that one amount, as the frame-by-frame loop would find.
    if (liftGate.isIdleAt (1.0f) && liftRamp.isIdle() && liftRamp.current > 0.0f)
    {
        std::fill_n (amounts, numSamples, liftRamp.current);
        liftActive = true;
    }
    else
    {
        for (int k = 0; k < numSamples; ++k)
        {
            const float g = liftGate.advance();

            // The fade to dry is complete: only now does the Lift amount let go.
            if (gateClosing && g == 0.0f)
                liftRamp.jump (0.0f);

            const float l = liftRamp.advance();

            if (l > 0.0f)
            {
                amounts[k] = l;
                gates[k] = g;
                runFades = runFades || g != 1.0f;
            }
            else
            {
                playRun (k);

                if (liftActive)
                    stopLift (meters);
            }

            liftActive = l > 0.0f;

            if (k >= massRestsFrom && ! liftActive && liftRamp.isIdleAt (0.0f))
            {
                framesRun = k + 1;
                break;
            }
        }
    }

    playRun (framesRun);

    for (int ch = 0; ch < c; ++ch)
        std::copy (work[ch], work[ch] + framesRun, channels[ch]);

    return framesRun;
}

void AudioEngine::stopLift (LiftMeters& meters) noexcept
{
    liftBank.clearState();
    liftGate.jump (1.0f);
    meters.highPassHz = 0.0f;
}

// Mass is heading for a level above 0, so it runs on every frame of the block and nothing stops,
// while the Lift stage rests with its gate open and stays silent for the whole block.
bool AudioEngine::onlyMassCanSound() const noexcept
{
    return massSmoothers.mass.target > 0.0f && ! liftActive && liftRamp.isIdleAt (0.0f) && liftGate.isIdleAt (1.0f);
}

bool AudioEngine::bothStagesAtRest() const noexcept
{
    return ! massActive && ! liftActive && massSmoothers.mass.isIdleAt (0.0f) && liftRamp.isIdleAt (0.0f);
}

} // namespace vell
