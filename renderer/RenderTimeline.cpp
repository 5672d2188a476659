#include "RenderTimeline.h"

#include <algorithm>

namespace vell::render
{
namespace
{
    void mergeInto (RenderTimeline::Slice& slice, const RenderTimeline::Slice& other)
    {
        slice.inputPeak = std::max (slice.inputPeak, other.inputPeak);
        slice.outputPeak = std::max (slice.outputPeak, other.outputPeak);
        slice.gainReductionDb = std::max (slice.gainReductionDb, other.gainReductionDb);
        slice.liftHighPassHz = std::max (slice.liftHighPassHz, other.liftHighPassHz);
        slice.ambienceLevel = std::max (slice.ambienceLevel, other.ambienceLevel);
    }
} // namespace

RenderTimeline::RenderTimeline (int sliceCapacity, std::int64_t firstSliceFrames)
    : capacity ((size_t) std::max (2, sliceCapacity & ~1)), sliceFrames (std::max<std::int64_t> (1, firstSliceFrames))
{
    filled.reserve (capacity);
}

void RenderTimeline::add (std::int64_t frames, const Slice& stretch)
{
    // Every slice the stretch covers takes it, or a block longer than a slice would leave
    // empty slices between its own, and the picture's lines would drop to silence and back.
    const auto lastFrame = position + std::max<std::int64_t> (1, frames) - 1;
    while ((size_t) (lastFrame / sliceFrames) >= capacity)
        halveResolution();

    const auto first = (size_t) (position / sliceFrames), last = (size_t) (lastFrame / sliceFrames);
    if (last >= filled.size())
        filled.resize (last + 1);
    for (auto index = first; index <= last; ++index)
        mergeInto (filled[index], stretch);
    position += frames;
}

void RenderTimeline::halveResolution()
{
    for (size_t i = 0; i < filled.size(); i += 2)
    {
        Slice merged = filled[i];
        if (i + 1 < filled.size())
            mergeInto (merged, filled[i + 1]);
        filled[i / 2] = merged;
    }
    filled.resize ((filled.size() + 1) / 2);
    sliceFrames *= 2;
}

} // namespace vell::render
