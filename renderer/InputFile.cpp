#include "InputFile.h"

#include "FileIdentity.h"
#include "OutputFile.h"
#include "SystemError.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>
#include <unistd.h>

namespace vell::render
{
namespace
{
    std::string cannotRead (const std::string& path, const std::string& reason)
    {
        return "cannot read " + quotedPath (path) + ": " + reason;
    }

    enum class Layout
    {
        riff,
        aiff,
        other
    };

    bool isId (int read, const char* id)
    {
        return read == (int) juce::ByteOrder::littleEndianInt (id);
    }

    Layout layoutOf (juce::InputStream& in)
    {
        in.setPosition (0);
        const auto form = in.readInt();
        in.readInt();
        const auto type = in.readInt();
        if ((isId (form, "RIFF") || isId (form, "RF64")) && isId (type, "WAVE"))
            return Layout::riff;
        if (isId (form, "FORM") && (isId (type, "AIFF") || isId (type, "AIFC")))
            return Layout::aiff;
        return Layout::other;
    }

    // The chunk walk the readers do too, which they keep to themselves: where the content of
    // the first chunk called `id` begins.
    std::optional<std::int64_t> findChunk (juce::InputStream& in, Layout layout, const char* id)
    {
        in.setPosition (12);
        while (! in.isExhausted())
        {
            const auto found = in.readInt();
            const auto size = (std::uint32_t) (layout == Layout::riff ? in.readInt() : in.readIntBigEndian());
            const auto contentStart = in.getPosition();
            if (isId (found, id))
                return contentStart;
            if (! in.setPosition (contentStart + (juce::int64) size + (size & 1)))
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Where the sample data of an uncompressed WAV or AIFF begins.
    std::optional<std::int64_t> sampleDataStart (juce::InputStream& in)
    {
        const auto layout = layoutOf (in);
        if (layout == Layout::riff)
            return findChunk (in, layout, "data");
        if (layout != Layout::aiff)
            return std::nullopt;

        const auto sound = findChunk (in, layout, "SSND");
        if (! sound)
            return std::nullopt;
        return *sound + 8 + (std::uint32_t) in.readIntBigEndian();
    }

    // The sample width a WAV's format chunk declares, for a file the framework turned down.
    std::optional<int> wavBitsPerSample (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || layoutOf (in) != Layout::riff)
            return std::nullopt;
        const auto format = findChunk (in, Layout::riff, "fmt ");
        if (! format)
            return std::nullopt;
        in.setPosition (*format + 14);
        return (int) (std::uint16_t) in.readShort();
    }

    // Whole frames of sample data really in the file, for the formats whose header states a
    // length that a cut-off file no longer has.
    std::optional<std::int64_t> framesPresent (const juce::File& file, const juce::AudioFormatReader& reader)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return std::nullopt;

        const auto start = sampleDataStart (in);
        const auto bytesPerFrame = (std::int64_t) reader.numChannels * reader.bitsPerSample / 8;
        if (! start || bytesPerFrame <= 0)
            return std::nullopt;

        return std::max<std::int64_t> (0, (in.getTotalLength() - *start) / bytesPerFrame);
    }

    std::string secondsText (std::int64_t frames, double sampleRate)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.3f s", (double) frames / sampleRate);
        return text;
    }
} // namespace

int ForwardOnlyStream::read (void* destination, int maxBytes)
{
    if (! skipTo (target))
        return 0;
    auto* bytes = static_cast<char*> (destination);
    int total = 0;
    while (total < maxBytes && ! ended)
    {
        const auto got = ::read (descriptor, bytes + total, (size_t) (maxBytes - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            total += (int) got;
    }
    consumed += total;
    target = consumed;
    return total;
}

bool ForwardOnlyStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < consumed)
        return false;
    target = lastRequest = newPosition;
    return true;
}

bool ForwardOnlyStream::skipTo (std::int64_t position)
{
    char discarded[4096];
    while (consumed < position && ! ended)
    {
        const auto got = ::read (descriptor, discarded, (size_t) std::min<std::int64_t> (sizeof (discarded), position - consumed));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            consumed += got;
    }
    return consumed == position;
}

