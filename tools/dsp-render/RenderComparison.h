#pragma once

#include "RenderSet.h"

#include <cstdint>

namespace vell::dsprender
{

// What two platforms may disagree on. With a tolerance of 0 any difference in a sample's bits
// counts (even -0 against +0); a positive tolerance admits differences up to it. Samples whose
// magnitudes are both below the floor are ignored (flush-to-zero differs between platforms).
struct ComparisonLimits
{
    double tolerance = 0.0;
    double floor = 0.0;
};

struct RenderDifference
{
    bool sameShape = false;           // rate, channels and frames agree
    std::int64_t differentBits = 0;   // samples whose bits differ, anywhere
    std::int64_t belowFloor = 0;      // of those, ignored because both lie below the floor
    std::int64_t beyondLimits = 0;    // of those, not admitted by the limits
    double largest = 0.0;             // largest |a - b| among the samples not below the floor
    int channelOfLargest = 0;
    std::int64_t frameOfLargest = 0;
    float aAtLargest = 0.0f, bAtLargest = 0.0f;
    std::int64_t firstDifferentFrame = -1; // among the samples not below the floor

    bool identical() const noexcept { return sameShape && differentBits == 0; }
    bool withinLimits() const noexcept { return sameShape && beyondLimits == 0; }
};

RenderDifference compare (const Render& a, const Render& b, const ComparisonLimits& limits);

} // namespace vell::dsprender
