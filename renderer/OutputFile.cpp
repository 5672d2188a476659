/*
 * Writes a render or report so that a named file appears under its name only when complete. open
 * creates a temporary file beside the target, makeStream and writeData fill it, and commit syncs
 * it and renames it over the target; destroying the object without a commit removes it. Standard
 * output, character devices and FIFOs are written directly instead. The first write error is
 * remembered, and commit refuses because of it.
 */
#include "OutputFile.h"

#include "InterruptCleanup.h"
#include "SystemError.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vell::render
{

std::string quotedPath (const std::string& path)
{
    return "'" + path + "'";
}

// True for the standard stream name and also for a path that resolves to the very file standard
// output is connected to, such as /dev/stdout. If either side cannot be found there is nothing to
// compare, and the answer is false.
bool carriesStandardOutput (const std::string& outputPath)
{
    if (outputPath == standardStreamName)
        return true;
    std::string ignored;
    const auto resolved = resolvePath (outputPath, ignored);
    const auto out = standardStream (STDOUT_FILENO);
    return resolved && resolved->kind != ResolvedPath::Kind::missing && out.kind != ResolvedPath::Kind::missing
           && resolved->isSameFileAs (out);
}

// Writes straight to the descriptor and keeps the first error, whose reason the message gives.
class DescriptorStream final : public juce::OutputStream
{
public:
    // Keeps only a reference, so the OutputFile must outlive the stream.
    explicit DescriptorStream (OutputFile& fileToWrite) : file (fileToWrite) {}

    // Nothing is buffered here; each write has already gone to the descriptor.
    void flush() override {}

    bool setPosition (juce::int64 newPosition) override
    {
        // Moving to the current position counts as success, so a caller that seeks to where it
        // already stands is not told of a failure.
        if (! file.canSeek())
            return newPosition == position; // a stream: what was written stays as it went out
        if (::lseek (file.descriptor, (off_t) newPosition, SEEK_SET) < 0)
            return false; // a pipe: the header keeps what was written first
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t size) override
    {
        if (! file.writeData (data, size))
            return false;
        // Advances only after the whole block is out; a failed write leaves the position where it
        // was.
        position += (juce::int64) size;
        return true;
    }

private:
    OutputFile& file;
    juce::int64 position = 0;
};

namespace
{
    std::string refusal (const std::string& role, const std::string& path, const std::string& reason)
    {
        return "cannot write " + role + " " + quotedPath (path) + ": " + reason;
    }

    // The permissions an ordinary newly created file would get: a mask of 027 gives 0640. The mask
    // can only be read by setting it, which affects the whole process, so it is done once, put
    // back at once and the result kept.
    mode_t modeForNewFiles()
    {
        static const mode_t mode = []
        {
            const mode_t mask = ::umask (022);
            ::umask (mask);
            return (mode_t) (0666 & ~mask);
        }();
        return mode;
    }

    // The path must contain a slash. "/music/out.wav" gives "/music"; "/out.wav" has its slash at
    // 0 and gives "/" rather than an empty text.
    std::string folderOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == 0 ? "/" : path.substr (0, slash);
    }
} // namespace

// Returns nothing when the destination looks writable, otherwise the refusal to print. It creates
// and changes nothing, so it can run before any rendering starts; open runs it again and still
// reports failures of its own.
std::optional<std::string> OutputFile::check (const ResolvedPath& destination, const std::string& givenPath,
                                              const std::string& role)
{
    if (givenPath == standardStreamName)
        return std::nullopt; // whatever the shell connected; it is open already

    using Kind = ResolvedPath::Kind;
    switch (destination.kind)
    {
        case Kind::directory:
            return refusal (role, givenPath, "it is a directory");
        case Kind::other:
            return refusal (role, givenPath, "it is not a regular file, a character device or a FIFO");
        case Kind::characterDevice:
        case Kind::fifo:
            if (::access (destination.path.c_str(), W_OK) != 0)
                return refusal (role, givenPath, systemReason (errno));
            return std::nullopt;
        case Kind::regular:
            if (::access (destination.path.c_str(), W_OK) != 0)
                return refusal (role, givenPath, systemReason (errno));
            // Root may write anything; a file nobody may write was still meant to stay as it is.
            if ((destination.mode & 0222) == 0)
                return refusal (role, givenPath, systemReason (EACCES) + " (the file is read-only)");
            // Replacing an existing file is a rename, which needs write access to its folder just
            // as creating one does.
            [[fallthrough]];
        case Kind::missing:
            if (::access (folderOf (destination.path).c_str(), W_OK | X_OK) != 0)
                return refusal (role, givenPath, systemReason (errno));
            return std::nullopt;
    }
    return std::nullopt;
}

