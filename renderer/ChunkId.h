#pragma once

#include <cstdint>

namespace vell::render
{

// The four-character codes and sized fields of RIFF and IFF containers, as read from raw bytes.
inline bool isChunk (const unsigned char* bytes, const char (&id)[5])
{
    return bytes[0] == (unsigned char) id[0] && bytes[1] == (unsigned char) id[1]
           && bytes[2] == (unsigned char) id[2] && bytes[3] == (unsigned char) id[3];
}

inline std::uint32_t littleEndian16 (const unsigned char* b) { return b[0] | (std::uint32_t) b[1] << 8; }
inline std::uint32_t littleEndian32 (const unsigned char* b) { return littleEndian16 (b) | littleEndian16 (b + 2) << 16; }
inline std::uint64_t littleEndian64 (const unsigned char* b) { return littleEndian32 (b) | (std::uint64_t) littleEndian32 (b + 4) << 32; }
inline std::uint32_t bigEndian16 (const unsigned char* b) { return (std::uint32_t) b[0] << 8 | b[1]; }
inline std::uint32_t bigEndian32 (const unsigned char* b) { return bigEndian16 (b) << 16 | bigEndian16 (b + 2); }

// Writers that cannot go back to finish a header leave a size open: 0, or as large as the field
// holds; some stop short of that (sox at 0x7ffff000 and up in WAV, 0x7f000000 and up in AIFF).
inline bool leavesSizeOpen (std::uint32_t size, std::uint32_t largeFrom) { return size == 0 || size >= largeFrom; }

} // namespace vell::render
