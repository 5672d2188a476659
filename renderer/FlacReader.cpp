#include "FlacReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vell::render
{

FlacReader::FlacReader (ByteSource& sourceToRead, std::vector<unsigned char> firstBytes)
    : SampleReader (nullptr, "FLAC file"), source (sourceToRead), head (std::move (firstBytes))
{
}

FlacReader::~FlacReader()
{
    if (decoder != nullptr)
        FLAC__stream_decoder_delete (decoder);
}

std::variant<std::unique_ptr<FlacReader>, std::string> FlacReader::open (ByteSource& source, std::vector<unsigned char> head)
{
    std::unique_ptr<FlacReader> reader (new FlacReader (source, std::move (head)));
    reader->decoder = FLAC__stream_decoder_new();
    if (reader->decoder == nullptr
        || FLAC__stream_decoder_init_stream (reader->decoder, readBytes, nullptr, nullptr, nullptr, nullptr, takeFrame,
                                             takeMetadata, noteError, reader.get())
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::string ("the FLAC decoder could not be started");

    // Through the metadata blocks to STREAMINFO and on to the first frame.
    FLAC__stream_decoder_process_until_end_of_metadata (reader->decoder);
    if (! reader->sawStreamInfo)
        return std::string (source.ended() ? "it ends before its sample data" : "not a WAV, AIFF, FLAC or Ogg Vorbis file");

    return reader;
}

FLAC__StreamDecoderReadStatus FlacReader::readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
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
    return given == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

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
    // A frame that contradicts STREAMINFO is damage, not a change of format.
    if (! reader.sawStreamInfo || header.channels != reader.numChannels || header.bits_per_sample != reader.bitsPerSample)
    {
        reader.broken = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    auto frames = (std::uint64_t) header.blocksize;
    if (reader.totalFrames > 0)
        frames = std::min<std::uint64_t> (frames, reader.totalFrames - std::min (reader.totalFrames, (std::uint64_t) reader.framesDecoded));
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

void FlacReader::noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
{
    static_cast<FlacReader*> (self)->broken = true;
}

bool FlacReader::decodeMore()
{
    if (finished)
        return false;
    const auto before = framesDecoded;
    while (framesDecoded == before && ! finished)
    {
        const auto going = FLAC__stream_decoder_process_single (decoder);
        const auto state = FLAC__stream_decoder_get_state (decoder);
        if (! going || broken || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED
            || (totalFrames > 0 && (std::uint64_t) framesDecoded >= totalFrames))
            finished = true;
    }
    return framesDecoded > before;
}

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
            for (auto& samples : decoded)
                samples.clear();
            decodedStart = 0;
            if (! decodeMore())
                break;
            continue;
        }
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

    if (got < numSamples && (totalFrames == 0 || (std::uint64_t) nextFrame < totalFrames))
        noteEnd (nextFrame);
    for (int channel = 0; channel < numDestChannels; ++channel)
        if (auto* destination = destChannels[channel])
            std::fill (destination + startOffsetInDestBuffer + got, destination + startOffsetInDestBuffer + numSamples, 0);
    return true;
}

} // namespace vell::render
