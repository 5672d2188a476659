#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vell::render
{

// What happened over time, for the report picture, in constant memory: at most `capacity`
// slices of equal length. When they are all used, each two neighbours become one and a slice
// covers twice the frames, however long the file.
class RenderTimeline
{
public:
    struct Slice
    {
        float inputPeak = 0.0f;       // linear
        float outputPeak = 0.0f;      // linear
        float gainReductionDb = 0.0f; // deepest
        float liftHighPassHz = 0.0f;  // highest corner; 0: off throughout
        float ambienceLevel = 0.0f;   // linear, loudest
    };

    explicit RenderTimeline (int capacity = 2048, std::int64_t firstSliceFrames = 256);

    // A stretch of `frames` frames starting where the last one ended; it counts towards every
    // slice it covers.
    void add (std::int64_t frames, const Slice& stretch);

    const std::vector<Slice>& slices() const noexcept { return filled; }
    std::int64_t framesPerSlice() const noexcept { return sliceFrames; }
    std::int64_t totalFrames() const noexcept { return position; }

private:
    void halveResolution();

    const size_t capacity;
    std::int64_t sliceFrames;
    std::int64_t position = 0;
    std::vector<Slice> filled;
};

} // namespace vell::render
