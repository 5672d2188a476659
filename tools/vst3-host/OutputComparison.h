#pragma once

#include "WavFile.h"

namespace vell::host
{

// How far two renders of the same input lie apart, sample by sample. Pairs of samples both
// below the floor in magnitude are left out: there a build that flushes denormals to zero and
// one that does not part ways while a tail dies away.
struct OutputComparison
{
    bool sameShape = false; // channels, frames and rate all equal
    double largestDifference = 0.0;
    int channelOfLargest = 0;
    long long frameOfLargest = 0;
    double rmsDifference = 0.0;
    float peakA = 0.0f, peakB = 0.0f;
    long long identicalSamples = 0, totalSamples = 0;
    long long differencesBelowFloor = 0;
};

OutputComparison compareOutputs (const Audio& a, const Audio& b, double floor);

} // namespace vell::host
