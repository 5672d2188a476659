#pragma once

#include "LoudnessMeter.h"
#include "RenderReport.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vell::render
{

// The loudness, range, true peak, peak and RMS of a render's input and output, and its tail's levels,
// measured on a thread of their own while the engine works on the next blocks: the meters cost
// about as much as the engine, so on two cores a render takes the engine's time rather than the
// sum. Each block is copied into one of a fixed set of slots (no allocation once started); when
// the meters fall behind, add() waits for a free slot. The figures are those of measuring in
// order on one thread: the meters see the same blocks in the same order.
class RenderMeters
{
public:
    RenderMeters (int numChannels, double sampleRate, int largestBlock);
    ~RenderMeters();
    RenderMeters (const RenderMeters&) = delete;
    RenderMeters& operator= (const RenderMeters&) = delete;

    // One block in two steps, since the engine works in place: its first `inputFrames` before
    // the engine (the rest is past the input's end), then the engine's output for the whole
    // block; `tailPosition` is how far into the tail the block's first frame after the input lies.
    void takeInput (const float* const* input, int inputFrames);
    void takeOutput (const float* const* output, int numFrames, std::int64_t tailPosition);

    // Waits for every block to be measured and writes the figures into the report: loudness,
    // sample peak and RMS of input and output, and the tail's levels.
    void finish (RenderReport& report);

private:
    struct Slot
    {
        std::vector<float> input, output; // channel after channel, largestBlock frames each
        int numFrames = 0, inputFrames = 0;
        std::int64_t tailPosition = 0;
    };

    void measure (const Slot& slot);
    void run();

    const int numChannels, largestBlock;
    LoudnessMeter inputLoudness, outputLoudness, tailTruePeak;
    RenderReport tail; // only its levels are used: input, output and the tail's

    std::vector<Slot> slots;
    std::mutex lock;
    std::condition_variable changed;
    size_t first = 0, filled = 0; // the queue: slots [first, first + filled) in ring order
    bool stopping = false;
    std::thread worker;
};

} // namespace vell::render
