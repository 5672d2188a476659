#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vell
{
namespace
{

using testing::TestBuffer;

constexpr int goldenLength = 24000;
constexpr int goldenStride = 499;

// A fixed stereo passage through the Mass stage: driven Focus, then driven Tilt with a glide
// between them, at 48 kHz in blocks of 480.
TestBuffer renderMassGolden()
{
    TestBuffer buffer (2, goldenLength);
    testing::fillNoise (buffer, 0.2f, 2024u);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < goldenLength; ++i)
            buffer.channel (ch)[(size_t) i] += 0.6f * (float) std::sin (2.0 * std::numbers::pi * (220.0 + 110.0 * ch) * i / 48000.0);

    AudioEngine engine;
    engine.prepare (48000.0, 480, 2);
    const int half = goldenLength / 2;
    testing::processInBlocks (engine, buffer, 0, half, 480, { .mass = 0.8f, .massTone = 0.3f, .massDrive = 6.0f, .massVoicing = 1 });
    testing::processInBlocks (engine, buffer, half, half, 480, { .mass = 1.0f, .massTone = -0.5f, .massDrive = 12.0f });
    return buffer;
}

TEST (MassGolden, MatchesTheStoredPassage)
{
    const auto buffer = renderMassGolden();

    if (const char* regenerate = std::getenv ("TAVORN_REGENERATE_GOLDEN"); regenerate != nullptr && regenerate[0] == '1')
    {
        std::ofstream file (TAVORN_MASS_GOLDEN_FILE);
        file.precision (9);
        for (int i = 0; i < goldenLength; i += goldenStride)
            file << i << ' ' << buffer.channel (0)[(size_t) i] << ' ' << buffer.channel (1)[(size_t) i] << '\n';
        GTEST_SKIP() << "rewrote " << TAVORN_MASS_GOLDEN_FILE;
    }

    std::ifstream file (TAVORN_MASS_GOLDEN_FILE);
    ASSERT_TRUE (file.good()) << "missing " << TAVORN_MASS_GOLDEN_FILE << " (run with TAVORN_REGENERATE_GOLDEN=1)";

    int index = 0, rows = 0;
    float left = 0.0f, right = 0.0f;
    while (file >> index >> left >> right)
    {
        ++rows;
        ASSERT_LT (index, goldenLength);
        // A few ULPs of room: any change to the arithmetic itself moves these by far more.
        EXPECT_NEAR (buffer.channel (0)[(size_t) index], left, 1e-6f) << "sample " << index;
        EXPECT_NEAR (buffer.channel (1)[(size_t) index], right, 1e-6f) << "sample " << index;
    }
    EXPECT_EQ (rows, (goldenLength + goldenStride - 1) / goldenStride);
}

} // namespace
} // namespace vell
