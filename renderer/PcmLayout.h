#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vell::render
{

// Uncompressed sample data as a WAV or AIFF header describes it. The frames run from where the
// header reading stopped; where the header leaves the length open (as a writer into a pipe
// does), to the end of the bytes.
struct PcmLayout
{
    enum class Encoding
    {
        unsignedInteger, // 8-bit WAV: 128 is silence
        signedInteger,
        floatingPoint
    };

    unsigned channels = 0;
    double sampleRate = 0.0;
    unsigned bytesPerSample = 0;
    Encoding encoding = Encoding::signedInteger;
    bool bigEndian = false;
    std::optional<std::uint64_t> promisedFrames; // what the header says; none: unknown
    std::optional<std::uint64_t> chunkFrames;    // what the data chunk has room for, if fewer

    std::uint64_t bytesPerFrame() const noexcept { return (std::uint64_t) channels * bytesPerSample; }
};

// A header that cannot be read says why, in words that follow "cannot read 'x': ".
using HeaderReading = std::variant<PcmLayout, std::string>;

inline constexpr const char* endsBeforeSampleData = "it ends before its sample data";

} // namespace vell::render
