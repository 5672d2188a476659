#pragma once

#include "ByteSource.h"
#include "SampleReader.h"

#include <FLAC/stream_decoder.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vell::render
{

// A FLAC stream (ID3v2 tags in front allowed), decoded by libFLAC frame by frame as the render
// asks, through a read callback on the byte source alone: no seeking, so a pipe reads as a file
// does. The tags and metadata blocks are walked here, by the rules the page's reader follows
// (STREAMINFO first and once, every block whole), and libFLAC is handed STREAMINFO and the
// frames alone. STREAMINFO gives the format, and a total of 0 leaves the length unknown.
//
// Damage is refused, never played through: where libFLAC would lose sync, skip an unreadable
// header or silence a frame that fails its checksum, the read stops with the reason. Data that
// ends before the promised frames ends the read there, as a cut-off file; a stream of unknown
// length must end between frames (or with a 128-byte ID3v1 tag after the last one).
class FlacReader final : public SampleReader
{
public:
    // `head`: the bytes already taken from the front of the source to recognise it.
    static std::variant<std::unique_ptr<FlacReader>, std::string> open (ByteSource& source, const std::vector<unsigned char>& head);
    ~FlacReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    bool lengthKnown() const noexcept { return totalFrames > 0; }

private:
    explicit FlacReader (ByteSource& source);

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self);
    static FLAC__StreamDecoderTellStatus tellPosition (const FLAC__StreamDecoder*, FLAC__uint64* position, void* self);
    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* self);
    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self);
    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);

    bool decodeMore();
    void judgeEnd();

    ByteSource& source;
    std::vector<unsigned char> head; // "fLaC" and STREAMINFO, handed to libFLAC before the frames
    std::size_t headUsed = 0;
    std::uint64_t handedOver = 0, wholeFramesEnd = 0; // bytes given to libFLAC; where its last whole frame ends
    std::vector<unsigned char> lastBytes;             // the last 128 of them, where an ID3v1 tag would be
    FLAC__StreamDecoder* decoder = nullptr;

    std::optional<FLAC__StreamDecoderErrorStatus> error;
    bool sawStreamInfo = false, endedInsideFrame = false, finished = false;
    std::uint64_t totalFrames = 0;
    std::vector<std::vector<std::int32_t>> decoded; // per channel, left-justified, not yet handed out
    std::size_t decodedStart = 0;
    std::int64_t nextFrame = 0, framesDecoded = 0;
};

} // namespace vell::render
