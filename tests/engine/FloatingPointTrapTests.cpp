// The engine in a host that runs its audio thread with floating-point traps on: invalid
// operation, division by zero and overflow must never be raised, whatever the settings, the
// rate or the audio.

#include "EngineTestSupport.h"
#include "FloatingPointTraps.h"
#include "HostileAudio.h"

#include "lift/LiftVoiceCatalogue.h"
#include "plugin/MeterBallistics.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vell
{
namespace
{

using testing::TestBuffer;

using testing::TrapsOn;

// A session that goes everywhere the engine can: both stages rising to full, every style in
// turn while Lift sounds (so every cross-fade pair of neighbours), both voicings, the drive and
// tone at their ends, Lift let go under Bloom (its gate) and under the others, Mass let go,
// controls a broken host might send, and blocks of one frame and of none.
std::vector<std::pair<EngineSettings, int>> session()
{
    std::vector<std::pair<EngineSettings, int>> blocks; // controls, frames
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (int style = 0; style < numLiftStyles; ++style)
    {
        blocks.push_back ({ { .mass = 1.0f, .lift = 1.0f, .massTone = -1.0f, .massDrive = 18.0f, .liftStyle = (LiftStyle) style }, 700 });
        blocks.push_back ({ { .mass = 0.5f, .lift = 0.6f, .massTone = 1.0f, .massDrive = -18.0f, .liftStyle = (LiftStyle) style, .massVoicing = 1 }, 1 });
        blocks.push_back ({ { .mass = 1.0f, .lift = 1.0f, .massTone = 1.0f, .massDrive = 0.0f, .liftStyle = (LiftStyle) style, .massVoicing = 1 }, 1500 });
        blocks.push_back ({ { .mass = 1.0f, .lift = 0.0f, .liftStyle = (LiftStyle) style }, 0 });
        blocks.push_back ({ { .mass = 1.0f, .lift = 0.0f, .liftStyle = (LiftStyle) style }, 3000 }); // the fall, or the gate under Bloom
        blocks.push_back ({ { .mass = 0.0f, .lift = 1.0f, .liftStyle = (LiftStyle) style }, 2000 });
    }

    blocks.push_back ({ { .mass = 0.0f, .lift = 0.0f, .liftStyle = LiftStyle::classic }, 4000 }); // both stages come to rest
    blocks.push_back ({ { .mass = nan, .lift = nan, .massTone = nan, .massDrive = nan, .liftStyle = (LiftStyle) 99 }, 500 });
    blocks.push_back ({ { .mass = inf, .lift = -inf, .massTone = inf, .massDrive = -inf, .liftStyle = (LiftStyle) -7 }, 500 });
    blocks.push_back ({ { .mass = 1.0e30f, .lift = 1.0e30f, .massTone = -1.0e30f, .massDrive = 1.0e30f, .liftStyle = LiftStyle::bloom }, 500 });
    return blocks;
}

struct TrapCase
{
    double sampleRate;
    int numChannels;
};

class FloatingPointTraps : public ::testing::TestWithParam<TrapCase>
{
};

TEST_P (FloatingPointTraps, NoneRaisedOverAWholeSessionOfAnyAudio)
{
    const auto [sampleRate, numChannels] = GetParam();
    const auto blocks = session();
    int totalFrames = 0;
    for (const auto& block : blocks)
        totalFrames += block.second;

    for (const auto audio : testing::allHostileAudio)
    {
        TestBuffer buffer (numChannels, totalFrames);
        testing::fillHostile (buffer.channelPointers(), numChannels, totalFrames, audio, sampleRate);
        AudioEngine engine;
        MeterBallistics meters;
        const std::string caseName = std::to_string ((int) sampleRate) + " Hz, " + std::to_string (numChannels)
                                   + " channel(s), " + testing::nameOf (audio);

        int raisedFlags = 0;
        {
            const TrapsOn traps (caseName);
            engine.prepare (sampleRate, 4096, numChannels);
            meters.prepare (sampleRate);

            int start = 0;
            for (const auto& [controls, frames] : blocks)
            {
                testing::BlockView block (buffer, start, frames);
                const float inPeak = finitePeak (block.channelPointers(), numChannels, frames);
                const auto engineMeters = testing::processBlock (engine, block, controls);
                meters.update (inPeak, finitePeak (block.channelPointers(), numChannels, frames), frames, engineMeters);
                start += frames;
            }

            engine.reset();
            raisedFlags = TrapsOn::raisedSoFar();
        }

        EXPECT_EQ (raisedFlags, 0) << caseName;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndLayouts, FloatingPointTraps,
                          ::testing::Values (TrapCase { 8000.0, 2 }, TrapCase { 22050.0, 1 }, TrapCase { 44100.0, 2 },
                                             TrapCase { 48000.0, 1 }, TrapCase { 96000.0, 2 },
                                             TrapCase { 192000.0, 2 }, TrapCase { 384000.0, 2 }));

} // namespace
} // namespace vell
