#include "EditorTestSupport.h"

#include <malloc.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace vell;
using namespace vell::test;

namespace
{

// Counts what the window asks to have repainted, without a screen.
struct RepaintCounter : juce::CachedComponentImage
{
    int requests = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return false; }
    void releaseResources() override {}
};

// The meters are the audio thread's to write; a test stands in for a misbehaving one.
void writeMeters (TavornProcessor& processor, float inputPeak, float outputPeak, float gainReductionDb,
                  float liftHighPassHz, float ambienceLevel)
{
    auto& meters = const_cast<MeterValues&> (processor.getMeters());
    MeterValues::write (meters.inputPeak, inputPeak);
    MeterValues::write (meters.outputPeak, outputPeak);
    MeterValues::write (meters.gainReductionDb, gainReductionDb);
    MeterValues::write (meters.liftHighPassHz, liftHighPassHz);
    MeterValues::write (meters.ambienceLevel, ambienceLevel);
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

size_t heapInUse()
{
    malloc_trim (0);
    return mallinfo2().uordblks;
}

} // namespace

TEST_F (EditorFixture, RepaintsOnlyWhenAMeterValueChanged)
{
    editor->stopTimer();
    editor->setVisible (true);
    auto* counter = new RepaintCounter();
    editor->setCachedComponentImage (counter);
    counter->requests = 0;

    editor->timerCallback();
    EXPECT_EQ (counter->requests, 0) << "silence stays silent";

    processor.prepareToPlay (48000.0, 480);
    feedBlocks (processor, 0.25f, 1);
    editor->timerCallback();
    EXPECT_EQ (counter->requests, 1);

    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ (counter->requests, 1) << "nothing new since the last poll";

    feedBlocks (processor, 0.1f, 1); // a quieter block: the held peak decays
    editor->timerCallback();
    EXPECT_EQ (counter->requests, 2);

    writeMeters (processor, 0.0f, 0.0f, 0.0f, 250.0f, 0.0f); // one value alone is enough
    editor->timerCallback();
    EXPECT_EQ (counter->requests, 3);
}

TEST_F (EditorFixture, TheTimerRunsAtThirtyHertz)
{
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 33);
}

TEST_F (EditorFixture, NonFiniteMeterValuesAreDrawnAsSilence)
{
    const auto silent = renderEditor (*editor);

    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    for (auto garbage : { nan, inf, -inf })
    {
        writeMeters (processor, garbage, garbage, garbage, garbage, garbage);
        editor->timerCallback();
        EXPECT_TRUE (sameImage (renderEditor (*editor), silent)) << garbage;
    }
}

TEST_F (EditorFixture, LiftCardFollowsAscendFromTheNextRepaint)
{
    const auto before = renderEditor (*editor);
    setParameter ("liftAscend", 1.0f);
    const auto after = renderEditor (*editor);

    // The subtitle row of the LIFT card changed; the MASS card did not.
    auto differs = [&] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    return true;
        return false;
    };

    EXPECT_TRUE (differs ({ 385, 133, 285, 17 }));
    EXPECT_TRUE (differs ({ 392, 318, 121, 16 }));
    EXPECT_FALSE (differs ({ 42, 133, 285, 17 }));
}

// A host opens and closes the window while audio runs and automation arrives on the audio
// thread. Nothing may reach a window that is gone, and nothing may pile up.
TEST (EditorLifetime, OpeningAndClosingWhileAudioRunsLeavesNothingBehind)
{
    TavornProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto* ascend = processor.parameters.getParameter ("liftAscend");
        auto* mass = processor.parameters.getParameter ("mass");

        for (int block = 0; running.load(); ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (i + block * 256)));

            processor.processBlock (buffer, midi);

            if (block % 8 == 0)
            {
                ascend->setValueNotifyingHost ((block / 8) % 2 == 0 ? 1.0f : 0.0f);
                mass->setValueNotifyingHost ((float) (block % 100) / 100.0f);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    size_t heapWithWindowOpen = 0;

    auto openAndClose = [&processor, &heapWithWindowOpen] (bool onScreen)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);

        if (onScreen)
            editor->addToDesktop (0);

        runMessageLoop (60); // timer ticks, repaints and automation for the window all get through
        heapWithWindowOpen = heapInUse();
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        runMessageLoop (5); // anything still queued for the closed window
    };

    // On screen, painting for real.
    ignoreXErrors();
    for (int i = 0; i < 20; ++i)
        openAndClose (true);

    // Off screen the heap is quiet enough to count: the display's own caches stay out of it.
    for (int i = 0; i < 10; ++i)
        openAndClose (false);

    const auto settled = heapInUse();
    const auto oneWindow = (long long) heapWithWindowOpen - (long long) settled;

    for (int i = 0; i < 30; ++i)
        openAndClose (false);

    const auto after = heapInUse();

    running = false;
    audio.join();

    ASSERT_GT (oneWindow, 0);
    // Leaking a thirtieth of a window each time would add up to a whole window here.
    EXPECT_LT ((long long) after - (long long) settled, oneWindow)
        << "heap grew from " << settled << " to " << after << " bytes over 30 windows of " << oneWindow << " bytes";
}
