#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace vell::render
{

// Where a path really leads once every symlink and ".." is followed, and what is there.
struct ResolvedPath
{
    enum class Kind
    {
        missing, // nothing there yet; `path` is where a new file would appear
        regular,
        directory,
        characterDevice,
        fifo,
        other // sockets, block devices: nothing an audio file should land on
    };

    std::string path; // absolute, free of symlinks (the last element may not exist yet)
    Kind kind = Kind::missing;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    bool throughSymlink = false; // the path as given names a symlink

    // The same file whatever the path: a hard link or a symlink to it counts as it.
    bool isSameFileAs (const ResolvedPath& other) const noexcept;
};

// Either the resolved path, or the system's reason it cannot be followed ("no such directory",
// "too many levels of symbolic links", "permission denied").
std::optional<ResolvedPath> resolvePath (const std::string& path, std::string& whyNot);

// What standard input (0) or output (1) is connected to: a pipe, a terminal, a file the shell
// opened. `path` names it as /dev/stdin or /dev/stdout; nothing there is "missing".
ResolvedPath standardStream (int descriptor);

// The name on the command line that means standard input as IN, standard output as OUT.
inline constexpr const char* standardStreamName = "-";

} // namespace vell::render