OutputFile::OutputFile (std::string given, std::string roleName, std::string target)
    : givenPath (std::move (given)), role (std::move (roleName)), targetPath (std::move (target))
{
}

std::variant<std::unique_ptr<OutputFile>, std::string> OutputFile::open (const ResolvedPath& destination,
                                                                          const std::string& given,
                                                                          const std::string& roleName)
{
    if (auto problem = check (destination, given, roleName))
        return *problem;

    std::unique_ptr<OutputFile> file (new OutputFile (given, roleName, destination.path));

    if (given == standardStreamName)
    {
        // A file the shell opened for us (> out.wav) has its header finished like any other,
        // provided nothing stands before the render in it and writes are not appended. The
        // shell opened it for writing only; finishing the header reads it back, so it is opened
        // again for both, and the shell's own offset is moved past the render at the end.
        const int flags = ::fcntl (STDOUT_FILENO, F_GETFL);
        // The offset must be 0: anything already written ahead of the render would be overwritten
        // by a descriptor that starts at the beginning. On a pipe lseek fails, so this test turns
        // it away as well.
        if (destination.kind == ResolvedPath::Kind::regular && flags >= 0 && (flags & O_APPEND) == 0
            && ::lseek (STDOUT_FILENO, 0, SEEK_CUR) == 0)
        {
            // Opening through /proc gives a new descriptor with an offset of its own, unlike a
            // duplicate, which would share the shell's.
            file->descriptor = ::open ("/proc/self/fd/1", O_RDWR | O_CLOEXEC);
            file->seekable = file->descriptor >= 0;
        }
        // Otherwise, or if reopening failed, standard output is written as a plain stream. The
        // duplicate is numbered 3 or higher, so closing it later leaves descriptor 1 open.
        if (file->descriptor < 0)
            file->descriptor = ::fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (file->descriptor < 0)
            return refusal (roleName, given, systemReason (errno));
        return file;
    }

    // These are written in place, since a rename would put a regular file where the device or FIFO
    // was. Opening a FIFO for writing waits until something opens it for reading.
    if (destination.kind == ResolvedPath::Kind::characterDevice || destination.kind == ResolvedPath::Kind::fifo)
    {
        file->descriptor = ::open (destination.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (file->descriptor < 0)
            return refusal (roleName, given, systemReason (errno));
        return file;
    }

    interruptCleanup::installHandlers();

    // The temporary file sits in the target's own folder, because rename is atomic only within one
    // file system. For "/music/out.wav" its name starts with "/music/.out.wav".
    const auto slash = destination.path.rfind ('/');
    std::string pattern = destination.path.substr (0, slash + 1) + "." + destination.path.substr (slash + 1) + ".tavorn-XXXXXX";

    // The stopping signals wait while the file is made and handed to the signal handler, so
    // there is no moment when one could leave it behind.
    sigset_t stopping, previous;
    sigemptyset (&stopping);
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&stopping, signalNumber);
    ::pthread_sigmask (SIG_BLOCK, &stopping, &previous);

    file->descriptor = ::mkostemp (pattern.data(), O_CLOEXEC);
    // Saved at once, since the calls that follow may change errno before the message is made.
    const int creationError = errno;
    if (file->descriptor >= 0)
    {
        // mkostemp has replaced the X characters in pattern with the real name. Storing it before
        // asking for a slot means the destructor removes the file even when no slot is free.
        file->temporaryPath = pattern;
        file->cleanupSlot = interruptCleanup::rememberTemporaryFile (pattern.c_str());
    }
    ::pthread_sigmask (SIG_SETMASK, &previous, nullptr);

    if (file->descriptor < 0)
        return refusal (roleName, given, systemReason (creationError));
    if (file->cleanupSlot < 0)
        return refusal (roleName, given, "too many files open at once");

    // mkostemp creates the file readable and writable by its owner only. A replaced file passes on
    // its permission bits; a new one gets those the process mask allows.
    const mode_t mode = destination.kind == ResolvedPath::Kind::regular ? (destination.mode & 07777) : modeForNewFiles();
    ::fchmod (file->descriptor, mode);
    file->seekable = true;
    return file;
}

