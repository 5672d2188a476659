#include "InputFile.h"

#include "FileIdentity.h"
#include "OutputFile.h"
#include "SystemError.h"

#include <cerrno>
#include <cstdio>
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

std::variant<InputFile, std::string> openInputFile (const std::string& path, bool allowTruncated)
{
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
            return quotedPath (path) + " is cut short: its header promises " + secondsText (input.promisedFrames, reader->sampleRate)
                   + " of audio but it holds " + secondsText (*present, reader->sampleRate)
                   + " (" + std::to_string (*present) + " frames); --allow-truncated renders what is there";
        input.frames = *present;
    }

    return input;
}

} // namespace vell::render
