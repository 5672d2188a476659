// Where a host's blocks begin is not part of the sound: the same stream with the same control
// changes comes out bit for bit the same however the frames between the changes are split.

#include "EngineTestSupport.h"

#include "lift/LiftVoiceCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vell
{
namespace
{

using testing::TestBuffer;

constexpr double rate = 48000.0;
constexpr auto classic = LiftStyle::classic;
constexpr auto surge = LiftStyle::surge;
constexpr auto bloom = LiftStyle::bloom;

// Settings that hold for a number of frames, until the next change.
struct Stretch
{
    EngineSettings controls;
    int frames;
};

struct Session
{
    const char* name;
    std::vector<Stretch> stretches;
};

int lengthOf (const Session& session)
{
    int total = 0;
    for (const auto& stretch : session.stretches)
        total += stretch.frames;
    return total;
}

TestBuffer noise (int frames)
{
    TestBuffer buffer (2, frames);
    testing::fillNoise (buffer, 0.5f);
    return buffer;
}

// Plays the session over input (noise unless given) with each stretch cut into blocks of at
// most blockSize frames.
TestBuffer play (const Session& session, int blockSize, const TestBuffer* input = nullptr)
{
    TestBuffer buffer = input != nullptr ? *input : noise (lengthOf (session));

    AudioEngine engine;
    engine.prepare (rate, 4096, 2);

    int start = 0;
    for (const auto& stretch : session.stretches)
    {
        testing::processInBlocks (engine, buffer, start, stretch.frames, blockSize, stretch.controls);
        start += stretch.frames;
    }
    return buffer;
}

TEST (BlockSplits, TheOutputDoesNotDependOnWhereBlocksBegin)
{
    // At 48 kHz a style cross-fade takes 2160 frames, a fall of Lift 1056 and the Bloom gate 240.
    const Session sessions[] = {
        { "Lift let go while the Bloom voice fades in, which arrives before Lift has fallen",
          { { { .lift = 1.0f, .liftStyle = classic }, 4800 },
            { { .lift = 1.0f, .liftStyle = bloom }, 1500 },
            { { .lift = 0.0f, .liftStyle = bloom }, 3000 } } },
        { "Lift let go under Bloom fully in: the gate closes with the amount held",
          { { { .lift = 0.8f, .liftStyle = bloom }, 4800 }, { { .lift = 0.0f, .liftStyle = bloom }, 3000 } } },
        { "styles switched while Lift sounds, one switch interrupting another",
          { { { .mass = 0.7f, .lift = 1.0f, .liftStyle = classic }, 3000 },
            { { .mass = 0.7f, .lift = 1.0f, .liftStyle = surge }, 900 },
            { { .mass = 0.7f, .lift = 0.6f, .liftStyle = bloom }, 4000 },
            { { .mass = 0.0f, .lift = 0.0f, .liftStyle = classic }, 4000 } } },
        { "Mass let go while its drive glides, then back: the settings take their targets where it rests",
          { { { .mass = 1.0f, .massDrive = 0.0f }, 100 },
            { { .mass = 0.0f, .massDrive = 18.0f }, 1300 },
            { { .mass = 0.7f, .massDrive = 18.0f }, 1000 } } },
        { "Mass and its voicing moving while Lift rises",
          { { { .mass = 1.0f, .lift = 0.0f, .massDrive = 12.0f, .liftStyle = LiftStyle::classic }, 2000 },
            { { .mass = 0.3f, .lift = 1.0f, .massTone = 0.8f, .liftStyle = surge, .massVoicing = 1 }, 3000 } } },
    };

    for (const auto& session : sessions)
    {
        const auto whole = play (session, 1 << 20);
        for (const int blockSize : { 1, 7, 64, 500 })
        {
            const auto split = play (session, blockSize);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& expected = whole.channel (ch);
                const auto& actual = split.channel (ch);
                const auto differs = std::mismatch (expected.begin(), expected.end(), actual.begin());
                ASSERT_TRUE (differs.first == expected.end())
                    << session.name << ", blocks of " << blockSize << ": channel " << ch << " differs from frame "
                    << (differs.first - expected.begin());
            }
        }
    }
}

// Where the stages come to rest, and so where a block stops being processed, depends on where
// the blocks are cut (a rest that falls on the last frame of a run of the Lift stage takes the
// next frame along). So what a sample becomes must not depend on whether it was processed: a
// non-finite sample leaves as 0 either way, and at rest a finite one passes bit for bit.
TEST (BlockSplits, NonFiniteSamplesLeaveAsZeroWhereverTheStagesComeToRest)
{
    // Each session ends with 3000 frames in which both stages are let go: at 48 kHz Lift falls
    // in 1056 frames, Mass in 816 and the Bloom gate closes in 240, so the last 1500 rest.
    const Session sessions[] = {
        { "Lift let go under Classic",
          { { { .lift = 1.0f, .liftStyle = classic }, 3000 }, { { .lift = 0.0f, .liftStyle = classic }, 3000 } } },
        { "Mass let go", { { { .mass = 1.0f, .massDrive = 6.0f }, 3000 }, { { .mass = 0.0f, .massDrive = 6.0f }, 3000 } } },
        { "Lift let go under Bloom: the gate closes with the amount held",
          { { { .lift = 0.8f, .liftStyle = bloom }, 3000 }, { { .lift = 0.0f, .liftStyle = bloom }, 3000 } } },
        { "both let go together",
          { { { .mass = 0.6f, .lift = 1.0f, .liftStyle = surge }, 3000 }, { { .mass = 0.0f, .lift = 0.0f, .liftStyle = surge }, 3000 } } },
    };
    constexpr int restingFrames = 1500;

    for (const auto& session : sessions)
    {
        const int length = lengthOf (session);
        TestBuffer input = noise (length);
        constexpr float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity() };
        for (int i = 0; i < length; ++i)
        {
            if (i % 3 == 0)
                input.channel (0)[(size_t) i] = nonFinite[(size_t) (i / 3) % 3];
            if (i % 5 == 0)
                input.channel (1)[(size_t) i] = nonFinite[(size_t) (i / 5) % 3];
        }

        const auto whole = play (session, 1 << 20, &input);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const float x = input.channel (ch)[(size_t) i], y = whole.channel (ch)[(size_t) i];
                ASSERT_TRUE (std::isfinite (y)) << session.name << ": channel " << ch << " frame " << i;
                if (i >= length - restingFrames)
                    ASSERT_TRUE (testing::sameBits (y, std::isfinite (x) ? x : 0.0f))
                        << session.name << ", at rest: channel " << ch << " frame " << i;
            }

        // Every block size up to two runs of the Lift stage, so that some cutting puts the rest on
        // the last frame of a run and some do not.
        for (int blockSize = 1; blockSize <= 129; ++blockSize)
        {
            const auto split = play (session, blockSize, &input);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& expected = whole.channel (ch);
                const auto& actual = split.channel (ch);
                const auto differs = std::mismatch (expected.begin(), expected.end(), actual.begin(), testing::sameBits);
                ASSERT_TRUE (differs.first == expected.end())
                    << session.name << ", blocks of " << blockSize << ": channel " << ch << " differs from frame "
                    << (differs.first - expected.begin());
            }
        }
    }
}

} // namespace
} // namespace vell