std::optional<std::int64_t> InputFile::framesHeldIfEnded (std::int64_t firstFrame) const
{
    if (stream == nullptr || ! stream->reachedEnd())
        return std::nullopt;
    const auto bytesPerFrame = (std::int64_t) reader->numChannels * reader->bitsPerSample / 8;
    return firstFrame + std::max<std::int64_t> (0, stream->bytesAfterLastRequest()) / bytesPerFrame;
}

namespace
{
    // Writers into a pipe cannot go back to the header, so they leave the length open: zero, or
    // as large as the field holds (some stop just short of 2 GiB).
    bool leavesLengthOpen (std::int64_t dataBytes)
    {
        return dataBytes == 0 || dataBytes >= 0x7ffff000;
    }

    std::variant<InputFile, std::string> openStandardInput()
    {
        const std::string path = standardStreamName;
        auto* stream = new ForwardOnlyStream (STDIN_FILENO);
        InputFile input;
        input.reader.reset (juce::WavAudioFormat().createReaderFor (stream, true));
        if (input.reader == nullptr)
            return cannotRead (path, "standard input is not a WAV stream");
        input.stream = stream;

        auto& reader = *input.reader;
        if (reader.numChannels < 1 || reader.numChannels > 2)
            return quotedPath (path) + " has " + std::to_string (reader.numChannels) + " channels; only mono and stereo can be rendered";
        if (! (reader.sampleRate > 0.0) || reader.bitsPerSample < 8)
            return cannotRead (path, "the WAV stream names no sample rate or sample width the renderer reads");

        const auto bytesPerFrame = (std::int64_t) reader.numChannels * reader.bitsPerSample / 8;
        input.lengthUnknown = leavesLengthOpen (reader.lengthInSamples * bytesPerFrame);
        if (input.lengthUnknown)
            reader.lengthInSamples = std::numeric_limits<std::int32_t>::max() * (std::int64_t) 1024;
        input.frames = input.promisedFrames = reader.lengthInSamples;
        return input;
    }
} // namespace

std::string cutShortMessage (const std::string& path, std::int64_t promisedFrames, std::int64_t present, double sampleRate)
{
    return quotedPath (path) + " is cut short: its header promises " + secondsText (promisedFrames, sampleRate)
           + " of audio but it holds " + secondsText (present, sampleRate) + " (" + std::to_string (present)
           + " frames); --allow-truncated renders what is there";
}

std::variant<InputFile, std::string> openInputFile (const std::string& path, bool allowTruncated)
{
    if (path == standardStreamName)
        return openStandardInput();

    std::string whyNot;
    const auto resolved = resolvePath (path, whyNot);
    if (! resolved)
        return cannotRead (path, whyNot);
    if (resolved->kind == ResolvedPath::Kind::missing)
        return cannotRead (path, "no such file");
    if (resolved->kind == ResolvedPath::Kind::directory)
        return cannotRead (path, "it is a directory");
    if (resolved->kind != ResolvedPath::Kind::regular)
        return cannotRead (path, "it is not a regular file");
    if (::access (resolved->path.c_str(), R_OK) != 0)
        return cannotRead (path, systemReason (errno));

    const juce::File file (juce::String (resolved->path));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    InputFile input;
    input.reader.reset (formats.createReaderFor (file));
    auto& reader = input.reader;

    if (reader == nullptr)
    {
        // The framework's WAV reader stops at 32-bit samples.
        if (const auto bits = wavBitsPerSample (file); bits && *bits > 32)
            return cannotRead (path, "a WAV file of " + std::to_string (*bits) + "-bit samples, which the renderer "
                                     "cannot read; convert it to 32-bit float first");
        return cannotRead (path, "not a WAV, AIFF, FLAC or Ogg Vorbis file");
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return quotedPath (path) + " has " + std::to_string (reader->numChannels)
               + " channels; only mono and stereo can be rendered";
    if (! (reader->sampleRate > 0.0))
        return quotedPath (path) + " has no valid sample rate";

    input.promisedFrames = reader->lengthInSamples;
    input.frames = reader->lengthInSamples;
    if (const auto present = framesPresent (file, *reader); present && *present < input.frames)
    {
        if (! allowTruncated)
            return cutShortMessage (path, input.promisedFrames, *present, reader->sampleRate);
        input.frames = *present;
    }

    return input;
}

} // namespace vell::render
