/*
 * Measures how far two renders disagree, first by shape and then sample by sample. A shape
 * mismatch returns at once with the counts still at zero, so they mean nothing unless sameShape
 * holds. A pair with unequal bits is either set aside as below the floor or ranked by size and
 * held against the tolerance.
 */
#include "RenderComparison.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vell::dsprender
{

RenderDifference compare (const Render& a, const Render& b, const ComparisonLimits& limits)
{
    RenderDifference result;
    result.sameShape = a.sampleRate == b.sampleRate && a.numChannels == b.numChannels && a.numFrames() == b.numFrames();
    if (! result.sameShape)
        return result;

    for (size_t i = 0; i < a.samples.size(); ++i)
    {
        const float x = a.samples[i], y = b.samples[i];
        if (std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y))
            continue;
        ++result.differentBits;

        if (std::abs (x) < limits.floor && std::abs (y) < limits.floor)
        {
            ++result.belowFloor;
            continue;
        }

        const auto frame = (std::int64_t) i / a.numChannels;
        if (result.firstDifferentFrame < 0)
            result.firstDifferentFrame = frame;

        const double difference = std::abs ((double) x - (double) y);
        // With a tolerance of 0, -0 against +0 would pass the second test, its difference being 0;
        // the first test keeps it counted.
        const bool admitted = limits.tolerance > 0.0 && difference <= limits.tolerance; // NaN is never admitted
        if (! admitted)
            ++result.beyondLimits;

        // NaN compares false with everything, so it is ranked as infinity to be reported as the
        // largest.
        const double ranked = std::isnan (difference) ? INFINITY : difference;
        // The second test holds just for the first pair not below the floor, so the details are
        // filled even if its difference is 0.
        if (ranked > result.largest || result.differentBits - result.belowFloor == 1)
        {
            result.largest = ranked;
            result.channelOfLargest = (int) ((std::int64_t) i % a.numChannels);
            result.frameOfLargest = frame;
            result.aAtLargest = x;
            result.bAtLargest = y;
        }
    }
    return result;
}

} // namespace vell::dsprender
