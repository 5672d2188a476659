#include "AudioFileWriter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace vell::render
{
namespace
{
    std::unique_ptr<juce::AudioFormat> formatFor (Container container)
    {
        switch (container)
        {
            case Container::wav: return std::make_unique<juce::WavAudioFormat>();
            case Container::aiff: return std::make_unique<juce::AiffAudioFormat>();
            case Container::flac: return std::make_unique<juce::FlacAudioFormat>();
        }
        return nullptr;
    }

    void putLittle16 (std::uint8_t* at, std::uint32_t value)
    {
        at[0] = (std::uint8_t) value;
        at[1] = (std::uint8_t) (value >> 8);
    }

    void putLittle32 (std::uint8_t* at, std::uint32_t value)
    {
        putLittle16 (at, value & 0xffff);
        putLittle16 (at + 2, value >> 16);
    }

    std::uint32_t little32 (const std::uint8_t* at)
    {
        return (std::uint32_t) at[0] | (std::uint32_t) at[1] << 8 | (std::uint32_t) at[2] << 16 | (std::uint32_t) at[3] << 24;
    }

    // Where the framework's WAV header puts its JUNK and format chunks, and their size.
    constexpr int formatChunksStart = 12, formatChunksLength = 84;

    // For mono and stereo float, the framework writes a bare 16-byte format chunk, which leaves
    // out the extension size every non-PCM WAV carries (readers such as sox warn about it), and
    // no 'fact' chunk. It pads the header to a fixed size with a JUNK chunk, so the full format
    // chunk, a 'fact' chunk and a smaller JUNK fit in the same 84 bytes: nothing after them
    // moves. False, and nothing changed, when the bytes are not laid out that way.
    bool giveFloatTheFullFormatChunk (std::uint8_t* header, std::uint32_t frames)
    {
        const bool asExpected = std::memcmp (header, "JUNK", 4) == 0 && little32 (header + 4) == 52
                                && std::memcmp (header + 60, "fmt ", 4) == 0 && little32 (header + 64) == 16
                                && header[68] == 3 && header[69] == 0;
        if (! asExpected)
            return false; // already extensible (RF64), or written some other way

        std::uint8_t format[16];
        std::memcpy (format, header + 68, sizeof (format));

        std::uint8_t rewritten[formatChunksLength] = {};
        auto* at = rewritten;
        std::memcpy (at, "fmt ", 4);
        putLittle32 (at + 4, 18);
        std::memcpy (at + 8, format, sizeof (format));
        putLittle16 (at + 24, 0); // no extension bytes follow
        at += 26;
        std::memcpy (at, "fact", 4);
        putLittle32 (at + 4, 4);
        putLittle32 (at + 8, frames);
        at += 12;
        std::memcpy (at, "JUNK", 4);
        putLittle32 (at + 4, (std::uint32_t) (rewritten + formatChunksLength - at - 8));

        std::memcpy (header, rewritten, sizeof (rewritten));
        return true;
    }

    // What a WAV header says when the length is not known: every size as large as it goes.
    constexpr std::uint32_t lengthLeftOpen = 0xffffffff;

    // How much of the stream's start goes out in one write: PIPE_BUF, which a pipe delivers
    // whole. Readers that sniff the format of a pipe read its first bytes once and put them
    // back to read again, which only works when that first read got them all (sox looks at 256
    // bytes): a header written alone, a hundred bytes or so, is often all that first read gets,
    // and the reader then finds no header at all.
    constexpr size_t startInOneWrite = PIPE_BUF;

    // A writer's output on a stream that cannot go back (a pipe, a terminal). The framework's
    // writers finish their headers by going back to them; here that is refused, and whatever a
    // writer writes after the refusal (the header again, at the end) is dropped, so the stream
    // holds the header written first and the data. A WAV header goes out with its sizes left
    // open, as readers of piped WAV expect, instead of claiming no data at all; a FLAC stream's
    // first header already says its length is unknown. The start is held back until there is
    // enough of it for one write of startInOneWrite bytes, or until the stream ends.
    class ForwardOnlyOutput final : public juce::OutputStream
    {
    public:
        ForwardOnlyOutput (std::unique_ptr<juce::OutputStream> destination, Container containerWritten, bool floatSamples)
            : out (std::move (destination)), patchWavHeader (containerWritten == Container::wav), floatingPoint (floatSamples)
        {
        }

        ~ForwardOnlyOutput() override { sendStart(); }

        // What is held back stays held: a flush must not send the header on its own.
        void flush() override { out->flush(); }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (newPosition == position)
                return true;
            wentBack = true;
            return false;
        }

        bool write (const void* data, size_t size) override
        {
            if (wentBack)
                return true;
            position += (juce::int64) size;
            if (startSent)
                return out->write (data, size);

            start.insert (start.end(), static_cast<const std::uint8_t*> (data), static_cast<const std::uint8_t*> (data) + size);
            if (patchWavHeader && ! headerPatched)
            {
                const auto dataChunk = endOfDataChunkHeader();
                if (! dataChunk)
                    return true;

                putLittle32 (start.data() + 4, lengthLeftOpen);
                putLittle32 (start.data() + *dataChunk - 4, lengthLeftOpen);
                if (floatingPoint && start.size() >= formatChunksStart + formatChunksLength)
                    giveFloatTheFullFormatChunk (start.data() + formatChunksStart, lengthLeftOpen);
                headerPatched = true;
            }
            return start.size() < startInOneWrite || sendStart();
        }

    private:
        // Where the samples begin, once the bytes so far reach that far.
        std::optional<size_t> endOfDataChunkHeader() const
        {
            for (size_t at = 12; at + 8 <= start.size(); at += 8 + little32 (start.data() + at + 4))
                if (std::memcmp (start.data() + at, "data", 4) == 0)
                    return at + 8;
            return std::nullopt;
        }

        bool sendStart()
        {
            if (startSent)
                return true;
            startSent = true;
            const auto first = std::min (start.size(), startInOneWrite);
            const bool sent = out->write (start.data(), first) && out->write (start.data() + first, start.size() - first);
            start = {};
            return sent;
        }

        std::unique_ptr<juce::OutputStream> out;
        const bool patchWavHeader, floatingPoint;
        std::vector<std::uint8_t> start;
        bool headerPatched = false, startSent = false, wentBack = false;
        juce::int64 position = 0;
    };
} // namespace

