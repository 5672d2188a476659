#pragma once

#include "lift/LiftBank.h"

#include <algorithm>

namespace vell::test
{

// The meters folded over consecutive runs as the engine folds them: the corner of the last run,
// the loudest ambience of all.
inline void foldMeters (LiftMeters& total, const LiftMeters& run)
{
    total.highPassHz = run.highPassHz;
    total.ambienceLevel = std::max (total.ambienceLevel, run.ambienceLevel);
}

// One frame of two floats through the bank as a run of one, in place.
inline LiftMeters processFrame (LiftBank& bank, float* frame, int numChannels, float lift)
{
    float* const samples[2] = { &frame[0], &frame[1] };
    return bank.process (samples, numChannels, &lift, 1);
}

// Any number of frames through the bank in runs, as the engine hands them over.
inline LiftMeters processInRuns (LiftBank& bank, float* const* samples, int numChannels, const float* lift, int numFrames)
{
    LiftMeters meters;
    playInRuns (numFrames, [&] (int first, int count)
    {
        float* const run[2] = { samples[0] + first, samples[1] + first };
        foldMeters (meters, bank.process (run, numChannels, lift + first, count));
        return count;
    });
    return meters;
}

} // namespace vell::test
