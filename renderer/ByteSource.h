#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vell::render
{

// Bytes read once, front to back: every input reader parses through this, so a file and the
// same bytes on a pipe meet the same code. It never goes back; a skip forward on a source that
// can seek costs nothing, on a pipe it reads and discards. The length is known only for a source
// that can tell it up front (a regular file), and otherwise shows when the bytes run out.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Up to `count` bytes; fewer only where the source has ended.
    std::size_t read (void* destination, std::size_t count);
    // Passes `count` bytes by; false if the source ended first.
    bool skip (std::uint64_t count);
    // Reads exactly `count` bytes or reports that the source ended first.
    bool readExactly (void* destination, std::size_t count) { return read (destination, count) == count; }

    std::uint64_t position() const noexcept { return consumed; }
    bool ended() const noexcept { return reachedEnd; }
    // The whole length, for a source that knows it before it is read.
    virtual std::optional<std::uint64_t> length() const { return std::nullopt; }
    // What is left to read, where the length is known.
    std::optional<std::uint64_t> remaining() const;

protected:
    // At most `count` bytes, 0 only at the end.
    virtual std::size_t readSome (void* destination, std::size_t count) = 0;
    // Moves ahead without reading, where the source can; false means "read through it instead".
    virtual bool seekAhead (std::uint64_t) { return false; }

private:
    std::uint64_t consumed = 0;
    bool reachedEnd = false;
};

// A file descriptor: a regular file (seekable, its length known) or a pipe, terminal or socket.
class DescriptorSource final : public ByteSource
{
public:
    // `owned`: closed with the source.
    explicit DescriptorSource (int descriptorToRead, bool owned = false);
    ~DescriptorSource() override;
    std::optional<std::uint64_t> length() const override { return knownLength; }

private:
    std::size_t readSome (void* destination, std::size_t count) override;
    bool seekAhead (std::uint64_t count) override;

    const int descriptor;
    const bool owned;
    std::optional<std::uint64_t> knownLength;
};

// Bytes in memory, read as a file (length known) or as a pipe (length unknown).
class MemorySource final : public ByteSource
{
public:
    MemorySource (const void* bytes, std::size_t size, bool lengthKnown);
    std::optional<std::uint64_t> length() const override;

private:
    std::size_t readSome (void* destination, std::size_t count) override;

    const unsigned char* data;
    const std::size_t size;
    const bool lengthKnown;
    std::size_t offset = 0;
};

} // namespace vell::render
