#include "LiftTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vell
{
namespace
{

using namespace test;

class EveryVoice : public testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (Lift, EveryVoice, testing::Range (0, numLiftStyles),
                          [] (const auto& info) { return std::string (voiceName (info.param)); });

// The plug-in reports a 2.6 s tail to the host; no voice may ring longer than that.
constexpr double reportedTailSeconds = 2.6;

TEST_P (EveryVoice, FullScaleNoiseAtFullLiftStaysFiniteAndBounded)
{
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        SingleVoiceBank voice (GetParam(), studioRate, channels);
        TestNoise noise;
        const int frames = (int) studioRate * (channels == 2 ? 20 : 5);

        float loudest = 0.0f;
        for (int n = 0; n < frames; ++n)
        {
            float frame[2] = { noise.next(), channels == 2 ? noise.next() : 0.0f };
            voice.process (frame, 1.0f);
            ASSERT_TRUE (std::isfinite (frame[0]) && std::isfinite (frame[1])) << n;
            loudest = std::max ({ loudest, std::abs (frame[0]), std::abs (frame[1]) });
        }

        // Voices with the output soft clip can never reach 1.2; the others stay near the input.
        EXPECT_LT (loudest, liftStyleClipsOutput[(size_t) GetParam()] ? 1.2f : 2.0f);
        EXPECT_LT (voice.ambienceLevel, 3.0f);
        RecordProperty ("loudest" + std::to_string (channels), std::to_string (loudest));
    }
}

TEST_P (EveryVoice, ImpulseTailDiesAwayWithinTheReportedTail)
{
    // Ascend's own layer plays for 1.35 s from the start at full Lift; the network tail follows.
    SingleVoiceBank voice (GetParam(), studioRate, 2);
    const int frames = (int) (studioRate * 4.0);
    int lastAudible = 0;

    for (int n = 0; n < frames; ++n)
    {
        float frame[2] = { n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f };
        voice.process (frame, 1.0f);
        if (std::max (std::abs (frame[0]), std::abs (frame[1])) > 1e-5f) // -100 dB
            lastAudible = n;
    }

    const double seconds = lastAudible / studioRate;
    RecordProperty ("audibleSeconds", std::to_string (seconds));
    EXPECT_LT (seconds, reportedTailSeconds);
}

TEST_P (EveryVoice, ClearedVoiceStartsSilentAndRestartsIdentically)
{
    SingleVoiceBank voice (GetParam(), studioRate, 2);
    const int frames = (int) (studioRate * 0.5);

    const auto render = [&]
    {
        std::vector<float> out;
        TestNoise noise;
        for (int n = 0; n < frames; ++n)
        {
            const float lift = 0.6f + 0.4f * (float) n / (float) frames; // sweeps through every onset
            float frame[2] = { noise.next(), noise.next() };
            voice.process (frame, lift);
            out.push_back (frame[0]);
            out.push_back (frame[1]);
        }
        return out;
    };

    const auto first = render();
    voice.bank.clearState();
    const auto second = render();
    EXPECT_TRUE (first == second);

    // Silence in, exact silence out (below the Ascend layer, which plays by itself).
    voice.bank.clearState();
    for (int n = 0; n < frames; ++n)
    {
        float frame[2] = {};
        voice.ambienceLevel = 0.0f;
        voice.process (frame, 0.7f);
        ASSERT_EQ (frame[0], 0.0f);
        ASSERT_EQ (frame[1], 0.0f);
        ASSERT_EQ (voice.ambienceLevel, 0.0f);
    }
}

} // namespace
} // namespace vell
