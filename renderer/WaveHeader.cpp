/*
 * Turns the chunks ahead of a WAV file's samples into a PcmLayout, or into a sentence fragment
 * saying why the file cannot be read. The walk in readWaveHeader moves forward through the source,
 * hands the format chunk to readFormat and keeps the 64-bit data length an RF64 form supplies.
 * Both must come before the data chunk to count, since reaching that chunk ends the walk. On
 * success the source stands at the first sample byte.
 */
#include "WaveHeader.h"

#include "ChunkId.h"

#include <algorithm>
#include <cstdio>

namespace vell::render
{
namespace
{
    constexpr std::uint32_t pcmTag = 1, floatTag = 3, extensibleTag = 0xfffe;

    // The part of an extensible format's sub-format GUID that follows its format tag.
    constexpr unsigned char guidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

    // The size is the one the chunk declares, while f needs to hold only its first 40 bytes, as
    // nothing past them is read.
    std::variant<PcmLayout, std::string> readFormat (const unsigned char* f, std::uint32_t size)
    {
        if (size < 16)
            return std::string ("its format chunk is too short");

        auto tag = littleEndian16 (f);
        const auto bits = littleEndian16 (f + 14);
        if (tag == extensibleTag)
        {
            // The 14 bytes compared start at offset 26, so they end exactly at the 40 required
            // here.
            if (size < 40 || ! std::equal (guidTail, guidTail + 14, f + 26))
                return std::string ("a WAV file whose extensible format is not PCM or float");
            tag = littleEndian16 (f + 24);
        }

        PcmLayout layout;
        layout.channels = littleEndian16 (f + 2);
        layout.sampleRate = littleEndian32 (f + 4);
        // Rounds up to whole bytes: 12 bits take 2 bytes, 20 bits take 3.
        layout.bytesPerSample = (bits + 7) / 8;
        if (bits > 32 && (tag == pcmTag || tag == floatTag))
            return "a WAV file of " + std::to_string (bits) + "-bit samples, which the renderer cannot read; "
                   "convert it to 32-bit float first";
        // PCM of up to 8 bits is unsigned in WAV and wider PCM is signed. PCM of 0 bits and float
        // of other than 32 fall through to the refusals.
        if (tag == pcmTag && bits > 0)
            layout.encoding = bits <= 8 ? PcmLayout::Encoding::unsignedInteger : PcmLayout::Encoding::signedInteger;
        else if (tag == floatTag && bits == 32)
            layout.encoding = PcmLayout::Encoding::floatingPoint;
        else if (tag == pcmTag || tag == floatTag)
            return "a WAV file of " + std::to_string (bits) + "-bit samples, which the renderer cannot read";
        else
        {
            char code[8];
            std::snprintf (code, sizeof (code), "0x%04x", (unsigned) tag);
            return std::string ("a WAV file in a compressed format (") + code + "), which the renderer cannot read";
        }
        return layout;
    }
} // namespace

HeaderReading readWaveHeader (ByteSource& source, bool rf64)
{
    std::optional<PcmLayout> format;
    std::optional<std::uint64_t> rf64DataBytes;

    for (;;)
    {
        unsigned char header[8];
        if (! source.readExactly (header, sizeof (header)))
            return std::string (format ? endsBeforeSampleData : "it has no format chunk");
        const auto size = littleEndian32 (header + 4);
        std::uint64_t unread = (std::uint64_t) size + (size & 1u); // an odd size of all ones pads past 32 bits

        if (isChunk (header, "data"))
        {
            if (! format)
                return std::string ("its sample data comes before its format chunk");
            std::optional<std::uint64_t> bytes;
            // Here the 32-bit size is only a marker. If ds64 gave no length, 0 or all ones, the
            // frame counts stay unset.
            if (rf64 && size == 0xffffffffu)
            {
                if (rf64DataBytes && *rf64DataBytes != 0 && *rf64DataBytes != ~(std::uint64_t) 0)
                    bytes = rf64DataBytes;
            }
            else if (! leavesSizeOpen (size, 0x7ffff000u))
                bytes = size;
            if (bytes)
                format->promisedFrames = format->chunkFrames = *bytes / format->bytesPerFrame();
            return *format;
        }

        // The first format chunk is the file's, as the first data chunk is: a later one is skipped.
        if ((isChunk (header, "fmt ") && ! format) || (rf64 && isChunk (header, "ds64") && ! rf64DataBytes))
        {
            unsigned char content[40] = {};
            const auto taken = std::min<std::uint32_t> (size, sizeof (content));
            if (! source.readExactly (content, taken))
                return std::string (endsBeforeSampleData);
            // What remains includes the pad byte: a size of 41 pads to 42, 40 are taken and 2 are
            // skipped.
            unread -= taken;
            if (isChunk (header, "ds64"))
            {
                // The data length fills bytes 8 to 15. A shorter chunk leaves it unset, so a later
                // ds64 can still supply it.
                if (size >= 16)
                    rf64DataBytes = littleEndian64 (content + 8);
            }
            else
            {
                auto read = readFormat (content, size);
                if (auto* reason = std::get_if<std::string> (&read))
                    return *reason;
                format = std::get<PcmLayout> (read);
                // Refused here so that a layout without channels never reaches the division by
                // bytesPerFrame.
                if (format->channels == 0)
                    return std::string ("its format chunk names no channels");
            }
        }

        if (! source.skip (unread))
            return std::string (format ? endsBeforeSampleData : "it has no format chunk");
    }
}

} // namespace vell::render
