/*
 * Runs short blocks, mostly noise, through AudioEngine::process and checks the samples, the
 * returned meters and, through AudioEngineInspector, the smoothing state inside. The smoothing
 * tests count samples until a ramp lands; many process tests render the same input twice and
 * demand equal output, which works because fillNoise is deterministic for a given seed.
 * PreparedEngine is the usual starting point, and renderScene plays a list of settings end to end.
 * Much depends on the first block after prepare or reset: it takes its settings without a ramp, so
 * tests that measure ramps spend a block first.
 */
#include "AudioEngineInspector.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace vell
{
namespace
{

using testing::BlockView;
using testing::TestBuffer;

constexpr double rate = 48000.0;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct PreparedEngine
{
    explicit PreparedEngine (double sampleRate = rate, int channels = 2)
    {
        engine.prepare (sampleRate, 512, channels);
    }

    // Processes the next n samples of a throwaway quiet signal with the given settings.
    void run (int numSamples, const EngineSettings& settings, int blockSize = 1)
    {
        // Stereo whatever channels was, and filled from the same default seed on each call, so
        // single-sample runs repeat the same input sample.
        TestBuffer buffer (2, numSamples);
        testing::fillNoise (buffer, 0.01f);
        testing::processInBlocks (engine, buffer, 0, numSamples, blockSize, settings);
    }

    // Declared before inspect, which is initialised from it; members are constructed in this
    // order.
    AudioEngine engine;
    AudioEngineInspector inspect { engine };
};

// Samples until a ramp lands on its target, processing one sample per block.
int samplesToSettle (PreparedEngine& p, const LinearRamp& ramp, const EngineSettings& settings)
{
    // The upper bound, about two seconds, ends the loop for a ramp that never lands; the -1 then
    // fails the caller's comparison.
    for (int n = 1; n <= 100000; ++n)
    {
        // Process before looking: the ramp is still idle at its old target until a block brings
        // the new setting. ramp must refer into p's engine, since it is read again after each
        // block.
        p.run (1, settings);
        if (ramp.isIdle())
            return n;
    }
    return -1;
}

TEST (EngineSmoothing, RampLengthsInSamples)
{
    {
        PreparedEngine p;
        // Uses up the first block, which would otherwise jump straight to the new value and make
        // the count 1.
        p.run (1, {});
        EXPECT_EQ (samplesToSettle (p, p.inspect.massRamp(), { .mass = 1.0f }), 816);
        EXPECT_EQ (p.inspect.massRamp().current, 1.0f);
    }
    {
        PreparedEngine p;
        p.run (1, {});
        // Classic rather than bloom, because bloom at a Lift of exactly 0 holds its amount and
        // closes the gate instead of ramping down.
        EXPECT_EQ (samplesToSettle (p, p.inspect.liftRamp(), { .lift = 1.0f, .liftStyle = LiftStyle::classic }), 1680); // rises in 35 ms
        EXPECT_EQ (samplesToSettle (p, p.inspect.liftRamp(), { .lift = 0.0f, .liftStyle = LiftStyle::classic }), 1056); // falls in 22 ms
        EXPECT_EQ (p.inspect.liftRamp().current, 0.0f);
        EXPECT_FALSE (p.inspect.liftActive());
    }
    {
        // While Mass is audible its settings glide over 25 ms.
        PreparedEngine p;
        // Mass must be audible here, or the changes below would apply at once. Each later call
        // repeats the earlier settings so that only the ramp being measured moves.
        p.run (2000, { .mass = 1.0f });
        EXPECT_EQ (samplesToSettle (p, p.inspect.toneRamp(), { .mass = 1.0f, .massTone = 0.5f }), 1200);
        EXPECT_EQ (samplesToSettle (p, p.inspect.driveRamp(), { .mass = 1.0f, .massTone = 0.5f, .massDrive = 6.0f }), 1200);
        EXPECT_EQ (samplesToSettle (p, p.inspect.focusRamp(), { .mass = 1.0f, .massTone = 0.5f, .massDrive = 6.0f, .massVoicing = 1 }), 1200);
    }
}

TEST (EngineSmoothing, SettingsOfASilentMassStageApplyAtOnce)
{
    PreparedEngine p;
    p.run (100, {});
    p.run (1, { .massTone = -0.25f, .massDrive = -6.0f, .massVoicing = 1 });

    EXPECT_TRUE (p.inspect.toneRamp().isIdleAt (-0.25f));
    EXPECT_TRUE (p.inspect.driveRamp().isIdleAt (std::pow (10.0f, -6.0f * 0.05f)));
    EXPECT_TRUE (p.inspect.focusRamp().isIdleAt (1.0f));
}

TEST (EngineSmoothing, FirstBlockAfterResetTakesValuesWithoutRamp)
{
    PreparedEngine p;
    // With a ramp, one sample would have moved Mass only 1/816 of the way, to about 0.0009 instead
    // of 0.7.
    p.run (1, { .mass = 0.7f, .lift = 0.4f, .massTone = 0.2f, .massDrive = 12.0f, .liftStyle = LiftStyle::classic });

    EXPECT_EQ (p.inspect.massRamp().current, 0.7f);
    EXPECT_EQ (p.inspect.liftRamp().current, 0.4f);
    EXPECT_EQ (p.inspect.toneRamp().current, 0.2f);
    EXPECT_FALSE (p.inspect.firstBlock());

    p.engine.reset();
    p.run (1, { .mass = 0.3f });
    EXPECT_EQ (p.inspect.massRamp().current, 0.3f);
    EXPECT_EQ (p.inspect.liftRamp().current, 0.0f);
}

TEST (EngineSmoothing, DriveIsClampedAndConvertedToGain)
{
    // Decibels in, gain out. Finite values are limited to plus or minus 18 dB, but NaN and
    // infinity count as 0 dB, so -inf gives a gain of 1 and not the 0.126 of -18 dB.
    const std::pair<float, float> cases[] = {
        { 0.0f, 1.0f }, { nan, 1.0f }, { 40.0f, std::pow (10.0f, 18.0f * 0.05f) }, { -inf, 1.0f },
        { -30.0f, std::pow (10.0f, -18.0f * 0.05f) },
    };

    for (auto [db, gain] : cases)
    {
        PreparedEngine p;
        p.run (1, { .massDrive = db });
        EXPECT_EQ (p.inspect.driveRamp().current, gain) << db;
    }

    EXPECT_NEAR (std::pow (10.0f, 18.0f * 0.05f), 7.943f, 0.001f);
}

// One second of stereo material through a run of setting changes, in blocks of blockSize.
std::vector<float> renderScene (const std::vector<EngineSettings>& scenes, int blockSize, int channels = 2)
{
    // Longer than the 1680 samples of a Lift rise and the 2160 of a style fade, so either fits
    // inside one scene.
    constexpr int sceneLength = 9000;
    AudioEngine engine;
    engine.prepare (rate, blockSize, 2);

    TestBuffer buffer (channels, sceneLength * (int) scenes.size());
    testing::fillNoise (buffer, 0.6f);
    // Settings change exactly on a multiple of sceneLength for every block size, because
    // processInBlocks shortens the last block of a scene: with 17, there are 529 full blocks and
    // one of 7 samples.
    for (size_t i = 0; i < scenes.size(); ++i)
        testing::processInBlocks (engine, buffer, (int) i * sceneLength, sceneLength, blockSize, scenes[i]);

    std::vector<float> out;
    for (int ch = 0; ch < channels; ++ch)
        out.insert (out.end(), buffer.channel (ch).begin(), buffer.channel (ch).end());
    return out;
}

// Neighbours differ in ways that start transitions: styles swap while Lift is audible, the fourth
// scene turns bloom off at exactly 0, the fifth lets both stages come to rest, and the last brings
// both back.
const std::vector<EngineSettings> busyScenes = {
    { .mass = 0.8f, .lift = 0.6f, .massTone = 0.3f, .massDrive = 6.0f, .liftStyle = LiftStyle::spiral },
    { .mass = 1.0f, .lift = 0.9f, .massTone = -0.7f, .massDrive = -3.0f, .liftStyle = LiftStyle::ascend, .massVoicing = 1 },
    { .mass = 0.0f, .lift = 1.0f, .liftStyle = LiftStyle::bloom },
    { .mass = 0.4f, .lift = 0.0f, .liftStyle = LiftStyle::bloom },
    { .mass = 0.0f, .lift = 0.0f, .liftStyle = LiftStyle::surge },
    { .mass = 0.5f, .lift = 0.3f, .liftStyle = LiftStyle::surge },
};

TEST (EngineProcess, OutputDoesNotDependOnBlockSize)
{
    const auto reference = renderScene (busyScenes, 1);

    for (int blockSize : { 17, 64, 480, 8192 })
    {
        const auto out = renderScene (busyScenes, blockSize);
        // Mismatches are counted rather than asserted singly, so a failure gives one line per
        // block size; comparing bits also tells 0 from -0.
        size_t mismatches = 0;
        for (size_t i = 0; i < out.size(); ++i)
            mismatches += testing::sameBits (out[i], reference[i]) ? 0 : 1;
        EXPECT_EQ (mismatches, 0u) << "block size " << blockSize;
    }
}

TEST (EngineProcess, SanitisedArgumentsBehaveLikeTheirSafeValues)
{
    struct Case
    {
        EngineSettings given, equivalent;
    };
    // Finite values beyond a range go to its nearest end, so a mass of 3 acts as 1, while NaN and
    // infinity become 0, so a mass of inf acts as 0. Style -3 acts as classic and 9 as bloom.
    const Case cases[] = {
        { { .mass = 1.0f, .lift = 0.5f, .liftStyle = (LiftStyle) -3 }, { .mass = 1.0f, .lift = 0.5f, .liftStyle = LiftStyle::classic } },
        { { .mass = 1.0f, .lift = 0.5f, .liftStyle = (LiftStyle) 9 }, { .mass = 1.0f, .lift = 0.5f, .liftStyle = LiftStyle::bloom } },
        { { .mass = 1.0f, .massDrive = 40.0f }, { .mass = 1.0f, .massDrive = 18.0f } },
        { { .mass = 1.0f, .massDrive = nan }, { .mass = 1.0f, .massDrive = 0.0f } },
        { { .mass = 3.0f, .massTone = 5.0f }, { .mass = 1.0f, .massTone = 1.0f } },
        { { .mass = 0.5f, .lift = nan, .massTone = -inf, .liftStyle = LiftStyle::classic }, { .mass = 0.5f, .lift = 0.0f, .massTone = 0.0f, .liftStyle = LiftStyle::classic } },
        { { .mass = inf, .lift = -2.0f, .liftStyle = LiftStyle::classic }, { .mass = 0.0f, .lift = 0.0f, .liftStyle = LiftStyle::classic } },
    };

    for (const auto& c : cases)
    {
        const auto a = renderScene ({ c.given }, 256);
        const auto b = renderScene ({ c.equivalent }, 256);
        EXPECT_EQ (a, b) << "mass " << c.given.mass << " lift " << c.given.lift << " drive " << c.given.massDrive
                         << " tone " << c.given.massTone << " style " << (int) c.given.liftStyle;
    }
}

TEST (EngineProcess, BothStagesAtRestHandFiniteSamplesBackBitForBit)
{
    PreparedEngine p;
    TestBuffer buffer (2, 512);
    testing::fillNoise (buffer, 0.5f);
    buffer.channel (0)[3] = nan;
    buffer.channel (1)[5] = -inf;
    buffer.channel (1)[7] = 1.0e-40f; // a denormal, which a flushing pass would zero
    buffer.channel (0)[9] = -0.0f;
    // Copied after the special values are in, so the denormal and the negative zero are expected
    // back unchanged.
    TestBuffer expected = buffer;
    expected.channel (0)[3] = 0.0f; // infinity and NaN leave as 0, as a played frame reads them
    expected.channel (1)[5] = 0.0f;

    EngineMeters meters { 1.0f, 1.0f, 1.0f };
    // The buffer is processed in place three times, covering the first block after prepare and
    // ordinary ones; a stage at rest must stay so with bloom and voicing 1 selected.
    for (int block = 0; block < 3; ++block)
        meters = testing::processBlock (p.engine, buffer, { .liftStyle = LiftStyle::bloom, .massVoicing = 1 });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (testing::sameBits (buffer.channel (ch)[(size_t) i], expected.channel (ch)[(size_t) i])) << ch << ", " << i;

    EXPECT_EQ (meters.gainReductionDb, 0.0f);
    EXPECT_EQ (meters.liftHighPassHz, 0.0f);
    EXPECT_EQ (meters.ambienceLevel, 0.0f);
}

TEST (EngineProcess, StopsWithinTheBlockOnceBothStagesRest)
{
    PreparedEngine p;
    p.run (4000, { .mass = 1.0f }, 500);

    // Mass falls to 0 over 816 samples: sample 815 is the first silent one, where the state is
    // cleared. After it, finite samples pass as they came and a NaN leaves as 0.
    TestBuffer buffer (2, 2000);
    testing::fillNoise (buffer, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 816; i < 2000; ++i)
            buffer.channel (ch)[(size_t) i] = (i % 100 == 0) ? nan : 0.25f;
    buffer.channel (0)[815] = nan;

    // One block holds both the fade and the rest, so the switch to passing samples through has to
    // happen in the middle of it.
    testing::processBlock (p.engine, buffer, {});

    EXPECT_EQ (buffer.channel (0)[815], 0.0f); // processed: the NaN became 0
    EXPECT_TRUE (testing::sameBits (buffer.channel (0)[900], 0.0f));
    EXPECT_EQ (buffer.channel (1)[1999], 0.25f);
    // Exact zeros show that the state was cleared; mere decay would be likely to leave small
    // remainders.
    EXPECT_EQ (p.inspect.envelope(), 0.0f);
    EXPECT_EQ (p.inspect.massChannel (0).presenceLowpass, 0.0f);
    EXPECT_EQ (p.inspect.massChannel (1).previousShaperInput, 0.0f);
    EXPECT_FALSE (p.inspect.massActive());
}

TEST (EngineProcess, NonFiniteSamplesBecomeSilence)
{
    {
        PreparedEngine p;
        TestBuffer buffer (2, 4096);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                buffer.channel (ch)[(size_t) i] = (i % 3 == 0) ? nan : ((i % 3 == 1) ? inf : -inf);

        testing::processBlock (p.engine, buffer, { .mass = 1.0f, .lift = 1.0f, .liftStyle = LiftStyle::spiral });
        for (int ch = 0; ch < 2; ++ch)
            for (float x : buffer.channel (ch))
                ASSERT_EQ (x, 0.0f);
    }
    {
        // Scattered through real material, they leave everything else finite.
        PreparedEngine p;
        TestBuffer buffer (2, 8192);
        testing::fillNoise (buffer, 0.9f);
        // Even multiples of 37 put NaN in channel 0 and odd ones put infinity in channel 1, so
        // each channel meets one kind.
        for (int i = 0; i < 8192; i += 37)
            buffer.channel (i % 2)[(size_t) i] = (i % 74 == 0) ? nan : inf;

        const auto meters = testing::processBlock (p.engine, buffer, { .mass = 1.0f, .lift = 1.0f, .liftStyle = LiftStyle::ascend });
        // A NaN that got into a feedback path would stay there, so checking each later sample also
        // checks the state the stages carry.
        for (int ch = 0; ch < 2; ++ch)
            for (float x : buffer.channel (ch))
                ASSERT_TRUE (std::isfinite (x));
        EXPECT_TRUE (std::isfinite (meters.gainReductionDb));
    }
}

TEST (EngineProcess, StagesRestartFromSilence)
{
    // After a stage has come to rest, bringing it back sounds exactly like a fresh engine.
    const EngineSettings cases[] = { { .mass = 1.0f, .massTone = 0.4f, .massVoicing = 1 }, { .lift = 1.0f, .liftStyle = LiftStyle::classic },
                                     { .lift = 0.8f, .liftStyle = LiftStyle::ascend } };

    for (const auto& on : cases)
    {
        TestBuffer used (2, 9000);
        testing::fillNoise (used, 0.7f, 1u);
        AudioEngine a;
        a.prepare (rate, 512, 2);
        testing::processInBlocks (a, used, 0, 6000, 512, on);
        // 3000 samples exceed both the 816 of the Mass fall and the 1056 of the Lift fall, so both
        // stages are at rest before the restart.
        testing::processInBlocks (a, used, 6000, 3000, 512, {});

        TestBuffer restartA (2, 6000), restartB (2, 6000);
        testing::fillNoise (restartA, 0.7f, 2u);
        testing::fillNoise (restartB, 0.7f, 2u);

        AudioEngine b;
        b.prepare (rate, 512, 2);
        TestBuffer nothing (2, 16);
        // Spends b's first block in silence; otherwise b would start at the full amount while a
        // ramps up, and the two could not match.
        testing::processBlock (b, nothing, {});

        testing::processInBlocks (a, restartA, 0, 6000, 512, on);
        testing::processInBlocks (b, restartB, 0, 6000, 512, on);
        EXPECT_EQ (restartA.channel (0), restartB.channel (0)) << on.mass << " " << (int) on.liftStyle;
        EXPECT_EQ (restartA.channel (1), restartB.channel (1)) << on.mass << " " << (int) on.liftStyle;
    }
}

TEST (EngineProcess, ChannelCountsOfBufferAndEngineMayDiffer)
{
    // A mono buffer on a stereo engine: channel 0 only, as a mono engine would do it.
    {
        AudioEngine stereo, mono;
        stereo.prepare (rate, 512, 2);
        mono.prepare (rate, 512, 1);
        TestBuffer a (1, 4096), b (1, 4096);
        testing::fillNoise (a, 0.5f);
        testing::fillNoise (b, 0.5f);
        testing::processBlock (stereo, a, { .mass = 1.0f, .lift = 0.7f, .liftStyle = LiftStyle::air });
        testing::processBlock (mono, b, { .mass = 1.0f, .lift = 0.7f, .liftStyle = LiftStyle::air });
        EXPECT_EQ (a.channel (0), b.channel (0));
    }
    // Extra channels pass untouched; the first two are processed as a stereo buffer would be.
    {
        AudioEngine wide, plain;
        wide.prepare (rate, 512, 2);
        plain.prepare (rate, 512, 2);
        TestBuffer a (4, 4096), b (2, 4096);
        // fillNoise runs its generator through one channel after another, so with equal seed and
        // length the first two channels of a and b hold the same noise.
        testing::fillNoise (a, 0.5f);
        testing::fillNoise (b, 0.5f);
        const auto thirdBefore = a.channel (2);
        testing::processBlock (wide, a, { .mass = 1.0f, .lift = 0.7f, .liftStyle = LiftStyle::surge });
        testing::processBlock (plain, b, { .mass = 1.0f, .lift = 0.7f, .liftStyle = LiftStyle::surge });
        EXPECT_EQ (a.channel (0), b.channel (0));
        EXPECT_EQ (a.channel (1), b.channel (1));
        EXPECT_EQ (a.channel (2), thirdBefore);
    }
    // A stereo buffer on a mono engine leaves channel 1 alone.
    {
        AudioEngine mono;
        mono.prepare (rate, 512, 1);
        TestBuffer a (2, 1024);
        testing::fillNoise (a, 0.5f);
        const auto secondBefore = a.channel (1);
        testing::processBlock (mono, a, { .mass = 1.0f, .lift = 1.0f, .liftStyle = LiftStyle::classic });
        EXPECT_EQ (a.channel (1), secondBefore);
    }
}

TEST (EngineProcess, NothingHappensBeforePrepare)
{
    AudioEngine engine;
    TestBuffer buffer (2, 256);
    testing::fillNoise (buffer, 0.5f);
    const TestBuffer original = buffer;

    // Both amounts are at full, so only the lack of a prepare can explain the untouched samples.
    const auto meters = testing::processBlock (engine, buffer, { .mass = 1.0f, .lift = 1.0f, .liftStyle = LiftStyle::bloom });

    EXPECT_EQ (buffer.channel (0), original.channel (0));
    EXPECT_EQ (buffer.channel (1), original.channel (1));
    EXPECT_EQ (meters.gainReductionDb, 0.0f);
}

TEST (EngineProcess, AnEmptyBlockPublishesNoReduction)
{
    PreparedEngine p;
    p.run (2000, { .mass = 1.0f, .lift = 1.0f, .liftStyle = LiftStyle::classic }, 100);
    TestBuffer empty (2, 0);
    // Meters describe the block just processed, so zero samples report zero even though both
    // stages are still on.
    const auto meters = testing::processBlock (p.engine, empty, { .mass = 1.0f, .lift = 1.0f, .liftStyle = LiftStyle::classic });
    EXPECT_EQ (meters.gainReductionDb, 0.0f);
    EXPECT_EQ (meters.ambienceLevel, 0.0f);
}

TEST (EngineProcess, PublishedLiftValuesAreZeroWhileLiftRests)
{
    PreparedEngine p;
    TestBuffer loud (2, 4096);
    testing::fillNoise (loud, 0.9f);
    const auto meters = testing::processInBlocks (p.engine, loud, 0, 4096, 512, { .mass = 1.0f, .liftStyle = LiftStyle::bloom });
    EXPECT_EQ (meters.liftHighPassHz, 0.0f);
    EXPECT_EQ (meters.ambienceLevel, 0.0f);
    EXPECT_GT (meters.gainReductionDb, 0.0f);
}

TEST (EngineProcess, SurvivesEveryRateBlockSizeAndExtremeSetting)
{
    const EngineSettings extremes[] = {
        { .mass = 1.0f, .lift = 1.0f, .massTone = 1.0f, .massDrive = 18.0f, .liftStyle = LiftStyle::ascend, .massVoicing = 1 },
        { .mass = 1.0f, .lift = 1.0f, .massTone = -1.0f, .massDrive = -18.0f, .liftStyle = LiftStyle::bloom },
        { .mass = nan, .lift = inf, .massTone = nan, .massDrive = -inf, .liftStyle = (LiftStyle) 77 },
        { .mass = 0.5f, .lift = 0.5f, .liftStyle = (LiftStyle) -1000, .massVoicing = 1 },
        { .mass = 1.0f, .lift = 0.0f, .liftStyle = LiftStyle::spiral },
    };

    for (double sampleRate : { 8000.0, 22050.0, 44100.0, 192000.0, 384000.0 })
        for (int blockSize : { 0, 1, 8192 })
        {
            // One engine takes the five settings in turn without a reset, so the jumps between
            // extremes are exercised too.
            AudioEngine engine;
            engine.prepare (sampleRate, blockSize, 2);
            TestBuffer buffer (2, blockSize);
            for (const auto& settings : extremes)
                for (int repeat = 0; repeat < (blockSize == 1 ? 2000 : 3); ++repeat)
                {
                    // Peaks of 40 lie about 32 dB above full scale. The seed changes with each
                    // repeat, so that blocks of one sample do not all carry the same value.
                    testing::fillNoise (buffer, 40.0f, (std::uint32_t) repeat + 7u);
                    const auto meters = testing::processBlock (engine, buffer, settings);
                    for (int ch = 0; ch < 2; ++ch)
                        for (float x : buffer.channel (ch))
                            ASSERT_TRUE (std::isfinite (x)) << sampleRate << " Hz, block " << blockSize;
                    ASSERT_TRUE (std::isfinite (meters.gainReductionDb));
                    ASSERT_TRUE (std::isfinite (meters.liftHighPassHz));
                    ASSERT_TRUE (std::isfinite (meters.ambienceLevel));
                }
        }
}

} // namespace
} // namespace vell
