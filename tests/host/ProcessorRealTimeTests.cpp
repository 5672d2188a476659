// The processor's audio path, audited call by call: over every layout, rate, block size,
// automation, material, bypass stretch and state load a host can throw at it, processBlock and
// processBlockBypassed never reach the heap and never take a lock.
#include "CodeSymbols.h"
#include "HostTestMaterial.h"
#include "RealTimeAudit.h"

#include "plugin/TavornProcessor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

// Watched by the audit's own check below: one allocation made inside a known function.
extern "C" [[gnu::noinline]] void vellAuditAllocatingHelper();

namespace vell::testing
{
namespace
{
void* volatile allocationSink = nullptr; // keeps the compiler from leaving allocations out


// What the VST3 wrapper does with automation on the audio thread before it calls the processor:
// set the value and tell the parameter's listeners. It is the framework's delivery, not the
// processor's block, so the audit does not cover it.
void automate (TavornProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto value = randomAutomationValue (random, *parameter);
        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
    }
}

bool useLayout (TavornProcessor& processor, int numChannels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

TEST (ProcessorRealTime, NoHeapAndNoLockOnAnyAudioPath)
{
    if (! RealTimeAudit::available())
        GTEST_SKIP() << "the audit cannot count under a sanitizer runtime";

    TavornProcessor processor;
    juce::Random random (3);
    juce::MidiBuffer midi;
    juce::MemoryBlock savedEarlier;
    processor.getStateInformation (savedEarlier);

    std::int64_t allocations = 0, locks = 0;
    int calls = 0, madeNonFinite = 0;
    float peak = 0.0f;

    const struct
    {
        int numChannels;
        double sampleRate;
        int maximumBlockSize;
    } setups[] = {
        { 2, 44100.0, 512 }, { 1, 22050.0, 1 }, { 2, 192000.0, 4096 }, { 1, 96000.0, 64 }, { 2, 48000.0, 1 }, { 2, 88200.0, 2048 },
    };

    for (const auto& setup : setups)
    {
        ASSERT_TRUE (useLayout (processor, setup.numChannels));
        processor.setRateAndBufferSizeDetails (setup.sampleRate, setup.maximumBlockSize);
        processor.prepareToPlay (setup.sampleRate, setup.maximumBlockSize);

        juce::AudioBuffer<float> buffer (setup.numChannels, setup.maximumBlockSize);
        juce::AudioBuffer<float> input (setup.numChannels, setup.maximumBlockSize);
        const auto total = (int) (1.5 * setup.sampleRate);

        for (int done = 0, block = 0; done < total; ++block)
        {
            const int n = std::min (block % 4 == 0 ? setup.maximumBlockSize : 1 + random.nextInt (setup.maximumBlockSize), total - done);
            automate (processor, random);

            // Now and then the host loads a state or resets between blocks.
            if (block % 97 == 50)
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                processor.setStateInformation (savedEarlier.getData(), (int) savedEarlier.getSize());
                savedEarlier = state;
            }
            if (block % 331 == 200)
                processor.reset();

            input.setSize (setup.numChannels, n, false, false, true);
            buffer.setSize (setup.numChannels, n, false, false, true);
            fillBlock (input, allMaterials[random.nextInt (4)], random);
            buffer.makeCopyOf (input, true);
            const bool bypassed = (block / 30) % 5 == 3;

            {
                const RealTimeAudit audit;
                if (bypassed)
                    processor.processBlockBypassed (buffer, midi);
                else
                    processor.processBlock (buffer, midi);
                allocations += audit.allocations();
                locks += audit.locks();
            }

            const auto check = checkBlock (buffer, input, setup.numChannels);
            madeNonFinite += check.madeNonFinite;
            peak = std::max (peak, check.peak);
            ++calls;
            done += n;
        }
    }

    EXPECT_GT (calls, 10000);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (madeNonFinite, 0);
    EXPECT_LE (peak, outputBound);
}

// The audit itself must see what it claims to see, or a zero above proves nothing.
TEST (ProcessorRealTime, TheAuditNoticesHeapAndLocks)
{
    if (! RealTimeAudit::available())
        GTEST_SKIP() << "the audit cannot count under a sanitizer runtime";

    const auto helper = functionsIn (nullptr, { "vellAuditAllocatingHelper" });
    ASSERT_EQ (helper.size(), 1u) << "the test program's symbols are needed to tell code apart";
    RealTimeAudit::watchCode (helper.data(), 1);

    std::int64_t allocations = 0, locks = 0, watchedAllocations = 0, watchedLocks = 0;
    {
        const RealTimeAudit audit;
        std::mutex mutex;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto vector = std::make_unique<std::vector<int>> (100);
            allocationSink = vector.get();
            juce::HeapBlock<float> block (64);
            allocationSink = block.get();
            juce::CriticalSection section;
            const juce::ScopedLock scoped (section);
        }
        vellAuditAllocatingHelper();

        // Another thread's work is not this thread's (starting a thread costs this one a few).
        const auto beforeThread = audit.allocations();
        std::thread ([]
        {
            for (int i = 0; i < 1000; ++i)
                allocationSink = std::make_unique<int> (i).get();
        }).join();
        EXPECT_LT (audit.allocations() - beforeThread, 10);

        allocations = audit.allocations();
        locks = audit.locks();
        watchedAllocations = audit.watchedAllocations();
        watchedLocks = audit.watchedLocks();
    }
    RealTimeAudit::watchCode (nullptr, 0);

    EXPECT_GE (allocations, 4);
    EXPECT_GE (locks, 2);
    EXPECT_EQ (watchedAllocations, 1) << "only the helper's allocation was made inside watched code";
    EXPECT_EQ (watchedLocks, 0);
}

} // namespace
} // namespace vell::testing

extern "C" void vellAuditAllocatingHelper()
{
    auto* p = std::malloc (16);
    vell::testing::allocationSink = p;
    std::free (p);
}
