/*
 * Moves forwards through a descriptor or a memory block, counting the bytes that have gone by. The
 * base class keeps that count and the end flag, and relies on two hooks: readSome for the bytes
 * themselves and seekAhead for a cheap jump. A skip that cannot seek falls back on read, so both
 * advance the same count.
 */
#include "ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vell::render
{

std::size_t ByteSource::read (void* destination, std::size_t count)
{
    auto* bytes = static_cast<unsigned char*> (destination);
    std::size_t total = 0;
    // A pipe may hand over fewer bytes than asked for, so this keeps asking until the request is
    // filled or readSome returns 0. After that 0 the source is not asked again.
    while (total < count && ! reachedEnd)
    {
        const auto got = readSome (bytes + total, count - total);
        if (got == 0)
            reachedEnd = true;
        total += got;
    }
    consumed += total;
    return total;
}

bool ByteSource::skip (std::uint64_t count)
{
    // A seek past the end of a file would succeed: a skip that does is the end of it.
    if (const auto left = remaining(); left && seekAhead (std::min (count, *left)))
    {
        // With 10 bytes left, a skip of 25 seeks 10, marks the end and returns false.
        consumed += std::min (count, *left);
        reachedEnd = reachedEnd || count > *left;
        return count <= *left;
    }
    unsigned char discarded[8192];
    while (count > 0 && ! reachedEnd)
        count -= read (discarded, (std::size_t) std::min<std::uint64_t> (count, sizeof (discarded)));
    return count == 0;
}

std::optional<std::uint64_t> ByteSource::remaining() const
{
    const auto whole = length();
    if (! whole)
        return std::nullopt;
    return *whole > consumed ? *whole - consumed : 0;
}

DescriptorSource::DescriptorSource (int descriptorToRead, bool closeWhenDone) : descriptor (descriptorToRead), owned (closeWhenDone)
{
    struct stat status {};
    // The length counts from where the descriptor stands, to match a position that starts at 0: a
    // 1000-byte file already read up to byte 100 has a length of 900.
    const auto start = ::lseek (descriptor, 0, SEEK_CUR);
    if (::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) && start >= 0 && start <= status.st_size)
        knownLength = (std::uint64_t) (status.st_size - start);
}

DescriptorSource::~DescriptorSource()
{
    if (owned)
        ::close (descriptor);
}

std::size_t DescriptorSource::readSome (void* destination, std::size_t count)
{
    for (;;)
    {
        const auto got = ::read (descriptor, destination, count);
        // A signal can interrupt a read before data arrives; returning 0 then would be taken for
        // the end.
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0 ? (std::size_t) got : 0;
    }
}

bool DescriptorSource::seekAhead (std::uint64_t count)
{
    return knownLength && ::lseek (descriptor, (off_t) count, SEEK_CUR) >= 0;
}

MemorySource::MemorySource (const void* bytes, std::size_t byteCount, bool lengthIsKnown)
    : data (static_cast<const unsigned char*> (bytes)), size (byteCount), lengthKnown (lengthIsKnown)
{
}

std::optional<std::uint64_t> MemorySource::length() const
{
    if (! lengthKnown)
        return std::nullopt;
    return size;
}

std::size_t MemorySource::readSome (void* destination, std::size_t count)
{
    const auto taken = std::min (count, size - offset);
    if (taken > 0)
        std::memcpy (destination, data + offset, taken);
    offset += taken;
    return taken;
}

} // namespace vell::render
