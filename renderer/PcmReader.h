#pragma once

#include "ByteSource.h"
#include "PcmLayout.h"
#include "SampleReader.h"

#include <vector>

namespace vell::render
{

// The sample data of a WAV or AIFF file, from where its header reading left the source.
class PcmReader final : public SampleReader
{
public:
    PcmReader (ByteSource& source, const PcmLayout& layout, const juce::String& formatName);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    bool lengthUnknown() const noexcept { return ! layout.promisedFrames; }
    std::int64_t promisedFrames() const noexcept { return (std::int64_t) layout.promisedFrames.value_or (0); }
    // What the header promises, or fewer where the data chunk or a file of known length ends first.
    std::int64_t framesPresent() const noexcept;

private:
    std::int32_t sampleAt (const unsigned char* bytes) const noexcept;

    ByteSource& source;
    const PcmLayout layout;
    std::int64_t framesLeft; // before the header's promise or the data chunk's end
    std::int64_t nextFrame = 0;
    std::vector<unsigned char> bytes;
};

} // namespace vell::render