std::variant<std::unique_ptr<AudioFileWriter>, std::string> AudioFileWriter::create (OutputFile& file, const Settings& settings)
{
    auto format = formatFor (settings.container);
    auto stream = file.makeStream();
    if (! file.canSeek())
    {
        // AIFF has no way to say its length is not known yet.
        if (settings.container == Container::aiff)
            return file.failure ("AIFF cannot be written as a stream (its header must hold the length); name it .wav or .flac");
        stream = std::make_unique<ForwardOnlyOutput> (std::move (stream), settings.container, settings.format == SampleFormat::float32);
    }
    const auto layout = settings.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), settings.sampleRate, layout, bitsPerSample (settings.format), {}, 0));
    if (writer == nullptr)
        return file.failure (std::string ("the ") + containerName (settings.container) + " writer refused "
                             + std::to_string (bitsPerSample (settings.format)) + "-bit samples at this rate");
    stream.release(); // the writer owns it now

    return std::unique_ptr<AudioFileWriter> (new AudioFileWriter (file, settings, std::move (writer)));
}

AudioFileWriter::AudioFileWriter (OutputFile& fileToWrite, const Settings& settingsToUse,
                                  std::unique_ptr<juce::AudioFormatWriter> writerToUse)
    : file (fileToWrite), settings (settingsToUse), writer (std::move (writerToUse))
{
    if (settings.format == SampleFormat::float32)
        return;

    const bool dither = settings.dither && settings.format == SampleFormat::pcm16;
    for (int ch = 0; ch < settings.numChannels; ++ch)
    {
        quantisers.emplace_back (bitsPerSample (settings.format), dither, ch);
        integers.emplace_back ((size_t) settings.largestBlock);
    }
}

bool AudioFileWriter::write (juce::AudioBuffer<float>& block, int numFrames)
{
    framesWritten += numFrames;
    if (quantisers.empty())
        return writer->writeFromAudioSampleBuffer (block, 0, numFrames);

    // Integers left-justified in 32 bits: at most 24 significant bits, which a float holds exactly.
    constexpr double fullScale = 2147483648.0;
    const int* channels[2] = {};
    for (int ch = 0; ch < settings.numChannels; ++ch)
    {
        float* samples = block.getWritePointer (ch);
        auto& quantise = quantisers[(size_t) ch];
        auto& out = integers[(size_t) ch];
        for (int i = 0; i < numFrames; ++i)
        {
            out[(size_t) i] = quantise (samples[i]);
            samples[i] = (float) ((double) out[(size_t) i] / fullScale);
        }
        channels[ch] = out.data();
    }
    return writer->write (channels, numFrames);
}

std::int64_t AudioFileWriter::clippedSamples() const noexcept
{
    std::int64_t total = 0;
    for (const auto& quantise : quantisers)
        total += quantise.clippedSamples();
    return total;
}

void AudioFileWriter::finish()
{
    writer.reset(); // writes the final header
    if (settings.container == Container::wav && settings.format == SampleFormat::float32)
        giveFloatWavTheFullFormatChunk();
}

bool AudioFileWriter::giveFloatWavTheFullFormatChunk()
{
    std::uint8_t header[formatChunksLength];
    if (! file.readBack (formatChunksStart, header, sizeof (header)))
        return false; // a stream: its header went out with the data
    return giveFloatTheFullFormatChunk (header, (std::uint32_t) framesWritten)
           && file.rewrite (formatChunksStart, header, sizeof (header));
}

} // namespace vell::render
