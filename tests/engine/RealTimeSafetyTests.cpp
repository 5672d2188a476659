/*
 * Runs a prepared engine over noise and checks what its process calls leave behind: no allocations
 * counted, and a floating-point mode that still keeps denormals.
 */
#include "AllocationCounter.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace vell
{
namespace
{

using testing::TestBuffer;

TEST (EngineRealTime, ProcessNeverAllocatesAfterPrepare)
{
    AudioEngine engine;
    engine.prepare (48000.0, 512, 2);

    TestBuffer buffer (2, 512);
    testing::fillNoise (buffer, 0.8f);
    TestBuffer mono (1, 512);
    testing::fillNoise (mono, 0.8f);

    // Every voice, every cross-fade, the Bloom fade-out, stage stops and restarts, resets.
    const EngineSettings journey[] = {
        { .mass = 1.0f, .lift = 1.0f, .liftStyle = LiftStyle::classic }, { .mass = 1.0f, .lift = 1.0f, .liftStyle = LiftStyle::air },
        { .mass = 0.5f, .lift = 0.8f, .liftStyle = LiftStyle::spiral, .massVoicing = 1 }, { .mass = 0.2f, .lift = 0.6f, .massTone = 1.0f, .liftStyle = LiftStyle::surge },
        { .mass = 1.0f, .lift = 1.0f, .massDrive = 18.0f, .liftStyle = LiftStyle::ascend }, { .lift = 1.0f, .liftStyle = LiftStyle::bloom },
        { .lift = 0.0f, .liftStyle = LiftStyle::bloom }, { .mass = 0.0f, .lift = 0.0f, .liftStyle = LiftStyle::classic }, { .mass = 1.0f, .lift = 0.3f, .liftStyle = LiftStyle::ascend },
    };

    // Constructed after the buffers, whose vectors allocate, so that setup stays out of the count.
    const testing::AllocationCounter counter;

    for (int pass = 0; pass < 2; ++pass)
    {
        // Each setting gets 40 stereo and 40 mono blocks of 512 frames, 40960 in all or about 0.85
        // s at 48 kHz, so a 45 ms style cross-fade (2160 frames) ends before the next setting.
        for (const auto& settings : journey)
            for (int block = 0; block < 40; ++block)
            {
                testing::processBlock (engine, buffer, settings);
                testing::processBlock (engine, mono, settings);
            }
        engine.reset();
    }

    EXPECT_EQ (counter.allocations(), 0);
}

TEST (EngineRealTime, DenormalModeIsRestoredAfterProcess)
{
    AudioEngine engine;
    engine.prepare (48000.0, 512, 2);
    TestBuffer buffer (2, 64);
    testing::fillNoise (buffer, 0.5f);

    // A denormal survives arithmetic outside the call, so the flush mode was handed back.
    testing::processBlock (engine, buffer, { .mass = 1.0f });
    // Volatile keeps the product from being folded at compile time. It is about 5e-39, below the
    // smallest normal float (about 1.18e-38), so a flush mode left on would make it 0.
    volatile float tiny = 1.0e-38f;
    volatile float half = 0.5f;
    EXPECT_GT (tiny * half, 0.0f);
}

} // namespace
} // namespace vell
