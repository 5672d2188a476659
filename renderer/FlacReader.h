#pragma once

#include "ByteSource.h"
#include "SampleReader.h"

#include <FLAC/stream_decoder.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vell::render
{

// A FLAC stream (an ID3v2 tag in front allowed), decoded by libFLAC frame by frame as the render
// asks, through a read callback on the byte source alone: no seeking, so a pipe reads as a file
// does. The metadata blocks are passed over; STREAMINFO gives the format, and a total of 0
// leaves the length unknown. Data that ends or breaks before the promised frames ends the read
// there, as a cut-off file.
class FlacReader final : public SampleReader
{
public:
    // `head`: the bytes already taken from the front of the source to recognise it.
    static std::variant<std::unique_ptr<FlacReader>, std::string> open (ByteSource& source, std::vector<unsigned char> head);
    ~FlacReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    bool lengthKnown() const noexcept { return totalFrames > 0; }

private:
    FlacReader (ByteSource& source, std::vector<unsigned char> head);

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self);
    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* self);
    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self);
    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);

    bool decodeMore();

    ByteSource& source;
    std::vector<unsigned char> head;
    std::size_t headUsed = 0;
    FLAC__StreamDecoder* decoder = nullptr;

    bool sawStreamInfo = false, broken = false, finished = false;
    std::uint64_t totalFrames = 0;
    std::vector<std::vector<std::int32_t>> decoded; // per channel, left-justified, not yet handed out
    std::size_t decodedStart = 0;
    std::int64_t nextFrame = 0, framesDecoded = 0;
};

} // namespace vell::render
