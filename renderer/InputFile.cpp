/*
 * Turns a path or a byte source into a reader with its length settled, or into one line saying why
 * it cannot be rendered. openInputFile takes standard input or checks and opens a regular file,
 * and openInputSource does the rest for both: it chooses a reader by the first bytes, checks
 * channels and rate, and compares the frames promised with those present. What shows only during
 * decoding, such as damage inside a FLAC stream or where a pipe stops, is asked of the InputFile
 * later through damageRefusal and framesHeldIfEnded.
 */
#include "InputFile.h"

#include "AiffHeader.h"
#include "ChunkId.h"
#include "FileIdentity.h"
#include "FlacReader.h"
#include "OutputFile.h"
#include "PcmReader.h"
#include "SystemError.h"
#include "WaveHeader.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace vell::render
{
namespace
{
    constexpr const char* unknownFormat = "not a WAV, AIFF, FLAC or Ogg Vorbis file";

    // What a stream of unknown length is taken to hold until it ends.
    constexpr std::int64_t openEndedFrames = std::numeric_limits<std::int32_t>::max() * (std::int64_t) 1024;

    std::string cannotRead (const std::string& path, const std::string& reason)
    {
        return "cannot read " + quotedPath (path) + ": " + reason;
    }

    std::string secondsText (std::int64_t frames, double sampleRate)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.3f s", (double) frames / sampleRate);
        return text;
    }

    // A file of known length holds what is left of it; a stream shows its length as it ends.
    void settleLength (PcmLayout& layout, const ByteSource& source)
    {
        const auto left = source.remaining();
        if (! left)
            return;
        // An incomplete last frame is not counted: 1002 bytes left at 4 a frame give 250. A larger
        // chunkFrames comes down to that, while a promise from the header stays, so the shortfall
        // can still be seen.
        const auto present = *left / layout.bytesPerFrame();
        if (! layout.promisedFrames)
            layout.promisedFrames = present;
        if (! layout.chunkFrames || present < *layout.chunkFrames)
            layout.chunkFrames = present;
    }

    // Ogg Vorbis is left to the framework's decoder, which seeks: the whole stream is read
    // into memory first, from a file and a pipe alike.
    std::unique_ptr<juce::AudioFormatReader> oggReader (ByteSource& source, const unsigned char* head, std::size_t headSize)
    {
        // The bytes already taken go in first, as the source will not give them again. The true
        // below has JUCE delete the stream if no reader comes of it, and readerFor then reports an
        // unknown format.
        juce::MemoryBlock bytes (head, headSize);
        unsigned char chunk[65536];
        while (const auto got = source.read (chunk, sizeof (chunk)))
            bytes.append (chunk, got);
        return std::unique_ptr<juce::AudioFormatReader> (
            juce::OggVorbisAudioFormat().createReaderFor (new juce::MemoryInputStream (std::move (bytes)), true));
    }

    // The header and reader for what the first twelve bytes show; the string is the reason.
    std::variant<std::unique_ptr<juce::AudioFormatReader>, std::string> readerFor (ByteSource& source)
    {
        // Zeroed, so that comparing the tags of a shorter file reads defined bytes; headSize then
        // decides whether a match counts.
        unsigned char head[12] = {};
        const auto headSize = source.read (head, sizeof (head));

        const bool riff = isChunk (head, "RIFF"), rf64 = isChunk (head, "RF64") || isChunk (head, "BW64");
        const bool aiff = isChunk (head, "FORM") && (isChunk (head + 8, "AIFF") || isChunk (head + 8, "AIFC"));
        if (headSize == sizeof (head) && (((riff || rf64) && isChunk (head + 8, "WAVE")) || aiff))
        {
            auto header = aiff ? readAiffHeader (source, isChunk (head + 8, "AIFC")) : readWaveHeader (source, rf64);
            if (auto* reason = std::get_if<std::string> (&header))
                return *reason;
            auto& layout = std::get<PcmLayout> (header);
            settleLength (layout, source);
            return std::make_unique<PcmReader> (source, layout, aiff ? "AIFF file" : "WAV file");
        }

        // An ID3 tag may stand before other formats too: FlacReader::open skips it, and refuses in
        // the same words as here if no FLAC stream follows.
        if (headSize >= 4 && (isChunk (head, "fLaC") || (head[0] == 'I' && head[1] == 'D' && head[2] == '3')))
        {
            auto opened = FlacReader::open (source, std::vector<unsigned char> (head, head + headSize));
            if (auto* reason = std::get_if<std::string> (&opened))
                return *reason;
            return std::unique_ptr<juce::AudioFormatReader> (std::move (std::get<std::unique_ptr<FlacReader>> (opened)));
        }

        if (headSize >= 4 && isChunk (head, "OggS"))
            if (auto reader = oggReader (source, head, headSize))
                return reader;

        return std::string (unknownFormat);
    }
} // namespace

// There is no answer for the framework's Ogg reader, which is not a SampleReader.
std::optional<std::int64_t> InputFile::framesHeldIfEnded (std::int64_t) const
{
    if (sampleReader == nullptr)
        return std::nullopt;
    return sampleReader->framesHeld();
}

