// Where a host's blocks begin is not part of the sound: the same stream with the same control
// changes comes out bit for bit the same however the frames between the changes are split.

#include "EngineTestSupport.h"

#include "lift/LiftStyle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vell
{
namespace
{

using testing::Controls;
using testing::TestBuffer;

constexpr double rate = 48000.0;
constexpr int classic = (int) LiftStyle::classic;
constexpr int surge = (int) LiftStyle::surge;
constexpr int bloom = (int) LiftStyle::bloom;

// Controls that hold for a number of frames, until the next change.
struct Stretch
{
    Controls controls;
    int frames;
};

struct Session
{
    const char* name;
    std::vector<Stretch> stretches;
};

// Plays the session with each stretch cut into blocks of at most blockSize frames.
TestBuffer play (const Session& session, int blockSize)
{
    int total = 0;
    for (const auto& stretch : session.stretches)
        total += stretch.frames;

    TestBuffer buffer (2, total);
    testing::fillNoise (buffer, 0.5f);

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
          { { { .lift = 1.0f, .style = classic }, 4800 },
            { { .lift = 1.0f, .style = bloom }, 1500 },
            { { .lift = 0.0f, .style = bloom }, 3000 } } },
        { "Lift let go under Bloom fully in: the gate closes with the amount held",
          { { { .lift = 0.8f, .style = bloom }, 4800 }, { { .lift = 0.0f, .style = bloom }, 3000 } } },
        { "styles switched while Lift sounds, one switch interrupting another",
          { { { .mass = 0.7f, .lift = 1.0f, .style = classic }, 3000 },
            { { .mass = 0.7f, .lift = 1.0f, .style = surge }, 900 },
            { { .mass = 0.7f, .lift = 0.6f, .style = bloom }, 4000 },
            { { .mass = 0.0f, .lift = 0.0f, .style = classic }, 4000 } } },
        { "Mass let go while its drive glides, then back: the settings take their targets where it rests",
          { { { .mass = 1.0f, .driveDb = 0.0f }, 100 },
            { { .mass = 0.0f, .driveDb = 18.0f }, 1300 },
            { { .mass = 0.7f, .driveDb = 18.0f }, 1000 } } },
        { "Mass and its voicing moving while Lift rises",
          { { { .mass = 1.0f, .lift = 0.0f, .driveDb = 12.0f }, 2000 },
            { { .mass = 0.3f, .lift = 1.0f, .tone = 0.8f, .style = surge, .focus = true }, 3000 } } },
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

} // namespace
} // namespace vell
