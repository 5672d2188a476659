/*
 * Decodes interleaved PCM bytes from a source that only moves forward into left-justified 32-bit
 * samples, one array per channel. The constructor settles how many frames may be read; readSamples
 * then skips to the requested frame, reads whole frames, decodes them with sampleAt and fills the
 * rest with silence. nextFrame and framesLeft move together, so calls must ask for ascending
 * positions.
 */
#include "PcmReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vell::render
{

PcmReader::PcmReader (ByteSource& sourceToRead, const PcmLayout& pcmLayout, const juce::String& name)
    : SampleReader (nullptr, name), source (sourceToRead), layout (pcmLayout),
      framesLeft (std::numeric_limits<std::int64_t>::max())
{
    sampleRate = layout.sampleRate;
    numChannels = layout.channels;
    bitsPerSample = layout.bytesPerSample * 8;
    usesFloatingPointData = layout.encoding == PcmLayout::Encoding::floatingPoint;
    // The smallest known limit wins. Comparing as unsigned first keeps a count above the signed
    // maximum from turning negative in the cast.
    for (const auto& limit : { layout.promisedFrames, layout.chunkFrames })
        if (limit)
            framesLeft = std::min (framesLeft, (std::int64_t) std::min<std::uint64_t> (*limit, (std::uint64_t) framesLeft));
    lengthInSamples = layout.promisedFrames ? (juce::int64) *layout.promisedFrames : framesLeft;
}

std::int64_t PcmReader::framesPresent() const noexcept
{
    return layout.chunkFrames ? std::min (promisedFrames(), (std::int64_t) *layout.chunkFrames) : promisedFrames();
}

std::int32_t PcmReader::sampleAt (const unsigned char* b) const noexcept
{
    // Gathered most significant byte first, into the top of 32 bits.
    std::uint32_t word = 0;
    const auto width = layout.bytesPerSample;
    for (unsigned i = 0; i < width; ++i)
        word = word << 8 | b[layout.bigEndian ? i : width - 1 - i];
    // 16-bit little-endian bytes 34 12 gather to 0x1234 and shift by 16 to 0x12340000.
    word <<= 32 - 8 * width;
    // Flipping the top bit moves the midpoint to zero: 128 becomes 0x80000000, then 0.
    if (layout.encoding == PcmLayout::Encoding::unsignedInteger)
        word ^= 0x80000000u;
    std::int32_t value;
    // Copies the bits unchanged, which also carries floating-point samples through as their raw
    // pattern.
    std::memcpy (&value, &word, sizeof (value));
    return value;
}

bool PcmReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                             juce::int64 startSampleInFile, int numSamples)
{
    if (startSampleInFile < nextFrame)
        return false; // a source is never read back

    const auto frameBytes = (std::size_t) layout.bytesPerFrame();
    // A start past the last frame skips only what is left, and the block comes out silent.
    const auto passOver = std::min<std::int64_t> (startSampleInFile - nextFrame, framesLeft);
    if (passOver > 0 && ! source.skip ((std::uint64_t) passOver * frameBytes))
        noteEnd (nextFrame);
    nextFrame += passOver;
    framesLeft -= passOver;

    const auto wanted = (int) std::min<std::int64_t> (numSamples, framesLeft);
    int got = 0;
    if (wanted > 0 && ! source.ended())
    {
        bytes.resize ((std::size_t) wanted * frameBytes);
        // With 4-byte frames, 10 bytes read make 2 frames.
        got = (int) (source.read (bytes.data(), bytes.size()) / frameBytes); // a frame cut in half is not one
    }
    // Short of the promise, where the data chunk or the bytes ended first.
    if (got < numSamples && (! layout.promisedFrames || (std::uint64_t) (nextFrame + got) < *layout.promisedFrames))
        noteEnd (nextFrame + got);

    for (int channel = 0; channel < numDestChannels; ++channel)
    {
        auto* destination = destChannels[channel];
        if (destination == nullptr)
            continue;
        destination += startOffsetInDestBuffer;
        if (got > 0) // before the first read there is no buffer to point into
        {
            const auto* sample = bytes.data() + (std::size_t) channel * layout.bytesPerSample;
            for (int frame = 0; frame < got; ++frame, sample += frameBytes)
                destination[frame] = sampleAt (sample);
        }
        // A short read still succeeds, with its missing frames zero.
        std::fill (destination + got, destination + numSamples, 0);
    }

    nextFrame += got;
    framesLeft -= got;
    return true;
}

} // namespace vell::render
