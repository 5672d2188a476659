#pragma once

#include "WavFile.h"

namespace vell::host
{

// How far two renders of the same input lie apart, sample by sample.
struct OutputComparison
{
    bool sameShape = false; // channels, frames and rate all equal
    double largestDifference = 0.0;
    int channelOfLargest = 0;
    long long frameOfLargest = 0;
    double rmsDifference = 0.0;
    float peakA = 0.0f, peakB = 0.0f;
    long long identicalSamples = 0, totalSamples = 0;
};

OutputComparison compareOutputs (const Audio& a, const Audio& b);

} // namespace vell::host
