/*
 * Compares two renders over the channels and frames they have in common, gathering differences,
 * peaks and counts in a single pass. Read sameShape along with the figures, as they say nothing
 * about frames that only one render has.
 */
#include "OutputComparison.h"

#include <algorithm>
#include <cmath>

namespace vell::host
{

OutputComparison compareOutputs (const Audio& a, const Audio& b, double floor)
{
    OutputComparison result;
    result.sameShape = a.numChannels() == b.numChannels() && a.numFrames() == b.numFrames() && a.sampleRate == b.sampleRate;

    double squares = 0.0;
    const int numChannels = std::min (a.numChannels(), b.numChannels());
    const long long numFrames = std::min (a.numFrames(), b.numFrames());
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto& left = a.channels[(std::size_t) ch];
        const auto& right = b.channels[(std::size_t) ch];
        for (long long i = 0; i < numFrames; ++i)
        {
            const float x = left[(std::size_t) i], y = right[(std::size_t) i];
            const double difference = std::abs ((double) x - (double) y);
            // Equal pairs are not skipped, however quiet, so they still count as identical.
            if (difference != 0.0 && std::abs (x) < floor && std::abs (y) < floor)
            {
                ++result.differencesBelowFloor;
                continue;
            }
            // NaN compares false with everything, so it needs its own test; it is reported as an
            // infinite difference.
            if (difference > result.largestDifference || std::isnan (difference))
            {
                result.largestDifference = std::isnan (difference) ? INFINITY : difference;
                result.channelOfLargest = ch;
                result.frameOfLargest = i;
            }
            squares += difference * difference;
            result.identicalSamples += x == y ? 1 : 0;
            result.peakA = std::max (result.peakA, std::abs (x));
            result.peakB = std::max (result.peakB, std::abs (y));
        }
    }
    // Includes the pairs skipped below the floor, which therefore enter the RMS as zero
    // difference.
    result.totalSamples = (long long) numChannels * numFrames;
    result.rmsDifference = result.totalSamples > 0 ? std::sqrt (squares / (double) result.totalSamples) : 0.0;
    return result;
}

} // namespace vell::host
