#include "AudioEngineInspector.h"
#include "EngineTestSupport.h"
#include "LiftFrames.h"

#include <gtest/gtest.h>

namespace vell
{
namespace
{

using testing::BlockView;
using testing::TestBuffer;

constexpr double rate = 48000.0;
constexpr int gateSamples = 240; // 5 ms at 48 kHz
constexpr auto bloom = LiftStyle::bloom;

// A bank driven directly, as the engine drives it when nothing else is in the way.
struct ReferenceBank
{
    ReferenceBank()
    {
        bank.prepare (LiftSetup { rate, 2, FilterRates::forSampleRate (rate), 2160 });
        bank.reset();
        bank.selectStyle (LiftStyle::bloom, true);
    }

    void process (float* frame, float lift)
    {
        highPassHz = test::processFrame (bank, frame, 2, lift).highPassHz;
    }

    LiftBank bank;
    float highPassHz = 0.0f;
};

struct BloomFixture : ::testing::Test
{
    static constexpr int bloomLength = 9600;

    BloomFixture() : input (2, bloomLength + 4000), output (2, bloomLength + 4000)
    {
        testing::fillNoise (input, 0.5f);
        output = input;
        engine.prepare (rate, 512, 2);

        // Bloom fully in at full Lift (a silent stage selects its voice at once).
        testing::processInBlocks (engine, output, 0, bloomLength, 480, { .lift = 1.0f, .liftStyle = bloom });

        for (int i = 0; i < bloomLength; ++i)
        {
            float frame[2] = { input.channel (0)[(size_t) i], input.channel (1)[(size_t) i] };
            reference.process (frame, 1.0f);
        }
    }

    float wetReference (int i, float lift)
    {
        float frame[2] = { input.channel (0)[(size_t) i], input.channel (1)[(size_t) i] };
        reference.process (frame, lift);
        return frame[0];
    }

    AudioEngine engine;
    AudioEngineInspector inspect { engine };
    ReferenceBank reference;
    TestBuffer input, output;
};

TEST_F (BloomFixture, TurningBloomOffFadesToDryWithTheAmountHeld)
{
    ASSERT_EQ (inspect.liftBank().styleGain (LiftStyle::bloom), 1.0f);

    // Half the fade, then check that the amount has not moved.
    testing::processInBlocks (engine, output, bloomLength, gateSamples / 2, gateSamples / 2, { .lift = 0.0f, .liftStyle = bloom });
    EXPECT_EQ (inspect.liftRamp().current, 1.0f);
    EXPECT_TRUE (inspect.liftActive());

    const auto meters = testing::processInBlocks (engine, output, bloomLength + gateSamples / 2, 4000 - gateSamples / 2,
                                                  480, { .lift = 0.0f, .liftStyle = bloom });

    for (int k = 0; k < gateSamples; ++k)
    {
        const int i = bloomLength + k;
        const float dry = input.channel (0)[(size_t) i];
        const float wet = wetReference (i, 1.0f);

        const double gate = 1.0 - (k + 1.0) / gateSamples;
        const double weight = gate * gate * (3.0 - 2.0 * gate);
        ASSERT_NEAR (output.channel (0)[(size_t) i], dry + weight * (wet - dry), 3e-5) << "fade sample " << k;
    }

    // On the sample where the gate closes the stage stops; from there on the output is the input.
    for (int i = bloomLength + gateSamples - 1; i < input.getNumSamples(); ++i)
        ASSERT_EQ (output.channel (1)[(size_t) i], input.channel (1)[(size_t) i]) << i;

    EXPECT_FALSE (inspect.liftActive());
    EXPECT_EQ (inspect.liftRamp().current, 0.0f);
    EXPECT_EQ (inspect.liftGate().current, 1.0f);
    EXPECT_EQ (meters.liftHighPassHz, 0.0f);
}

TEST_F (BloomFixture, LiftJustAboveZeroRampsTheAmountInstead)
{
    testing::processInBlocks (engine, output, bloomLength, 1056, 64, { .lift = 0.001f, .liftStyle = bloom });

    EXPECT_EQ (inspect.liftRamp().current, 0.001f);
    EXPECT_EQ (inspect.liftGate().current, 1.0f);
    EXPECT_TRUE (inspect.liftActive());
}

TEST_F (BloomFixture, EngineFeedsTheBankTheFrameAsItCame)
{
    // With Mass at rest and the gate open, the engine output is the bank's output.
    TestBuffer again (2, 2000);
    ReferenceBank fresh;
    testing::fillNoise (again, 0.3f, 99u);

    AudioEngine other;
    other.prepare (rate, 512, 2);
    auto expected = again;
    const auto meters = testing::processInBlocks (other, again, 0, 2000, 100, { .lift = 1.0f, .liftStyle = bloom });

    for (int i = 0; i < 2000; ++i)
    {
        float frame[2] = { expected.channel (0)[(size_t) i], expected.channel (1)[(size_t) i] };
        fresh.process (frame, 1.0f);
        ASSERT_EQ (again.channel (0)[(size_t) i], frame[0]) << i;
        ASSERT_EQ (again.channel (1)[(size_t) i], frame[1]) << i;
    }
    EXPECT_EQ (meters.liftHighPassHz, fresh.highPassHz);
}

} // namespace
} // namespace vell
