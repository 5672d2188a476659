// The processor shared between the host's audio thread and its message thread, as a session
// shares it: blocks and automation on one side; the window opening and closing, dials turned,
// and states saved and loaded on the other. Built on its own so that it can also run under
// ThreadSanitizer, which then checks every access the two threads make.
#include "HostTestMaterial.h"
#include "RealTimeAudit.h"

#include "plugin/TavornProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vell::testing
{
namespace
{

TEST (ProcessorThreads, AudioRunsWhileTheMessageThreadWorksTheProcessor)
{
    TavornProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::int64_t allocations = 0, locks = 0;
    int madeNonFinite = 0;
    float peak = 0.0f;

    std::thread audio ([&]
    {
        juce::Random random (41);
        juce::AudioBuffer<float> buffer (2, 256), input (2, 256);
        juce::MidiBuffer midi;
        auto& parameters = processor.getParameters();

        for (int block = 0; running.load(); ++block)
        {
            // Host automation of one parameter per block, delivered the way the VST3 wrapper
            // delivers it, on this thread.
            auto* parameter = parameters[block % parameters.size()];
            const auto value = randomAutomationValue (random, *parameter);
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);

            fillBlock (input, allMaterials[random.nextInt (4)], random);
            buffer.makeCopyOf (input, true);
            {
                const RealTimeAudit audit;
                if ((block / 50) % 4 == 3)
                    processor.processBlockBypassed (buffer, midi);
                else
                    processor.processBlock (buffer, midi);
                allocations += audit.allocations();
                locks += audit.locks();
            }

            const auto check = checkBlock (buffer, input, 2);
            madeNonFinite += check.madeNonFinite;
            peak = std::max (peak, check.peak);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    juce::Random random (43);
    juce::MemoryBlock earlier;
    processor.getStateInformation (earlier);

    for (int round = 0; round < 12; ++round)
    {
        const int blocksBefore = blocks.load();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        for (int turn = 0; turn < 5; ++turn)
        {
            // The user turns a dial, the host saves, and loads what it saved a moment ago.
            auto* parameter = processor.getParameters()[random.nextInt (8)];
            parameter->setValueNotifyingHost (randomAutomationValue (random, *parameter));

            juce::MemoryBlock now;
            processor.getStateInformation (now);
            processor.setStateInformation (earlier.getData(), (int) earlier.getSize());
            earlier = now;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10); // meter timer, attachments
        }

        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_GT (blocks.load(), blocksBefore) << "the audio thread stalled in round " << round;
    }

    running = false;
    audio.join();

    EXPECT_EQ (madeNonFinite, 0);
    EXPECT_LE (peak, outputBound);
    if (RealTimeAudit::available())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }
}

} // namespace
} // namespace vell::testing
