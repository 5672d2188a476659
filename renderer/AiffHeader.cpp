#include "AiffHeader.h"

#include "ChunkId.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vell::render
{
namespace
{
    // COMM's rate is an 80-bit extended float; it is taken in whole hertz, from 1 Hz to 2^30.
    double extendedRate (const unsigned char* bytes)
    {
        const auto exponent = (int) (bigEndian16 (bytes) & 0x7fffu) - 16383;
        if ((bytes[0] & 0x80) != 0 || exponent < 0 || exponent > 29)
            return 0.0;
        return (double) (bigEndian32 (bytes + 2) >> (31 - exponent));
    }

    // A compression type as the message names it: its four letters, or its bytes in hex where
    // they are not all printable (a refusal stays one line).
    std::string typeName (const unsigned char* type)
    {
        if (std::all_of (type, type + 4, [] (unsigned char c) { return c >= 0x20 && c < 0x7f; }))
            return "'" + std::string ((const char*) type, 4) + "'";
        char hex[16];
        std::snprintf (hex, sizeof (hex), "0x%08x", (unsigned) bigEndian32 (type));
        return hex;
    }

    std::variant<PcmLayout, std::string> readCommon (const unsigned char* c, std::uint32_t size, bool compressed)
    {
        // An AIFF-C COMM names its coding; cut short of it, the samples could be anything.
        if (size < (compressed ? 22u : 18u))
            return std::string ("its COMM chunk is too short");

        PcmLayout layout;
        layout.channels = bigEndian16 (c);
        layout.promisedFrames = bigEndian32 (c + 2);
        const auto bits = bigEndian16 (c + 6);
        layout.sampleRate = extendedRate (c + 8);
        layout.bytesPerSample = (bits + 7) / 8;
        layout.bigEndian = true;

        const unsigned char* type = compressed ? c + 18 : nullptr;
        if (type != nullptr && (isChunk (type, "fl32") || isChunk (type, "FL32")))
        {
            if (bits != 32)
                return std::string ("an AIFF-C file of float samples that are not 32-bit");
            layout.encoding = PcmLayout::Encoding::floatingPoint;
        }
        else if (type != nullptr && isChunk (type, "sowt"))
            layout.bigEndian = false;
        else if (type != nullptr && ! isChunk (type, "NONE") && ! isChunk (type, "twos"))
            return "an AIFF-C file compressed as " + typeName (type) + ", which the renderer cannot read";

        if (bits == 0 || bits > 32)
            return "an AIFF file of " + std::to_string (bits) + "-bit samples, which the renderer cannot read";
        if (layout.channels == 0)
            return std::string ("its COMM chunk names no channels");
        return layout;
    }
} // namespace

HeaderReading readAiffHeader (ByteSource& source, bool compressed)
{
    std::optional<PcmLayout> format;

    for (;;)
    {
        unsigned char header[8];
        if (! source.readExactly (header, sizeof (header)))
            return std::string (format ? endsBeforeSampleData : "it has no COMM chunk");
        const auto size = bigEndian32 (header + 4);
        std::uint64_t unread = (std::uint64_t) size + (size & 1u); // an odd size of all ones pads past 32 bits

        if (isChunk (header, "SSND"))
        {
            if (! format)
                return std::string ("its sound data comes before its COMM chunk");
            unsigned char placement[8];
            if (! source.readExactly (placement, sizeof (placement)))
                return std::string (endsBeforeSampleData);
            const auto offset = bigEndian32 (placement);
            if (! source.skip (offset))
                return std::string (endsBeforeSampleData);

            if (leavesSizeOpen (size, 0x7f000000u))
                format->promisedFrames.reset(); // its COMM count is as made up as its size
            else if ((std::uint64_t) size < 8u + (std::uint64_t) offset)
                return std::string ("its sound data chunk is shorter than its own offset");
            else
                format->chunkFrames = (size - 8u - offset) / format->bytesPerFrame();
            return *format;
        }

        // The first COMM chunk is the file's, as the first format chunk of a WAV is.
        if (isChunk (header, "COMM") && ! format)
        {
            unsigned char content[22] = {};
            const auto taken = std::min<std::uint32_t> (size, sizeof (content));
            if (! source.readExactly (content, taken))
                return std::string (endsBeforeSampleData);
            unread -= taken;
            auto read = readCommon (content, size, compressed);
            if (auto* reason = std::get_if<std::string> (&read))
                return *reason;
            format = std::get<PcmLayout> (read);
        }

        if (! source.skip (unread))
            return std::string (format ? endsBeforeSampleData : "it has no COMM chunk");
    }
}

} // namespace vell::render