// After a successful commit the path is empty and the slot is -1, so nothing is removed. Otherwise
// the file is unlinked before its slot is given back, so a signal in between still finds it
// listed.
OutputFile::~OutputFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
    interruptCleanup::forgetTemporaryFile (cleanupSlot);
}

std::unique_ptr<juce::OutputStream> OutputFile::makeStream()
{
    return std::make_unique<DescriptorStream> (*this);
}

// write may take only part of the data, so the loop goes on with the rest: if 1000 of 4096 bytes
// went out, the next call offers 3096. An interrupted call is simply repeated.
bool OutputFile::writeData (const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = ::write (descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // Only the first error is kept, as later ones may just follow from it. A write that
            // takes nothing sets no errno, so it is recorded as a full disk.
            if (firstWriteError == 0)
                firstWriteError = written < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

// Succeeds only if all size bytes were there; pread leaves the write offset where it is.
bool OutputFile::readBack (std::int64_t offset, void* data, size_t size)
{
    return seekable && ::pread (descriptor, data, size, (off_t) offset) == (ssize_t) size;
}

// Replaces bytes already written without moving the descriptor's offset, so writing can carry on
// where it stood. Without seeking it returns false but records no error, and commit can still
// succeed.
bool OutputFile::rewrite (std::int64_t offset, const void* data, size_t size)
{
    if (! seekable)
        return false;
    if (::pwrite (descriptor, data, size, (off_t) offset) == (ssize_t) size)
        return true;
    if (firstWriteError == 0)
        firstWriteError = errno;
    return false;
}

// The system's reason wins over the caller's fallback, which serves when no write error was
// recorded.
std::string OutputFile::failure (const std::string& fallback) const
{
    return refusal (role, givenPath, firstWriteError != 0 ? systemReason (firstWriteError) : fallback);
}

// Returns nothing on success. Any refusal before the rename leaves the old target untouched, and
// the destructor then removes the temporary file. EINVAL from fsync is let through, as it means
// the file does not support syncing.
std::optional<std::string> OutputFile::commit()
{
    if (firstWriteError != 0)
        return failure();

    if (isDirect())
    {
        // The render went through a separate descriptor, so the shell's offset is still at the
        // start; moving it to the end lets a later command sharing the redirection write after the
        // render.
        if (seekable && givenPath == standardStreamName)
            ::lseek (STDOUT_FILENO, 0, SEEK_END);
        const int closed = ::close (descriptor);
        // Cleared even if close failed, so the destructor cannot close a number that another
        // thread may have been given since.
        descriptor = -1;
        if (closed != 0)
            return refusal (role, givenPath, systemReason (errno));
        return std::nullopt;
    }

    // On disk before it takes the name, so a crash cannot leave an empty file where the old one was.
    if (::fsync (descriptor) != 0 && errno != EINVAL)
        return refusal (role, givenPath, systemReason (errno));
    const int closed = ::close (descriptor);
    descriptor = -1;
    if (closed != 0)
        return refusal (role, givenPath, systemReason (errno));

    if (::rename (temporaryPath.c_str(), targetPath.c_str()) != 0)
        return refusal (role, givenPath, systemReason (errno));

    temporaryPath.clear();
    interruptCleanup::forgetTemporaryFile (cleanupSlot);
    // The slot may be claimed by another file from now on; without the reset the destructor would
    // release that file's slot.
    cleanupSlot = -1;
    return std::nullopt;
}

} // namespace vell::render
