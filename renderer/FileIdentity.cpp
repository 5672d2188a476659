#include "FileIdentity.h"

#include "SystemError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vell::render
{
namespace
{
    std::string directoryOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr (0, slash);
    }

    std::string nameOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    ResolvedPath::Kind kindOf (mode_t mode)
    {
        if (S_ISREG (mode)) return ResolvedPath::Kind::regular;
        if (S_ISDIR (mode)) return ResolvedPath::Kind::directory;
        if (S_ISCHR (mode)) return ResolvedPath::Kind::characterDevice;
        if (S_ISFIFO (mode)) return ResolvedPath::Kind::fifo;
        return ResolvedPath::Kind::other;
    }

    // A symlink's target, read relative to the folder holding the link.
    std::optional<std::string> linkTarget (const std::string& link)
    {
        char target[PATH_MAX];
        const auto length = ::readlink (link.c_str(), target, sizeof (target) - 1);
        if (length < 0)
            return std::nullopt;

        const std::string text (target, (size_t) length);
        return text.front() == '/' ? text : directoryOf (link) + "/" + text;
    }
} // namespace

bool ResolvedPath::isSameFileAs (const ResolvedPath& other) const noexcept
{
    if (kind == Kind::missing || other.kind == Kind::missing)
        return kind == other.kind && path == other.path;
    return device == other.device && inode == other.inode;
}

std::optional<ResolvedPath> resolvePath (const std::string& givenPath, std::string& whyNot)
{
    ResolvedPath result;
    std::string path = givenPath;


    // A dangling symlink still says where the file would go: follow the chain by hand, as far
    // as the system would before giving up.
    for (int hops = 0;; ++hops)
    {
        struct stat linkInfo {};
        if (::lstat (path.c_str(), &linkInfo) != 0 || ! S_ISLNK (linkInfo.st_mode))
            break;
        if (hops == 40)
        {
            whyNot = systemReason (ELOOP);
            return std::nullopt;
        }
        const auto target = linkTarget (path);
        if (! target)
        {
            whyNot = systemReason (errno);
            return std::nullopt;
        }
        path = *target;
        result.throughSymlink = true;
    }

    char folder[PATH_MAX];
    if (::realpath (directoryOf (path).c_str(), folder) == nullptr)
    {
        whyNot = errno == ENOENT || errno == ENOTDIR ? "no such directory" : systemReason (errno);
        return std::nullopt;
    }

    const auto name = nameOf (path);
    result.path = std::string (folder) + (std::string (folder) == "/" ? "" : "/") + name;

    // "." and ".." as the last element name folders that realpath settles too.
    if (name == "." || name == ".." || name.empty())
    {
        char whole[PATH_MAX];
        if (::realpath (path.c_str(), whole) != nullptr)
            result.path = whole;
    }

    struct stat info {};
    if (::stat (result.path.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
        {
            whyNot = systemReason (errno);
            return std::nullopt;
        }
        // /dev/stdout or /proc/self/fd/N on a pipe leads to "pipe:[123]", which is no path at all;
        // only the system can open it, so it keeps the name it was given.
        if (::stat (givenPath.c_str(), &info) != 0)
            return result;
        result.path = givenPath;
    }

    result.kind = kindOf (info.st_mode);
    result.device = info.st_dev;
    result.inode = info.st_ino;
    result.mode = info.st_mode;
    return result;
}

ResolvedPath standardStream (int descriptor)
{
    ResolvedPath result;
    result.path = descriptor == 0 ? "/dev/stdin" : "/dev/stdout";
    struct stat info {};
    if (::fstat (descriptor, &info) != 0)
        return result;
    result.kind = kindOf (info.st_mode);
    result.device = info.st_dev;
    result.inode = info.st_ino;
    result.mode = info.st_mode;
    return result;
}

} // namespace vell::render
