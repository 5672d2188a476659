/*
 * Decodes a FLAC stream front to back into 32-bit samples, with libFLAC doing the decoding through
 * callbacks. Opening walks the tags and metadata by hand, then starts libFLAC on a rebuilt 42-byte
 * header that holds STREAMINFO alone. From then on readSamples drains the decoded buffer and calls
 * decodeMore when it is empty, which has libFLAC fetch bytes in readBytes and deliver samples in
 * takeFrame. The callbacks leave errors, byte counts and flags in the reader, and judgeEnd weighs
 * these once decoding stops. Reads must go forward, since neither the source nor the decoder is
 * wound back.
 */
#include "FlacReader.h"

#include "ChunkId.h"
#include "PcmLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace vell::render
{
namespace
{
    constexpr const char* unknownFormat = "not a WAV, AIFF, FLAC or Ogg Vorbis file";
    constexpr std::size_t streamInfoBytes = 34, id3v1Bytes = 128;

    std::string damaged (const char* what)
    {
        return std::string ("it is a damaged FLAC file: ") + what;
    }

    // The bytes already taken to recognise the source first, then the source's own.
    struct FrontBytes
    {
        ByteSource& source;
        const std::vector<unsigned char>& head;
        std::size_t used = 0;

        bool take (unsigned char* destination, std::size_t count)
        {
            // `used` stays at or below head.size(), so this subtraction cannot wrap. With 12 bytes
            // in head and 10 used, a take of 4 copies 2 from head and asks the source for the
            // other 2.
            const auto fromHead = std::min (count, head.size() - used);
            std::copy_n (head.data() + used, fromHead, destination);
            used += fromHead;
            return fromHead == count || source.readExactly (destination + fromHead, count - fromHead);
        }

        bool pass (std::uint64_t count)
        {
            // The smaller count is picked in 64 bits before the cast, so a long count is not cut
            // where size_t is narrower. With 2 bytes left in head, passing 257 skips 255 in the
            // source.
            const auto fromHead = (std::size_t) std::min<std::uint64_t> (count, head.size() - used);
            used += fromHead;
            return source.skip (count - fromHead);
        }
    };

    // Past ID3v2 tags ("ID3", version, flags, a 28-bit size, 10 bytes more with a footer) and the
    // metadata blocks to the first frame: STREAMINFO's 34 bytes, or the reason there are none.
    std::variant<std::array<unsigned char, streamInfoBytes>, std::string> readMetadata (FrontBytes& in)
    {
        unsigned char magic[4];
        // Several tags may follow one another; the first four bytes that do not begin with ID3 are
        // then tested as the stream marker.
        for (;;)
        {
            if (! in.take (magic, sizeof (magic)))
                return std::string (unknownFormat);
            if (magic[0] != 'I' || magic[1] != 'D' || magic[2] != '3')
                break;
            unsigned char rest[6];
            if (! in.take (rest, sizeof (rest)))
                return std::string (unknownFormat);
            // Each size byte carries seven bits: 0, 0, 2, 1 gives 2 * 128 + 1 = 257. At most 28
            // bits are set, so adding the footer's 10 cannot overflow.
            const auto size = (std::uint32_t) (rest[2] & 0x7f) << 21 | (std::uint32_t) (rest[3] & 0x7f) << 14
                              | (std::uint32_t) (rest[4] & 0x7f) << 7 | (rest[5] & 0x7fu);
            if (! in.pass (size + ((rest[1] & 0x10) != 0 ? 10u : 0u)))
                return std::string ("it ends inside its ID3 tag");
        }
        if (! isChunk (magic, "fLaC"))
            return std::string (unknownFormat);

        std::optional<std::array<unsigned char, streamInfoBytes>> info;
        for (bool last = false; ! last;)
        {
            unsigned char block[4];
            if (! in.take (block, sizeof (block)))
                return std::string (endsBeforeSampleData);
            last = (block[0] & 0x80) != 0;
            const auto type = block[0] & 0x7f;
            std::uint64_t length = (std::uint32_t) block[1] << 16 | (std::uint32_t) block[2] << 8 | block[3];
            if (type == 127)
                return damaged ("a metadata block is of a type that does not exist");
            // A second STREAMINFO would have libFLAC decode by another layout than the first.
            if ((type == 0) == info.has_value())
                return damaged ("it does not open with its stream information");
            // Past the test above, the first block is of type 0 and no later one is: a first block
            // of another type and a repeated type 0 both make its two sides equal.
            if (type == 0)
            {
                if (length < streamInfoBytes)
                    return damaged ("its stream information is too short");
                info.emplace();
                if (! in.take (info->data(), streamInfoBytes))
                    return std::string (endsBeforeSampleData);
                // Whatever a longer block holds beyond the 34 bytes is passed over below, so that
                // the next block header is read from its true start.
                length -= streamInfoBytes;
            }
            if (! in.pass (length))
                return std::string (endsBeforeSampleData);
        }
        return *info;
    }

    const char* errorWords (FLAC__StreamDecoderErrorStatus status)
    {
        switch (status)
        {
            case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "where a frame should begin there is none";
            case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "a frame header holds values that do not exist";
            case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "a frame fails its checksum";
            case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
            case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA: break;
        }
        return "a frame is coded in a way that does not exist";
    }
} // namespace

FlacReader::FlacReader (ByteSource& sourceToRead) : SampleReader (nullptr, "FLAC file"), source (sourceToRead)
{
}

FlacReader::~FlacReader()
{
    if (decoder != nullptr)
        FLAC__stream_decoder_delete (decoder);
}

std::variant<std::unique_ptr<FlacReader>, std::string> FlacReader::open (ByteSource& source, const std::vector<unsigned char>& head)
{
    FrontBytes front { source, head };
    auto metadata = readMetadata (front);
    if (auto* reason = std::get_if<std::string> (&metadata))
        return *reason;
    // The metadata took at least 42 bytes, more than the 12 read to recognise the file, so nothing
    // of head is left over and the source stands at the first frame.
    const auto& info = std::get<std::array<unsigned char, streamInfoBytes>> (metadata);

    // On the heap from the start, because libFLAC keeps this address and hands it to the callbacks
    // as self; the object must not move afterwards.
    std::unique_ptr<FlacReader> reader (new FlacReader (source));
    // The marker and one block header: 0x80 is type 0 with the last-block bit set, and 0, 0, 34 is
    // the length, so libFLAC expects a frame right after STREAMINFO.
    reader->head = { 'f', 'L', 'a', 'C', 0x80, 0, 0, (unsigned char) streamInfoBytes };
    reader->head.insert (reader->head.end(), info.begin(), info.end());
    // No frame is whole yet, so the mark starts after the 42 header bytes, which readBytes counts
    // in handedOver as well.
    reader->wholeFramesEnd = reader->head.size();
    reader->decoder = FLAC__stream_decoder_new();
    if (reader->decoder == nullptr
        || FLAC__stream_decoder_init_stream (reader->decoder, readBytes, nullptr, tellPosition, nullptr, nullptr, takeFrame,
                                             takeMetadata, noteError, reader.get())
               != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || ! FLAC__stream_decoder_process_until_end_of_metadata (reader->decoder) || ! reader->sawStreamInfo)
        return std::string ("the FLAC decoder could not be started");
    // takeFrame shifts by 32 minus this size, and a FLAC sample has at least 4 bits.
    if (reader->bitsPerSample < 4)
        return damaged ("its stream information names a sample size that does not exist");
    return reader;
}

FLAC__StreamDecoderReadStatus FlacReader::readBytes (const FLAC__StreamDecoder* decoding, FLAC__byte buffer[], size_t* bytes, void* self)
{
    auto& reader = *static_cast<FlacReader*> (self);
    std::size_t given = 0;
    if (reader.headUsed < reader.head.size())
    {
        given = std::min (*bytes, reader.head.size() - reader.headUsed);
        std::memcpy (buffer, reader.head.data() + reader.headUsed, given);
        reader.headUsed += given;
    }
    given += reader.source.read (buffer + given, *bytes - given);
    *bytes = given;
    reader.handedOver += given;
    // Keeps the last 128 bytes across calls of any size: 100 bytes and then 60 make 160, and the
    // oldest 32 go.
    const auto kept = std::min (given, id3v1Bytes);
    reader.lastBytes.insert (reader.lastBytes.end(), buffer + given - kept, buffer + given);
    if (reader.lastBytes.size() > id3v1Bytes)
        reader.lastBytes.erase (reader.lastBytes.begin(), reader.lastBytes.end() - (std::ptrdiff_t) id3v1Bytes);
    if (given > 0)
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    // libFLAC goes on to look for a frame in what it read of the cut one, and may report lost sync
    // there: the bytes ending inside a frame is what happened.
    reader.endedInsideFrame = reader.endedInsideFrame || FLAC__stream_decoder_get_state (decoding) == FLAC__STREAM_DECODER_READ_FRAME;
    return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// libFLAC takes the bytes it has not yet used off this count to get its decode position. The count
// begins with the rebuilt header, so skipped tags and metadata are not in it.
FLAC__StreamDecoderTellStatus FlacReader::tellPosition (const FLAC__StreamDecoder*, FLAC__uint64* position, void* self)
{
    *position = static_cast<FlacReader*> (self)->handedOver;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

// Runs while open has libFLAC process the metadata, and sets the format that open, takeFrame and
// readSamples go by. sawStreamInfo tells open that it happened.
void FlacReader::takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
{
    auto& reader = *static_cast<FlacReader*> (self);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || reader.sawStreamInfo)
        return;
    const auto& info = metadata->data.stream_info;
    reader.sawStreamInfo = true;
    reader.sampleRate = info.sample_rate;
    reader.numChannels = info.channels;
    reader.bitsPerSample = info.bits_per_sample;
    reader.totalFrames = info.total_samples;
    reader.lengthInSamples = (juce::int64) info.total_samples;
    reader.decoded.assign (info.channels, {});
}

FLAC__StreamDecoderWriteStatus FlacReader::takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                      const FLAC__int32* const buffer[], void* self)
{
    auto& reader = *static_cast<FlacReader*> (self);
    const auto& header = frame->header;
    // libFLAC hands on the frame it found after losing sync, and a silent one for a frame that
    // failed its checksum: either is the gap a damaged file would play with.
    if (reader.error || reader.endedInsideFrame)
    {
        reader.noteDamage (damaged (errorWords (reader.error.value_or (FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC))));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // A frame that contradicts STREAMINFO is damage, not a change of format.
    if (header.channels != reader.numChannels || header.bits_per_sample != reader.bitsPerSample)
    {
        reader.noteDamage (damaged ("a frame has other channels or sample sizes than the stream"));
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Frames past the promised total are dropped: with 10000 promised and 8192 decoded, a block of
    // 4096 adds 1808. The inner min keeps the subtraction from going below zero.
    auto frames = (std::uint64_t) header.blocksize;
    if (reader.totalFrames > 0)
        frames = std::min<std::uint64_t> (frames, reader.totalFrames - std::min (reader.totalFrames, (std::uint64_t) reader.framesDecoded));
    // Left-justifies to 32 bits: a 16-bit 0x1234 becomes 0x12340000. The shift is done unsigned,
    // as shifting a negative signed value left is not portable.
    const auto shift = 32 - (int) reader.bitsPerSample;
    for (unsigned channel = 0; channel < reader.numChannels; ++channel)
    {
        auto& samples = reader.decoded[channel];
        for (std::uint64_t i = 0; i < frames; ++i)
            samples.push_back ((std::int32_t) ((std::uint32_t) buffer[channel][i] << shift));
    }
    reader.framesDecoded += (std::int64_t) frames;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacReader::noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self)
{
    // Judged once the next frame or the end shows what it was: after the last frame of a stream
    // of unknown length, it may be a tag libFLAC looks through for a frame.
    auto& reader = *static_cast<FlacReader*> (self);
    // The first error is the one kept, and errors raised after the bytes ran out inside a frame do
    // not count, since the early end explains them.
    if (! reader.error && ! reader.endedInsideFrame)
        reader.error = status;
}

// Steps libFLAC until a frame has added samples or decoding is over. The last step may do both, so
// true can come back with finished already set; the next call then returns false.
bool FlacReader::decodeMore()
{
    if (finished)
        return false;
    const auto before = framesDecoded;
    while (framesDecoded == before && ! finished)
    {
        const auto going = FLAC__stream_decoder_process_single (decoder);
        const auto state = FLAC__stream_decoder_get_state (decoder);
        FLAC__uint64 position = 0;
        // Moved on after a step that added samples and not otherwise, so that bytes read later
        // without making a whole frame count as trailing in judgeEnd.
        if (framesDecoded != before && FLAC__stream_decoder_get_decode_position (decoder, &position))
            wholeFramesEnd = position;
        if (! going || damage() || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED
            || (totalFrames > 0 && (std::uint64_t) framesDecoded >= totalFrames))
        {
            finished = true;
            judgeEnd();
        }
    }
    return framesDecoded > before;
}

void FlacReader::judgeEnd()
{
    // Whatever follows the promised frames is not read, as after a WAV's data chunk.
    if (damage() || (totalFrames > 0 && (std::uint64_t) framesDecoded >= totalFrames))
        return;
    // Both counts include the rebuilt header. If the last whole frame ends at 5000 and handedOver
    // is 5128, the 128 trailing bytes pass as a tag when they start with TAG.
    const auto trailing = handedOver - std::min (handedOver, wholeFramesEnd);
    const bool id3v1Tag = totalFrames == 0 && trailing == id3v1Bytes && lastBytes.size() == id3v1Bytes
                          && lastBytes[0] == 'T' && lastBytes[1] == 'A' && lastBytes[2] == 'G';
    // A stream of known length that falls short without an error gets no damage here; readSamples
    // notes where it ended.
    if (error && ! id3v1Tag)
        noteDamage (damaged (errorWords (*error)));
    else if (totalFrames == 0 && (endedInsideFrame || trailing > 0) && ! id3v1Tag)
        noteDamage ("it ends inside a frame", true);
}

// Fills the asked range from the decoded buffer, decoding more as it runs out. Null entries in
// destChannels are skipped, and numDestChannels must not exceed the stream's channels, since it
// indexes decoded.
bool FlacReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples)
{
    if (startSampleInFile < nextFrame)
        return false; // a source is never read back

    const auto frameEnd = startSampleInFile + numSamples;
    int got = 0;
    while (nextFrame < frameEnd)
    {
        const auto buffered = (std::int64_t) (decoded.empty() ? 0 : decoded[0].size() - decodedStart);
        if (buffered == 0)
        {
            // Emptied before decoding because takeFrame appends; the buffers thus hold one block
            // at most.
            for (auto& samples : decoded)
                samples.clear();
            decodedStart = 0;
            if (! decodeMore())
                break;
            continue;
        }
        // A start ahead of nextFrame is reached by dropping samples: with 4096 buffered, nextFrame
        // 0 and 512 wanted from 1000, skipped is 1000, taken is 512 and decodedStart moves to
        // 1512.
        const auto skipped = std::min (buffered, std::max<std::int64_t> (0, startSampleInFile - nextFrame));
        const auto taken = (int) std::min<std::int64_t> (buffered - skipped, frameEnd - nextFrame - skipped);
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (auto* destination = destChannels[channel])
                std::copy_n (decoded[(std::size_t) channel].begin() + (std::ptrdiff_t) (decodedStart + (std::size_t) skipped), taken,
                             destination + startOffsetInDestBuffer + got);
        decodedStart += (std::size_t) (skipped + taken);
        nextFrame += skipped + taken;
        got += taken;
    }

    // Short of the total, or with no total given, this is where the data ended. Reading past a
    // total that was fully delivered is not noted.
    if (got < numSamples && (totalFrames == 0 || (std::uint64_t) nextFrame < totalFrames))
        noteEnd (nextFrame);
    // The rest of the range is silenced and the read still succeeds, so a shortfall shows in what
    // was noted and not in the return value.
    for (int channel = 0; channel < numDestChannels; ++channel)
        if (auto* destination = destChannels[channel])
            std::fill (destination + startOffsetInDestBuffer + got, destination + startOffsetInDestBuffer + numSamples, 0);
    return true;
}

} // namespace vell::render
