/*
 * Measures a render's blocks on a worker thread fed through a ring of slots. For each block the
 * caller runs takeInput, the engine, then takeOutput, which queues the slot; run takes slots in
 * order and hands them to measure, and finish collects the figures once the ring is empty. lock
 * guards first, filled and stopping, while the samples are copied and measured outside it, since a
 * slot belongs to one thread at a time.
 */
#include "RenderMeters.h"

#include <algorithm>

namespace vell::render
{
namespace
{
    // Enough for the engine to run ahead through a few uneven blocks without waiting.
    constexpr size_t slotCount = 8;
} // namespace

RenderMeters::RenderMeters (int channels, double sampleRate, int largest)
    : numChannels (channels),
      largestBlock (largest),
      inputLoudness (channels, sampleRate, largest),
      outputLoudness (channels, sampleRate, largest),
      tailTruePeak (channels, sampleRate, largest, LoudnessMeter::Measures::truePeakOnly),
      slots (slotCount)
{
    tail.numChannels = channels;
    for (auto& slot : slots)
    {
        slot.input.resize ((size_t) (channels * largest));
        slot.output.resize ((size_t) (channels * largest));
    }
    // Started last, as run uses the slots sized above.
    worker = std::thread ([this] { run(); });
}

RenderMeters::~RenderMeters()
{
    {
        // Set under the lock so the worker cannot miss it between testing its condition and going
        // to sleep.
        const std::lock_guard<std::mutex> held (lock);
        stopping = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
}

void RenderMeters::takeInput (const float* const* input, int inputFrames)
{
    std::unique_lock<std::mutex> held (lock);
    changed.wait (held, [this] { return filled < slots.size(); });
    // With first 6 and filled 3, the next slot is 9 % 8 = 1.
    auto& slot = slots[(first + filled) % slots.size()];
    held.unlock();

    // The slot is the producer's alone until it is counted as filled.
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy (input[ch], input[ch] + inputFrames, slot.input.begin() + ch * largestBlock);
    slot.inputFrames = inputFrames;
}

void RenderMeters::takeOutput (const float* const* output, int numFrames, std::int64_t tailPosition)
{
    std::unique_lock<std::mutex> held (lock);
    // Still the slot takeInput filled: the worker raises first and lowers filled together, so
    // their sum modulo 8 is unchanged.
    auto& slot = slots[(first + filled) % slots.size()];
    held.unlock();

    for (int ch = 0; ch < numChannels; ++ch)
        std::copy (output[ch], output[ch] + numFrames, slot.output.begin() + ch * largestBlock);
    slot.numFrames = numFrames;
    slot.tailPosition = tailPosition;

    held.lock();
    ++filled;
    held.unlock();
    changed.notify_all();
}

void RenderMeters::measure (const Slot& slot)
{
    // Room for two channels: numChannels must not exceed 2.
    const float* in[2] {}, *out[2] {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        in[ch] = slot.input.data() + ch * largestBlock;
        out[ch] = slot.output.data() + ch * largestBlock;
    }
    tail.input.add (in, numChannels, slot.inputFrames);
    tail.output.add (out, numChannels, slot.inputFrames);
    // Tail frames count towards the peak only, so RMS keeps the input's length.
    tail.output.addToPeak (out, numChannels, slot.inputFrames, slot.numFrames - slot.inputFrames);
    inputLoudness.add (in, slot.inputFrames);
    outputLoudness.add (out, slot.inputFrames);
    if (slot.numFrames > slot.inputFrames)
    {
        tailTruePeak.add (out, slot.numFrames - slot.inputFrames, slot.inputFrames);
        tail.noteTail (out, slot.numFrames - slot.inputFrames, slot.inputFrames, slot.tailPosition);
    }
}

void RenderMeters::run()
{
    for (;;)
    {
        std::unique_lock<std::mutex> held (lock);
        changed.wait (held, [this] { return filled > 0 || stopping; });
        if (filled == 0)
            return; // stopping, and everything measured
        // The slot stays counted as filled while it is measured, so the producer cannot overwrite
        // it.
        const auto& slot = slots[first];
        held.unlock();

        measure (slot);

        held.lock();
        first = (first + 1) % slots.size();
        --filled;
        held.unlock();
        changed.notify_all();
    }
}

void RenderMeters::finish (RenderReport& report)
{
    {
        std::unique_lock<std::mutex> held (lock);
        // filled drops only after a slot is measured, so at zero the meters are idle and can be
        // read without the lock.
        changed.wait (held, [this] { return filled == 0; });
    }
    report.inputLoudness = inputLoudness.measure();
    report.outputLoudness = outputLoudness.measure();
    // The tail has a meter of its own, so its peak counts here without entering the loudness.
    report.outputLoudness.truePeakDb = std::max (report.outputLoudness.truePeakDb, tailTruePeak.measure().truePeakDb);
    report.input = tail.input;
    report.output = tail.output;
    report.tailPeak = tail.tailPeak;
    report.tailFramesAboveFloor = tail.tailFramesAboveFloor;
}

} // namespace vell::render
