#include "SynthesisedInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vell::dsprender
{
namespace
{
TEST (ParabolicSine, HasASineShape)
{
    constexpr std::uint32_t quarter = 1u << 30;
    EXPECT_EQ (parabolicSine (0), 0.0f);
    EXPECT_EQ (parabolicSine (quarter), 1.0f);
    EXPECT_EQ (parabolicSine (2 * quarter), 0.0f);
    EXPECT_EQ (parabolicSine (3 * quarter), -1.0f);

    for (std::uint32_t step = 0; step < 4096; ++step)
    {
        const std::uint32_t phase = step * 1048573u; // wraps, landing all over the cycle
        EXPECT_NEAR (parabolicSine (phase), std::sin (2.0 * std::numbers::pi * phase / 4294967296.0), 0.06) << phase;
    }
}

// The comparison means something only if the input exercises the engine: loud and quiet,
// tonal and noisy, gaps long enough for tails, and two channels that are not one.
TEST (SynthesisedInput, VisitsEveryKindOfSectionWithinBounds)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SynthesisedInput input (rate, 20260316u);
        const int frames = (int) (8.0 * rate);
        int longestSilence = 0, silence = 0, sameOnBothChannels = 0, loud = 0, signChanges = 0;
        float previous = 0.0f, peak = 0.0f;
        for (int i = 0; i < frames; ++i)
        {
            float left = 0.0f, right = 0.0f;
            input.next (left, right);
            ASSERT_TRUE (std::isfinite (left) && std::isfinite (right));
            peak = std::max ({ peak, std::abs (left), std::abs (right) });
            silence = left == 0.0f && right == 0.0f ? silence + 1 : 0;
            longestSilence = std::max (longestSilence, silence);
            sameOnBothChannels += left == right && left != 0.0f ? 1 : 0;
            loud += std::abs (left) > 0.25f ? 1 : 0;
            signChanges += (left < 0.0f) != (previous < 0.0f) ? 1 : 0;
            previous = left;
        }

        EXPECT_LE (peak, 1.0f) << rate;
        EXPECT_GT (peak, 0.5f) << rate;
        EXPECT_GT (longestSilence, (int) (0.05 * rate)) << rate;
        EXPECT_GT (loud, frames / 100) << rate;
        EXPECT_LT (sameOnBothChannels, frames / 100) << rate;
        EXPECT_GT (signChanges, frames / 20) << rate; // noise or high tones somewhere
    }
}
} // namespace
} // namespace vell::dsprender
