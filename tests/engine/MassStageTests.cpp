#include "AudioEngineInspector.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <complex>

namespace vell
{
namespace
{

using testing::TestBuffer;

constexpr double rate = 48000.0;

// Small-signal gain of the whole engine for a sine at hz, measured over the second half of one
// second so that every filter and the envelope have settled.
double gainAt (const EngineSettings& settings, double hz, double sampleRate = rate, float amplitude = 0.001f)
{
    const int length = (int) sampleRate;
    AudioEngine engine;
    engine.prepare (sampleRate, 512, 2);

    TestBuffer buffer (2, length);
    testing::fillSine (buffer, hz, sampleRate, amplitude);
    testing::processInBlocks (engine, buffer, 0, length, 512, settings);

    return testing::amplitudeAt (buffer.channel (0), hz, sampleRate, length / 2, length) / amplitude;
}

// A steady tone at the Nyquist frequency: the detector's low-pass follows it with a fixed share
// c / (2 - c), so the envelope settles on one known level.
void fillNyquist (TestBuffer& buffer, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.channel (ch)[(size_t) i] = (i % 2 == 0) ? amplitude : -amplitude;
}

float settledGainReduction (const EngineSettings& settings, float amplitude, std::vector<float>* everyBlock = nullptr)
{
    AudioEngine engine;
    engine.prepare (rate, 512, 2);
    TestBuffer buffer (2, 48000);
    fillNyquist (buffer, amplitude);

    float gainReductionDb = 0.0f;
    for (int start = 0; start < buffer.getNumSamples(); start += 480)
    {
        testing::BlockView block (buffer, start, 480);
        gainReductionDb = testing::processBlock (engine, block, settings).gainReductionDb;
        if (everyBlock != nullptr)
            everyBlock->push_back (gainReductionDb);
    }
    return gainReductionDb;
}

TEST (MassStage, QuietLowMaterialIsRaisedByAboutTwoPointThree)
{
    // 1 + 1.302 m^2 at full Mass: wet makeup 1 + 1.55 m mixed 84 % wet.
    EXPECT_NEAR (gainAt ({ .mass = 1.0f }, 40.0), 2.302, 0.006);
    EXPECT_NEAR (gainAt ({ .mass = 0.5f }, 40.0), 1.0 + 1.302 * 0.25, 0.004);
}

// Drive sets how hard the signal hits the compressor and the saturator, and the dry part of the
// mix is not driven (README, Playing it). Quiet material meets neither: it lies far below the
// knee and in the saturator's straight part, so Drive turned down from 0 dB leaves it where Mass
// puts it, "up to about +7 dB at full Mass". (Turned up, Drive also brings make-up of its own.)
TEST (MassStage, TurningDriveDownLeavesQuietMaterialWhereMassPutsIt)
{
    const auto decibels = [] (double gain) { return 20.0 * std::log10 (gain); };
    constexpr double hz = 100.0;

    for (const float mass : { 1.0f, 0.6f })
    {
        const double atZero = decibels (gainAt ({ .mass = mass }, hz));
        if (mass == 1.0f)
            EXPECT_NEAR (atZero, 7.0, 0.5);

        for (const float driveDb : { -18.0f, -12.0f, -6.0f, -1.0f })
            EXPECT_NEAR (decibels (gainAt ({ .mass = mass, .massDrive = driveDb }, hz)), atZero, 0.02)
                << "Mass " << mass << ", Drive " << driveDb << " dB";
    }
}

TEST (MassStage, StaticCurvePoints)
{
    const float detectorCoeff = 0.015585f; // 120 Hz at 48 kHz
    const double lowShare = detectorCoeff / (2.0 - detectorCoeff);

    // Well above the knee at full Mass: threshold 0.14, extra reduction exactly the overshoot.
    {
        const double envelope = 0.5 * (1.0 - 0.58 * lowShare);
        const double gain = 1.0 - 0.79 * (envelope - 0.14) / envelope;
        EXPECT_NEAR (settledGainReduction ({ .mass = 1.0f }, 0.5f), -20.0 * std::log10 (gain), 0.002);
    }

    // Half Mass, inside the knee: threshold 0.355, envelope about 0.33.
    {
        const double envelope = 0.33 * (1.0 - 0.58 * lowShare);
        const double over = envelope - (0.57 - 0.43 * 0.5);
        const double inKnee = over + 0.06;
        ASSERT_GT (inKnee, 0.0);
        ASSERT_LT (inKnee, 0.12);
        const double gain = 1.0 - 0.79 * 0.5 * (inKnee * inKnee / 0.24) / envelope;
        EXPECT_NEAR (settledGainReduction ({ .mass = 0.5f }, 0.33f), -20.0 * std::log10 (gain), 0.002);
    }

    // Below the knee nothing is reduced at all.
    EXPECT_EQ (settledGainReduction ({ .mass = 1.0f }, 0.07f), 0.0f);
}

TEST (MassStage, GainReductionStaysAboveTheBound)
{
    const float bound = -20.0f * std::log10 (0.21f); // 13.56 dB

    // Loud and driven hard: deep reduction, but the gain never falls below 0.21.
    for (float amplitude : { 1.0f, 100.0f })
    {
        std::vector<float> perBlock;
        const float settled = settledGainReduction ({ .mass = 1.0f, .massDrive = 18.0f }, amplitude, &perBlock);
        EXPECT_GT (settled, 12.0f) << amplitude;
        for (float db : perBlock)
            ASSERT_LT (db, bound) << amplitude;
    }
}

TEST (MassStage, HugeInputIsClampedOnTheWetPath)
{
    for (float mass : { 1.0f, 0.5f })
    {
        AudioEngine engine;
        engine.prepare (rate, 512, 2);
        TestBuffer buffer (2, 24000);
        fillNyquist (buffer, 100.0f);
        testing::processInBlocks (engine, buffer, 0, 24000, 256, { .mass = mass });

        // The wet share stays inside the ceiling, the dry share is the input as it came.
        const float bound = (1.0f - 0.84f * mass) * 100.0f + 0.84f * mass;
        for (int i = 1024; i < 24000; ++i)
            ASSERT_LT (std::abs (buffer.channel (0)[(size_t) i]), bound) << mass << " at " << i;
    }
}

TEST (MassStage, FocusBoostsItsBandOnly)
{
    const double plain = gainAt ({ .mass = 1.0f }, 125.0);

    // Centre boost of the wet path: 1 + 0.78 + 0.46 |t| with full Focus.
    const auto expectedRatio = [plain] (double bandBoost)
    {
        const double wet = (plain - 0.16) / 0.84;
        return (0.16 + 0.84 * wet * bandBoost) / plain;
    };

    EXPECT_NEAR (gainAt ({ .mass = 1.0f, .massTone = -1.0f, .massVoicing = 1 }, 125.0) / plain, expectedRatio (2.24), 0.03);
    EXPECT_NEAR (gainAt ({ .mass = 1.0f, .massTone = -1.0f, .massVoicing = 1 }, 3200.0) / gainAt ({ .mass = 1.0f }, 3200.0),
                 1.0, 0.03);

    const double plainHigh = gainAt ({ .mass = 1.0f }, 3200.0);
    const double focusHigh = gainAt ({ .mass = 1.0f, .massTone = 1.0f, .massVoicing = 1 }, 3200.0);
    EXPECT_NEAR (focusHigh / plainHigh, (0.16 + (plainHigh - 0.16) * 2.24) / plainHigh, 0.03);
    EXPECT_NEAR (gainAt ({ .mass = 1.0f, .massTone = 1.0f, .massVoicing = 1 }, 125.0) / plain, 1.0, 0.03);

    // Tone 0 centres the band on 632.5 Hz with a smaller boost.
    const double plainMid = gainAt ({ .mass = 1.0f }, 632.5);
    const double focusMid = gainAt ({ .mass = 1.0f, .massVoicing = 1 }, 632.5);
    EXPECT_NEAR (focusMid / plainMid, (0.16 + (plainMid - 0.16) * 1.78) / plainMid, 0.03);
}

TEST (MassStage, FocusBandStopsAtTheFilterLimit)
{
    // At 8 kHz the top of the Focus range is pulled down to 1600 Hz.
    constexpr double lowRate = 8000.0;
    const double plain = gainAt ({ .mass = 1.0f }, 1600.0, lowRate);
    const double focus = gainAt ({ .mass = 1.0f, .massTone = 1.0f, .massVoicing = 1 }, 1600.0, lowRate);
    const double focusOff = gainAt ({ .mass = 1.0f, .massTone = 1.0f, .massVoicing = 1 }, 1100.0, lowRate)
                            / gainAt ({ .mass = 1.0f }, 1100.0, lowRate);

    EXPECT_NEAR (focus / plain, (0.16 + (plain - 0.16) * 2.24) / plain, 0.03);
    EXPECT_LT (focusOff, focus / plain);
}

TEST (MassStage, TiltShelvesAroundSixHundredEightyHertz)
{
    // On the wet path only: S + 0.4 t (S - 2 LP680(S)), 1 - 0.4 t at DC and 1 + 0.4 t at the top.
    const auto shelfGain = [] (double hz, double tone)
    {
        const double c = 0.085165; // 680 Hz at 48 kHz
        const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * hz / rate);
        const auto lowpass = c / (1.0 - (1.0 - c) * z1);
        return std::abs (1.0 + 0.4 * tone * (1.0 - 2.0 * lowpass));
    };
    const auto expectedRatio = [] (double plain, double shelf) { return (0.16 + (plain - 0.16) * shelf) / plain; };