// Damage not marked cutOff refuses the file whatever the flag says; allowTruncated lets through
// the kind that is.
std::optional<std::string> InputFile::damageRefusal (const std::string& path, bool allowTruncated) const
{
    if (sampleReader == nullptr || ! sampleReader->damage())
        return std::nullopt;
    const auto& damage = *sampleReader->damage();
    if (! damage.cutOff)
        return cannotRead (path, damage.why);
    if (allowTruncated)
        return std::nullopt;
    return quotedPath (path) + " is cut short: " + damage.why + "; --allow-truncated renders what is there";
}

// The frame count is given because the seconds are rounded: 47999 of 48000 frames at 48000 Hz
// reads as 1.000 s on both sides.
std::string cutShortMessage (const std::string& path, std::int64_t promisedFrames, std::int64_t present, double sampleRate)
{
    return quotedPath (path) + " is cut short: its header promises " + secondsText (promisedFrames, sampleRate)
           + " of audio but it holds " + secondsText (present, sampleRate) + " (" + std::to_string (present)
           + " frames); --allow-truncated renders what is there";
}

std::variant<InputFile, std::string> openInputSource (std::unique_ptr<ByteSource> source, const std::string& path,
                                                      bool allowTruncated)
{
    InputFile input;
    // The readers refer to the source, so it is stored first. Source and reader both live on the
    // heap, so moving the InputFile out leaves that reference and sampleReader valid.
    input.source = std::move (source);
    auto made = readerFor (*input.source);
    if (auto* reason = std::get_if<std::string> (&made))
        return cannotRead (path, *reason);
    input.reader = std::move (std::get<std::unique_ptr<juce::AudioFormatReader>> (made));
    input.sampleReader = dynamic_cast<SampleReader*> (input.reader.get());

    const auto& reader = *input.reader;
    if (reader.numChannels < 1 || reader.numChannels > 2)
        return quotedPath (path) + " has " + std::to_string (reader.numChannels) + " channels; only mono and stereo can be rendered";
    // Written as a negation so that a NaN rate is refused along with zero and negative ones;
    // cutShortMessage later divides by the rate.
    if (! (reader.sampleRate > 0.0))
        return quotedPath (path) + " has no valid sample rate";
    // The engine sizes its delay lines by the rate, so a header's made-up rate would ask for
    // gigabytes before the first sample; no converter or interface runs above this one.
    if (reader.sampleRate > highestSampleRate)
        return quotedPath (path) + " has a sample rate of " + std::to_string ((long long) reader.sampleRate)
               + " Hz; the renderer renders up to " + std::to_string ((long long) highestSampleRate) + " Hz";

    if (auto* pcm = dynamic_cast<PcmReader*> (input.reader.get()))
    {
        input.lengthUnknown = pcm->lengthUnknown();
        input.promisedFrames = pcm->promisedFrames();
        // A stream shows what it holds only as it ends, even where its data chunk promises less
        // than its header: the count the refusal gives must be what a file of the same bytes holds.
        input.frames = input.source->length() ? pcm->framesPresent() : input.promisedFrames;
    }
    else if (auto* flac = dynamic_cast<FlacReader*> (input.reader.get()))
    {
        // The total is STREAMINFO's promise; no frame has been decoded yet to show whether they
        // are all there.
        input.lengthUnknown = ! flac->lengthKnown();
        input.promisedFrames = input.frames = reader.lengthInSamples;
    }
    else
        input.promisedFrames = input.frames = reader.lengthInSamples;

    // Replaces the 0 that a FLAC stream of unknown length reports. With both counts equal, the
    // check below does not take it for cut short.
    if (input.lengthUnknown)
        input.promisedFrames = input.frames = openEndedFrames;
    // The counts can differ here for PCM data whose source knows its length. With allowTruncated
    // both are kept as they are.
    if (input.frames < input.promisedFrames)
    {
        if (! allowTruncated)
            return cutShortMessage (path, input.promisedFrames, input.frames, reader.sampleRate);
    }
    return input;
}

std::variant<InputFile, std::string> openInputFile (const std::string& path, bool allowTruncated)
{
    if (path == standardStreamName)
        return openInputSource (std::make_unique<DescriptorSource> (STDIN_FILENO), path, allowTruncated);

    std::string whyNot;
    const auto resolved = resolvePath (path, whyNot);
    if (! resolved)
        return cannotRead (path, whyNot);
    if (resolved->kind == ResolvedPath::Kind::missing)
        return cannotRead (path, "no such file");
    if (resolved->kind == ResolvedPath::Kind::directory)
        return cannotRead (path, "it is a directory");
    // Refused before ::open, which would wait on a named pipe until something opened it for
    // writing.
    if (resolved->kind != ResolvedPath::Kind::regular)
        return cannotRead (path, "it is not a regular file");

    const auto descriptor = ::open (resolved->path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is read at once, before another system call can change it. The message names the path
    // as it was given, though the resolved one was opened.
    if (descriptor < 0)
        return cannotRead (path, systemReason (errno));
    return openInputSource (std::make_unique<DescriptorSource> (descriptor, true), path, allowTruncated);
}

} // namespace vell::render
