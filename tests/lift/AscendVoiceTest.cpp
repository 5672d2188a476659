#include "LiftTestSupport.h"
#include "LiftVoiceInspector.h"

#include "lift/AscendVoice.h"

#include <gtest/gtest.h>

namespace vell
{
namespace
{

using namespace test;

struct AscendRig
{
    AscendVoice ascend;
    FilterRates rates;

    explicit AscendRig (double sampleRate) : rates (FilterRates::forSampleRate (sampleRate))
    {
        ascend.prepare (sampleRate);
        ascend.clear();
    }
};

TEST (AscendVoice, LineAndGateLengthsMatchTheTableAtCommonRates)
{
    struct Row
    {
        double rate;
        int network[4];
        int diffusers[2];
        int hold, release, attack;
    };
    const Row rows[] = {
        { 44100.0, { 1398, 1848, 2351, 2809 }, { 322, 498 }, 44100, 15435, 794 },
        { 48000.0, { 1522, 2011, 2558, 3058 }, { 350, 542 }, 48000, 16800, 864 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        AscendRig rig (row.rate);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (rig.ascend.network.lines[(size_t) k].length(), row.network[k]);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (rig.ascend.diffusers[(size_t) c].length(), row.diffusers[c]);
        EXPECT_EQ (rig.ascend.holdSamples, row.hold);
        EXPECT_EQ (rig.ascend.releaseSamples, row.release);
        EXPECT_EQ (rig.ascend.attackSamples, row.attack);
    }
}

TEST (AscendVoice, SineTableIsOneCycleWithAnExactGuardPoint)
{
    AscendRig rig (studioRate);
    const auto& table = rig.ascend.sineTable;
    EXPECT_EQ (table[0], 0.0f);
    EXPECT_EQ (table[512], 0.0f);
    EXPECT_FLOAT_EQ (table[128], 1.0f);
    EXPECT_FLOAT_EQ (table[384], -1.0f);

    // Lookups use only the fractional phase and interpolate between entries.
    EXPECT_FLOAT_EQ (sineLookup (table, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ (sineLookup (table, 2.25f), 1.0f);
    EXPECT_FLOAT_EQ (sineLookup (table, -0.75f), 1.0f);
    EXPECT_NEAR (sineLookup (table, 0.1f), std::sin (0.2 * 3.14159265358979), 2e-5);
    EXPECT_EQ (sineLookup (table, 0.0f), 0.0f);
}

TEST (AscendVoice, NoiseStartsFromItsSeedAfterAClear)
{
    // xorshift (13, 17, 5) from 0xA841C91D gives 0xBD26142C, i.e. n = 0x00BD2614 * 2^-23 - 1.
    AscendRig rig (studioRate);
    EXPECT_EQ (rig.ascend.noiseState, 0xA841C91Du);

    const float silence[2] = {};
    processOneFrame (rig.ascend, silence, 2, 1.0f, rig.rates);
    EXPECT_EQ (rig.ascend.noiseState, 0xBD26142Cu);
    // The first noise sample reaches the band state through two one-pole updates from zero.
    const float a = 1.0f;
    const float n = 0.477724552154541f;
    const float low = onePoleCoefficient (320.0f + 1280.0f * a, rig.rates) * n;
    const float band = onePoleCoefficient (2300.0f + 4900.0f * a, rig.rates) * (n - low);
    EXPECT_FLOAT_EQ (rig.ascend.noiseBand, band);

    rig.ascend.clear();
    EXPECT_EQ (rig.ascend.noiseState, 0xA841C91Du);
    EXPECT_EQ (rig.ascend.noiseBand, 0.0f);
}

TEST (AscendVoice, StaticHighLiftGivesAboutOneAndAThirdSecondsOfLayer)
{
    // Lift held at 0.9 from a cleared voice at 48 kHz: the first frame triggers; the gate opens
    // over 864 frames, holds until 48000 frames after the trigger, then closes over 16800.
    AscendRig rig (studioRate);
    auto& ascend = rig.ascend;

    int lastSoundingFrame = -1;
    for (int frame = 0; frame < 70000; ++frame)
    {
        const float rise = AscendVoiceInspector { ascend }.nextRisingLayerSample (0.9f, rig.rates);
        if (rise != 0.0f)
            lastSoundingFrame = frame;

        if (frame == 0)
            EXPECT_EQ (ascend.gate.current, 1.0f / 864.0f);
        if (frame == 862)
            EXPECT_LT (ascend.gate.current, 1.0f);
        if (frame >= 863 && frame < 47999)
            ASSERT_EQ (ascend.gate.current, 1.0f) << "frame " << frame;
        if (frame == 47999)
            EXPECT_FLOAT_EQ (ascend.gate.current, 1.0f - 1.0f / 16800.0f);
        if (frame == 64798)
            EXPECT_EQ (ascend.gate.current, 0.0f);
    }

    EXPECT_EQ (lastSoundingFrame, 64797);
    EXPECT_NEAR ((lastSoundingFrame + 1) / studioRate, 1.35, 0.001);
}

TEST (AscendVoice, GateHoldsOneSecondAfterTheLastPushThenReleasesAndReopensOnANewPush)
{
    // Lift rises from 0.8 to 0.9 over 100 ms and is then held.
    AscendRig rig (studioRate);
    auto& ascend = rig.ascend;
    const int rampFrames = 4800;

    int lastTrigger = -1;
    int releaseStart = -1;
    int closed = -1;
    for (int frame = 0; frame < 80000 && closed < 0; ++frame)
    {
        const float x = frame < rampFrames ? 0.8f + 0.1f * (float) frame / (float) rampFrames : 0.9f;
        const float levelBefore = ascend.triggerLevel;
        AscendVoiceInspector { ascend }.nextRisingLayerSample (x, rig.rates);

        if (ascend.triggerLevel > levelBefore)
            lastTrigger = frame;
        if (releaseStart < 0 && ascend.gate.target == 0.0f)
            releaseStart = frame;
        if (releaseStart >= 0 && ascend.gate.current == 0.0f)
            closed = frame;
        if (frame >= 863 && releaseStart < 0)
            ASSERT_EQ (ascend.gate.current, 1.0f) << "frame " << frame;
    }

    // Every 0.005 step of the ramp re-triggers (one every 240 frames), so the last one comes
    // at the end of the ramp (or on the first held frame).
    EXPECT_GT (lastTrigger, rampFrames - 240);
    EXPECT_LE (lastTrigger, rampFrames);
    EXPECT_EQ (releaseStart, lastTrigger + 48000 - 1);
    EXPECT_EQ (closed, releaseStart + 16800 - 1);

    // A push during the release re-opens from where the gate stands, over the attack length.
    AscendRig again (studioRate);
    auto& gate = again.ascend.gate;
    do
        AscendVoiceInspector { again.ascend }.nextRisingLayerSample (0.9f, again.rates);
    while (gate.target != 0.0f);
    for (int n = 0; n < 8000; ++n)
        AscendVoiceInspector { again.ascend }.nextRisingLayerSample (0.9f, again.rates);
    const float standing = gate.current;
    ASSERT_GT (standing, 0.0f);
    ASSERT_LT (standing, 1.0f);

    AscendVoiceInspector { again.ascend }.nextRisingLayerSample (0.91f, again.rates);
    EXPECT_EQ (gate.target, 1.0f);
    EXPECT_FLOAT_EQ (gate.step, (1.0f - standing) / 864.0f);
    for (int n = 1; n < 864; ++n)
        AscendVoiceInspector { again.ascend }.nextRisingLayerSample (0.91f, again.rates);
    EXPECT_EQ (gate.current, 1.0f);
}

TEST (AscendVoice, AtOrBelowThresholdTheLayerStopsAtOnceAndFreezes)
{
    AscendRig rig (studioRate);
    auto& ascend = rig.ascend;
    for (int n = 0; n < 2000; ++n)
        AscendVoiceInspector { ascend }.nextRisingLayerSample (0.95f, rig.rates);
    ASSERT_EQ (ascend.gate.current, 1.0f);

    const float phase = ascend.oscillatorPhase;
    const auto noise = ascend.noiseState;
    for (const float x : { 0.72f, 0.5f, 0.1f })
    {
        EXPECT_EQ (AscendVoiceInspector { ascend }.nextRisingLayerSample (x, rig.rates), 0.0f);
        EXPECT_EQ (ascend.gate.current, 0.0f); // no fade
        EXPECT_EQ (ascend.triggerLevel, 0.0f);
        EXPECT_EQ (ascend.oscillatorPhase, phase);
        EXPECT_EQ (ascend.noiseState, noise);
    }

    // Coming back above the threshold triggers afresh from a closed gate.
    EXPECT_NE (AscendVoiceInspector { ascend }.nextRisingLayerSample (0.8f, rig.rates), 0.0f);
    EXPECT_EQ (ascend.gate.current, 1.0f / 864.0f);
    EXPECT_EQ (ascend.triggerLevel, 0.8f);
}

TEST (AscendVoice, BelowTheLayerTheVoiceIsTheSweepBeforeTheNetworkAnswers)
{
    // At Lift 0.7 there is no layer; until the shortest network line has filled the output is
    // lerp (input, h2, blend) * (1 - 0.18 x^2) and nothing else.
    AscendRig rig (studioRate);
    const float x = 0.7f;
    const double blend = (2.0 - x) * x;
    const double direct = 1.0 - 0.18 * x * x;
    const float cornerHz = 32.0f + 465.0f * x * x + 1500.0f * x * x * x * x * x;
    ReferenceSteepHighPass left (onePoleCoefficient (cornerHz, rig.rates));
    ReferenceSteepHighPass right (onePoleCoefficient (cornerHz, rig.rates));

    TestNoise noise;
    for (int n = 0; n < rig.ascend.network.lines[0].length(); ++n)
    {
        const float input[2] = { 0.5f * noise.next(), 0.5f * noise.next() };
        const auto out = processOneFrame (rig.ascend, input, 2, x, rig.rates);
        ASSERT_NEAR (out.sample[0], (input[0] + blend * (left.process (input[0]) - input[0])) * direct, 2e-6);
        ASSERT_NEAR (out.sample[1], (input[1] + blend * (right.process (input[1]) - input[1])) * direct, 2e-6);
        ASSERT_EQ (out.ambiencePeak, 0.0f);
        ASSERT_FLOAT_EQ (out.highPassHz, cornerHz);
    }
}

TEST (AscendVoice, MonoRunsOneChannelAndTheNetworkStillAnswers)
{
    // In mono only the first diffuser runs and the network hears (m, m, -m, -m); channel 1
    // must stay exactly silent and nothing may read past the prepared state.
    AscendRig rig (studioRate);
    TestNoise noise;
    for (int n = 0; n < 20000; ++n)
    {
        const float input[2] = { noise.next(), 0.0f };
        const auto out = processOneFrame (rig.ascend, input, 1, 0.9f, rig.rates);
        ASSERT_EQ (out.sample[1], 0.0f);
        ASSERT_TRUE (std::isfinite (out.sample[0]));
    }
    EXPECT_NE (rig.ascend.network.damping[0], 0.0f);
}

TEST (AscendVoice, FullLiftCornerIs1997HzWhereTheRateAllows)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        AscendRig rig (rate);
        const float silence[2] = {};
        EXPECT_EQ (processOneFrame (rig.ascend, silence, 2, 1.0f, rig.rates).highPassHz, 1997.0f);
    }
    AscendRig low (8000.0);
    const float silence[2] = {};
    EXPECT_EQ (processOneFrame (low.ascend, silence, 2, 1.0f, low.rates).highPassHz, 1600.0f);
}

} // namespace
} // namespace vell
