#include "LiftTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace vell
{
namespace
{

using namespace test;

// A bank prepared at 48 kHz stereo, fed repeatable noise at a fixed Lift.
struct BankRig
{
    LiftBank bank;
    int fade = 0;
    TestNoise noise;
    float highPassHz = 0.0f;
    float ambience = 0.0f; // the loudest since last set, as the engine's meter folds it

    BankRig()
    {
        const auto setup = makeLiftSetup (studioRate, 2);
        fade = setup.styleFadeSamples;
        bank.prepare (setup);
        bank.reset();
    }

    float input[2] = {};

    // Draws the next input frame and runs the bank on a copy of it.
    LiftVoiceOutput step (float lift)
    {
        input[0] = 0.5f * noise.next();
        input[1] = 0.5f * noise.next();
        float frame[2] = { input[0], input[1] };
        LiftMeters meters { highPassHz, ambience };
        foldMeters (meters, processFrame (bank, frame, 2, lift));
        highPassHz = meters.highPassHz;
        ambience = meters.ambienceLevel;
        LiftVoiceOutput out;
        out.sample[0] = frame[0];
        out.sample[1] = frame[1];
        out.highPassHz = highPassHz;
        return out;
    }

    float gainSum() const
    {
        float sum = 0.0f;
        for (int s = 0; s < numLiftStyles; ++s)
            sum += bank.styleGain ((LiftStyle) s);
        return sum;
    }
};

constexpr float lift = 0.8f;
constexpr float rampRounding = 5e-5f; // a few thousand float additions of 1/N

TEST (LiftBank, AfterResetTheBankIsTheClassicVoiceWithoutGainApplied)
{
    BankRig rig;
    EXPECT_EQ ((int) rig.bank.selectedStyle(), 0);
    EXPECT_EQ (rig.bank.styleGain ((LiftStyle) 0), 1.0f);
    for (int s = 1; s < numLiftStyles; ++s)
        EXPECT_EQ (rig.bank.styleGain ((LiftStyle) s), 0.0f);
    EXPECT_EQ (rig.fade, 2160);

    ProfileVoiceRig classic (LiftStyle::classic, studioRate, 2);
    for (int n = 0; n < 20000; ++n)
    {
        const auto out = rig.step (lift);
        const auto expected = classic.process (rig.input, 2, lift);
        ASSERT_EQ (out.sample[0], expected.sample[0]) << n;
        ASSERT_EQ (out.sample[1], expected.sample[1]) << n;
        ASSERT_EQ (out.highPassHz, expected.highPassHz);
    }
}

TEST (LiftBank, CrossFadeIsLinearEqualGainAndClearsTheVoiceThatFadedOut)
{
    // Classic -> Spiral -> Classic. The bank must equal the two voices run on their own and
    // mixed with the style gains; the Classic voice that comes back must start from silence.
    BankRig rig;
    ProfileVoiceRig classic (LiftStyle::classic, studioRate, 2);
    ProfileVoiceRig spiral (LiftStyle::spiral, studioRate, 2);
    const int n = rig.fade;

    for (int k = 0; k < 3000; ++k)
    {
        rig.step (lift);
        classic.process (rig.input, 2, lift);
    }

    rig.bank.selectStyle (LiftStyle::spiral, false);
    EXPECT_EQ (rig.bank.selectedStyle(), LiftStyle::spiral);
    float loudestAmbience = 0.0f;
    rig.ambience = 0.0f;

    for (int k = 1; k <= n + 10; ++k)
    {
        const auto out = rig.step (lift);
        const float gClassic = rig.bank.styleGain (LiftStyle::classic);
        const float gSpiral = rig.bank.styleGain (LiftStyle::spiral);

        if (k < n)
        {
            // Gains are accumulated steps, so they drift from k / N by float rounding only.
            ASSERT_NEAR (gSpiral, (float) k / (float) n, rampRounding) << k;
            ASSERT_NEAR (gClassic, 1.0f - (float) k / (float) n, rampRounding) << k;
            ASSERT_NEAR (rig.gainSum(), 1.0f, rampRounding);

            const auto a = classic.process (rig.input, 2, lift);
            const auto b = spiral.process (rig.input, 2, lift);
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (out.sample[c], gClassic * a.sample[c] + gSpiral * b.sample[c]) << k;
            ASSERT_EQ (out.highPassHz, gClassic * a.highPassHz + gSpiral * b.highPassHz);
            loudestAmbience = std::max (loudestAmbience, gClassic * a.ambiencePeak + gSpiral * b.ambiencePeak);
        }
        else
        {
            // From frame N on Classic is silent and Spiral plays alone at exactly 1.
            ASSERT_EQ (gClassic, 0.0f);
            ASSERT_EQ (gSpiral, 1.0f);
            const auto b = spiral.process (rig.input, 2, lift);
            ASSERT_EQ (out.sample[0], b.sample[0]) << k;
            ASSERT_EQ (out.sample[1], b.sample[1]) << k;
            loudestAmbience = std::max (loudestAmbience, b.ambiencePeak);
        }
    }
    EXPECT_EQ (rig.ambience, loudestAmbience);

    // Fade back: the returning Classic voice was cleared on frame N, so it matches a fresh voice.
    classic.clear();
    rig.bank.selectStyle (LiftStyle::classic, false);
    for (int k = 1; k < 200; ++k)
    {
        const auto out = rig.step (lift);
        const auto a = classic.process (rig.input, 2, lift);
        const auto b = spiral.process (rig.input, 2, lift);
        const float gClassic = rig.bank.styleGain (LiftStyle::classic);
        const float gSpiral = rig.bank.styleGain (LiftStyle::spiral);
        ASSERT_EQ (out.sample[0], gSpiral * b.sample[0] + gClassic * a.sample[0]) << k;
    }
}

TEST (LiftBank, ASwitchHalfwayThroughAFadeRestartsEveryRampWithTheFullLength)
{
    BankRig rig;
    const int n = rig.fade;

    rig.bank.selectStyle (LiftStyle::spiral, false);
    for (int k = 0; k < n / 2; ++k)
        rig.step (lift);
    const float classicHalf = rig.bank.styleGain (LiftStyle::classic);
    const float spiralHalf = rig.bank.styleGain (LiftStyle::spiral);
    EXPECT_NEAR (classicHalf, 0.5f, rampRounding);
    EXPECT_NEAR (spiralHalf, 0.5f, rampRounding);

    rig.bank.selectStyle (LiftStyle::surge, false);
    for (int k = 1; k <= n; ++k)
    {
        rig.step (lift);
        const float left = 1.0f - (float) k / (float) n;
        if (k < n)
        {
            ASSERT_NEAR (rig.bank.styleGain (LiftStyle::classic), classicHalf * left, rampRounding) << k;
            ASSERT_NEAR (rig.bank.styleGain (LiftStyle::spiral), spiralHalf * left, rampRounding) << k;
            ASSERT_NEAR (rig.bank.styleGain (LiftStyle::surge), (float) k / (float) n, rampRounding) << k;
            ASSERT_NEAR (rig.gainSum(), 1.0f, rampRounding) << k;
        }
    }

    // All three ramps land on the same frame, exactly.
    EXPECT_EQ (rig.bank.styleGain (LiftStyle::classic), 0.0f);
    EXPECT_EQ (rig.bank.styleGain (LiftStyle::spiral), 0.0f);
    EXPECT_EQ (rig.bank.styleGain (LiftStyle::surge), 1.0f);
}

TEST (LiftBank, ReselectingTheSameStyleOnlyActsWhenImmediate)
{
    BankRig rig;
    rig.bank.selectStyle (LiftStyle::air, false);
    for (int k = 0; k < 100; ++k)
        rig.step (lift);
    const float midFade = rig.bank.styleGain (LiftStyle::air);

    // Not immediate: nothing changes, the fade goes on.
    rig.bank.selectStyle (LiftStyle::air, false);
    rig.step (lift);
    EXPECT_NEAR (rig.bank.styleGain (LiftStyle::air), midFade + 1.0f / (float) rig.fade, 1e-6f);

    // Immediate: the fade is cancelled, Air plays alone from the next frame.
    rig.bank.selectStyle (LiftStyle::air, true);
    EXPECT_EQ (rig.bank.styleGain (LiftStyle::air), 1.0f);
    EXPECT_EQ (rig.bank.styleGain (LiftStyle::classic), 0.0f);
    EXPECT_EQ (rig.gainSum(), 1.0f);

    // An immediate switch snaps every gain to the new style.
    rig.bank.selectStyle ((LiftStyle) 5, true);
    EXPECT_EQ ((int) rig.bank.selectedStyle(), 5);
    for (int s = 0; s < numLiftStyles; ++s)
        EXPECT_EQ (rig.bank.styleGain ((LiftStyle) s), s == 5 ? 1.0f : 0.0f);
}

TEST (LiftBank, PublishesTheLastCornerAndRaisesAmbienceOnlyUpwards)
{
    BankRig rig;
    rig.ambience = 0.25f;
    for (int k = 0; k < 100; ++k)
        rig.step (0.01f); // far too quiet to reach 0.25
    EXPECT_EQ (rig.ambience, 0.25f);

    rig.step (1.0f);
    EXPECT_EQ (rig.highPassHz, 1492.0f);
    rig.step (0.5f);
    EXPECT_FLOAT_EQ (rig.highPassHz, 32.0f + 1460.0f * 0.125f);
}

TEST (LiftBank, ClearStateSilencesEveryVoiceButKeepsGainsAndStyle)
{
    BankRig rig;
    rig.bank.selectStyle ((LiftStyle) 3, false);
    for (int k = 0; k < 1000; ++k)
        rig.step (lift);
    const float surgeGain = rig.bank.styleGain ((LiftStyle) 3);

    rig.bank.clearState();
    EXPECT_EQ ((int) rig.bank.selectedStyle(), 3);
    EXPECT_EQ (rig.bank.styleGain ((LiftStyle) 3), surgeGain);

    // Zero input into cleared voices gives exact zeros, through the cross-fade as well.
    for (int k = 0; k < 3000; ++k)
    {
        float frame[2] = {};
        const auto meters = processFrame (rig.bank, frame, 2, lift);
        ASSERT_EQ (frame[0], 0.0f);
        ASSERT_EQ (frame[1], 0.0f);
        ASSERT_EQ (meters.ambienceLevel, 0.0f);
    }
}

TEST (LiftBank, CornerAtFullLiftPerVoiceIsHeldAtOneFifthOfTheRate)
{
    const float nominal[numLiftStyles] = { 1492.0f, 760.0f, 1002.0f, 2600.0f, 1997.0f, 3682.0f };

    for (const double rate : { 48000.0, 22050.0, 16000.0, 8000.0 })
    {
        const float limit = (float) (0.2 * rate);
        for (int style = 0; style < numLiftStyles; ++style)
        {
            SingleVoiceBank voice (style, rate, 2);
            float frame[2] = { 0.1f, -0.1f };
            voice.process (frame, 1.0f);
            EXPECT_EQ (voice.highPassHz, std::min (nominal[style], limit)) << voiceName (style) << " at " << rate;
        }
    }
}

TEST (LiftBank, IsSafeBeforePrepareAndWithMoreChannelsThanPrepared)
{
    LiftBank unprepared;
    float frame[2] = { 0.5f, -0.25f };
    processFrame (unprepared, frame, 1, 1.0f);
    EXPECT_EQ (frame[0], 0.5f);
    EXPECT_EQ (frame[1], -0.25f);

    // Prepared for mono, asked for stereo: only channel 0 runs.
    for (int style = 0; style < numLiftStyles; ++style)
    {
        SingleVoiceBank voice (style, studioRate, 1);
        for (int n = 0; n < 1000; ++n)
        {
            float stereo[2] = { 0.5f, 0.5f };
            processFrame (voice.bank, stereo, 2, 1.0f);
            ASSERT_EQ (stereo[1], 0.0f);
        }
    }
}

// The engine hands the bank runs of frames. A run must play exactly what the same frames give one
// at a time, whatever a fade does inside it: starts, ends, is interrupted, or a voice fades out
// and is cleared there; longer stretches go through in runs as the engine cuts them, or whole,
// for the bank to cut.
TEST (LiftBank, ARunOfFramesPlaysWhatTheSameFramesPlayOneAtATime)
{
    struct Segment
    {
        int style;
        int frames;
    };
    // The fade is 2160 frames at 48 kHz.
    const Segment segments[] = { { 0, 300 }, { 2, 1000 }, { 5, 700 }, { 1, 2500 }, { 3, 90 }, { 3, 2300 }, { 4, 129 } };

    for (int channels : { 2, 1 })
    {
        LiftBank whole, single, uncut;
        for (auto* bank : { &whole, &single, &uncut })
        {
            bank->prepare (makeLiftSetup (studioRate, channels));
            bank->reset();
        }

        TestNoise noise;
        LiftMeters wholeMeters, singleMeters, uncutMeters;
        int frameCount = 0;

        for (const auto& segment : segments)
        {
            for (auto* bank : { &whole, &single, &uncut })
                bank->selectStyle ((LiftStyle) segment.style, false);

            std::vector<float> left ((size_t) segment.frames), right ((size_t) segment.frames), amounts ((size_t) segment.frames);
            for (int k = 0; k < segment.frames; ++k, ++frameCount)
            {
                left[(size_t) k] = 0.5f * noise.next();
                right[(size_t) k] = 0.5f * noise.next();
                amounts[(size_t) k] = 0.2f + 0.8f * (float) (frameCount % 397) / 397.0f;
            }

            wholeMeters.ambienceLevel = singleMeters.ambienceLevel = uncutMeters.ambienceLevel = 0.0f;
            float* const samples[2] = { left.data(), right.data() };
            const auto input = std::pair (left, right);
            auto uncutOutput = input;
            float* const uncutSamples[2] = { uncutOutput.first.data(), uncutOutput.second.data() };
            foldMeters (wholeMeters, processInRuns (whole, samples, channels, amounts.data(), segment.frames));
            foldMeters (uncutMeters, uncut.process (uncutSamples, channels, amounts.data(), segment.frames));

            for (int k = 0; k < segment.frames; ++k)
            {
                float frame[2] = { input.first[(size_t) k], input.second[(size_t) k] };
                foldMeters (singleMeters, processFrame (single, frame, channels, amounts[(size_t) k]));

                ASSERT_EQ (std::bit_cast<std::uint32_t> (frame[0]), std::bit_cast<std::uint32_t> (left[(size_t) k]))
                    << channels << " channels, style " << segment.style << ", frame " << k;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (frame[1]), std::bit_cast<std::uint32_t> (right[(size_t) k]))
                    << channels << " channels, style " << segment.style << ", frame " << k;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (frame[0]), std::bit_cast<std::uint32_t> (uncutOutput.first[(size_t) k]))
                    << channels << " channels, style " << segment.style << ", frame " << k << " of one call";
                ASSERT_EQ (std::bit_cast<std::uint32_t> (frame[1]), std::bit_cast<std::uint32_t> (uncutOutput.second[(size_t) k]))
                    << channels << " channels, style " << segment.style << ", frame " << k << " of one call";
            }

            EXPECT_EQ (std::bit_cast<std::uint32_t> (wholeMeters.highPassHz), std::bit_cast<std::uint32_t> (singleMeters.highPassHz));
            EXPECT_EQ (std::bit_cast<std::uint32_t> (wholeMeters.ambienceLevel), std::bit_cast<std::uint32_t> (singleMeters.ambienceLevel));
            EXPECT_EQ (std::bit_cast<std::uint32_t> (uncutMeters.highPassHz), std::bit_cast<std::uint32_t> (singleMeters.highPassHz));
            EXPECT_EQ (std::bit_cast<std::uint32_t> (uncutMeters.ambienceLevel), std::bit_cast<std::uint32_t> (singleMeters.ambienceLevel));
            for (int style = 0; style < numLiftStyles; ++style)
            {
                EXPECT_EQ (whole.styleGain ((LiftStyle) style), single.styleGain ((LiftStyle) style));
                EXPECT_EQ (uncut.styleGain ((LiftStyle) style), single.styleGain ((LiftStyle) style));
            }
        }
    }
}

} // namespace
} // namespace vell