    for (double hz : { 25.0, 16000.0 })
    {
        const double plain = gainAt ({ .mass = 1.0f }, hz);
        for (float tone : { 1.0f, -1.0f })
            EXPECT_NEAR (gainAt ({ .mass = 1.0f, .massTone = tone }, hz) / plain, expectedRatio (plain, shelfGain (hz, tone)), 0.005)
                << tone << " at " << hz << " Hz";
    }
}

TEST (MassStage, BlockRunMatchesFrameByFrame)
{
    // While only Mass can sound the engine runs whole blocks through a pipelined loop; it must
    // give exactly what the stage gives one frame at a time.
    const EngineSettings settings[] = {
        { .mass = 1.0f, .massTone = 0.3f, .massDrive = 12.0f, .massVoicing = 1 },
        { .mass = 0.6f, .massTone = -0.8f, .massDrive = -4.0f },
    };

    for (const auto& s : settings)
        for (int channels : { 1, 2 })
        {
            TestBuffer block (channels, 4800);
            testing::fillNoise (block, 0.9f, 5u);
            const TestBuffer original = block;

            AudioEngine whole, single;
            whole.prepare (rate, 512, 2);
            single.prepare (rate, 512, 2);

            testing::processBlock (whole, block, s);

            TestBuffer nothing (channels, 0);
            testing::processBlock (single, nothing, s); // takes the settings without a ramp
            AudioEngineInspector inspect { single };
            const float d = std::pow (10.0f, s.massDrive * 0.05f);

            for (int i = 0; i < 4800; ++i)
            {
                float frame[2] = { original.channel (0)[(size_t) i], channels > 1 ? original.channel (1)[(size_t) i] : 0.0f };
                inspect.processMass (frame, channels, s.mass, s.massTone, d, s.massVoicing == 1 ? 1.0f : 0.0f);
                ASSERT_TRUE (testing::sameBits (block.channel (0)[(size_t) i], frame[0])) << i;
                if (channels > 1)
                    ASSERT_TRUE (testing::sameBits (block.channel (1)[(size_t) i], frame[1])) << i;
            }
        }
}

TEST (MassStage, SilenceStaysSilent)
{
    AudioEngine engine;
    engine.prepare (rate, 512, 2);
    AudioEngineInspector inspect { engine };

    for (int i = 0; i < 100; ++i)
    {
        float frame[2] = { 0.0f, 0.0f };
        EXPECT_EQ (inspect.processMass (frame, 2, 1.0f, 0.3f, 2.0f, 0.5f), 1.0f);
        EXPECT_EQ (frame[0], 0.0f);
        EXPECT_EQ (frame[1], 0.0f);
    }
}

TEST (MassStage, ChannelsShareOneCompressorGain)
{
    // A quiet 3 kHz tone on channel 1, with channel 0 silent or loud: a loud channel 0 turns the
    // quiet one down as well.
    const auto quietChannelGain = [] (float loudAmplitude)
    {
        AudioEngine engine;
        engine.prepare (rate, 512, 2);
        TestBuffer buffer (2, 24000);
        for (int i = 0; i < 24000; ++i)
        {
            buffer.channel (0)[(size_t) i] = (i % 2 == 0) ? loudAmplitude : -loudAmplitude;
            buffer.channel (1)[(size_t) i] = 0.001f * (float) std::sin (2.0 * std::numbers::pi * 3000.0 * i / rate);
        }
        testing::processInBlocks (engine, buffer, 0, 24000, 512, { .mass = 1.0f });
        return testing::amplitudeAt (buffer.channel (1), 3000.0, rate, 12000, 24000) / 0.001;
    };

    EXPECT_LT (quietChannelGain (0.8f) / quietChannelGain (0.0f), 0.75);
}

} // namespace
} // namespace vell
