/*
 * Converts between 32-bit float WAV files and audio held as one vector per channel. Reading loads
 * the whole file, walks its chunks to find the format and the samples, then separates the
 * interleaved frames. Writing does the reverse, assembling header and samples in memory before the
 * file is opened. Header fields go through little-endian helpers, while sample bits are copied
 * unchanged in both directions.
 */
#include "WavFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vell::host
{
namespace
{
    constexpr std::uint16_t formatIeeeFloat = 3;
    constexpr std::uint16_t formatExtensible = 0xFFFE;

    using File = std::unique_ptr<std::FILE, int (*) (std::FILE*)>;

    // Assembling by shifts makes the result independent of the machine's byte order: 44 AC 00 00
    // reads as 44100. Each byte is widened first, as a shift by 24 could overflow a promoted int.
    std::uint32_t little32 (const std::uint8_t* bytes)
    {
        return (std::uint32_t) bytes[0] | (std::uint32_t) bytes[1] << 8 | (std::uint32_t) bytes[2] << 16
             | (std::uint32_t) bytes[3] << 24;
    }

    std::uint16_t little16 (const std::uint8_t* bytes)
    {
        return (std::uint16_t) (bytes[0] | bytes[1] << 8);
    }

    std::vector<std::uint8_t> readWholeFile (const std::string& path)
    {
        // The deleter closes the file on every way out, including exceptions, and is not run for a
        // null pointer.
        File file (std::fopen (path.c_str(), "rb"), &std::fclose);
        if (file == nullptr)
            throw std::runtime_error ("cannot open " + path);
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[65536];
        for (std::size_t count; (count = std::fread (buffer, 1, sizeof (buffer), file.get())) > 0;)
            bytes.insert (bytes.end(), buffer, buffer + count);
        return bytes;
    }

    void put32 (std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back ((std::uint8_t) (value >> (8 * i)));
    }

    void put16 (std::vector<std::uint8_t>& out, std::uint16_t value)
    {
        out.push_back ((std::uint8_t) value);
        out.push_back ((std::uint8_t) (value >> 8));
    }

    void putTag (std::vector<std::uint8_t>& out, const char* tag)
    {
        // Exactly four characters are copied, without a terminator, so shorter tags need their
        // padding space, as in "fmt ".
        out.insert (out.end(), tag, tag + 4);
    }
} // namespace

Audio readFloatWav (const std::string& path)
{
    const auto bytes = readWholeFile (path);
    // Bytes 4 to 7 hold the RIFF size, which is not compared with anything here. Testing the
    // length first keeps both comparisons inside the buffer.
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error (path + " is not a WAV file");

    int numChannels = 0;
    Audio audio;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;

    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto* chunk = bytes.data() + at;
        const std::size_t size = little32 (chunk + 4);
        // The size comes from the file, so it is checked before anything reads the chunk's body.
        if (at + 8 + size > bytes.size())
            throw std::runtime_error (path + " ends inside a chunk");

        if (std::memcmp (chunk, "fmt ", 4) == 0 && size >= 16)
        {
            // Offsets count from the chunk's start, including its 8-byte header: tag at 8,
            // channels at 10, rate at 12, bits per sample at 22.
            auto format = little16 (chunk + 8);
            if (format == formatExtensible && size >= 40)
                format = little16 (chunk + 8 + 24); // the sub-format GUID starts with the format tag
            numChannels = little16 (chunk + 10);
            audio.sampleRate = little32 (chunk + 12);
            if (format != formatIeeeFloat || little16 (chunk + 22) != 32)
                throw std::runtime_error (path + " does not hold 32-bit float samples");
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            // This points into bytes rather than copying, so bytes must stay unchanged until the
            // samples are taken out. If there are several data chunks, the last one counts.
            samples = chunk + 8;
            sampleBytes = size;
        }
        // Chunks start on even offsets: a body of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }

    // Checked after the walk, so the format and data chunks may come in either order.
    if (numChannels < 1 || samples == nullptr)
        throw std::runtime_error (path + " has no format or no data chunk");

    // An incomplete last frame is dropped: 20 bytes of stereo give 2 frames.
    const auto numFrames = sampleBytes / (4 * (std::size_t) numChannels);
    audio.channels.assign ((std::size_t) numChannels, std::vector<float> (numFrames));
    for (std::size_t frame = 0; frame < numFrames; ++frame)
        for (std::size_t ch = 0; ch < (std::size_t) numChannels; ++ch)
            std::memcpy (&audio.channels[ch][frame], samples + 4 * (frame * (std::size_t) numChannels + ch), 4);
    return audio;
}

void writeFloatWav (const std::string& path, const Audio& audio)
{
    const auto numChannels = (std::uint16_t) audio.numChannels();
    // The length is taken from the first channel, so every other channel must hold at least as
    // many samples.
    const auto numFrames = (std::size_t) audio.numFrames();
    const auto dataBytes = (std::uint32_t) (numFrames * numChannels * 4);

    std::vector<std::uint8_t> out;
    putTag (out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: one stereo frame gives 36 + 8 = 44 in a file
    // of 52 bytes.
    put32 (out, 4 + 8 + 16 + 8 + dataBytes);
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    put32 (out, 16);
    put16 (out, formatIeeeFloat);
    put16 (out, numChannels);
    put32 (out, (std::uint32_t) audio.sampleRate);
    put32 (out, (std::uint32_t) audio.sampleRate * numChannels * 4);
    put16 (out, (std::uint16_t) (numChannels * 4));
    put16 (out, 32);
    putTag (out, "data");
    put32 (out, dataBytes);

    const auto header = out.size();
    out.resize (header + dataBytes);
    for (std::size_t frame = 0; frame < numFrames; ++frame)
        for (std::size_t ch = 0; ch < numChannels; ++ch)
            std::memcpy (out.data() + header + 4 * (frame * numChannels + ch), &audio.channels[ch][frame], 4);

    File file (std::fopen (path.c_str(), "wb"), &std::fclose);
    if (file == nullptr || std::fwrite (out.data(), 1, out.size(), file.get()) != out.size())
        throw std::runtime_error ("cannot write " + path);
}

} // namespace vell::host
