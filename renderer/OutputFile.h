#pragma once

#include "FileIdentity.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace vell::render
{

// One file the tool writes (the render, the saved state, the report picture), made so that the
// user never loses what was there:
// - a regular file, or a new one, is written as a temporary file beside it and renamed over
//   it only by commit(); until then an existing file is untouched;
// - a symlink stays a symlink: the file it points to receives the data, the same way;
// - a character device or a FIFO (/dev/null, a pipe) is written into directly, as is standard
//   output when the path is "-";
// - a directory, a read-only file or anything else is refused with the reason.
// The temporary file is removed when the OutputFile goes without commit(), and by the signal
// handlers of InterruptCleanup if the program is stopped.
class OutputFile
{
public:
    // Whether `destination` can take the data, without touching anything. `role` names the
    // file in the message: "OUT", "state", "report".
    static std::optional<std::string> check (const ResolvedPath& destination, const std::string& givenPath,
                                             const std::string& role);

    static std::variant<std::unique_ptr<OutputFile>, std::string> open (const ResolvedPath& destination,
                                                                         const std::string& givenPath,
                                                                         const std::string& role);
    ~OutputFile();

    // A stream over the file, for a writer to own; the file itself stays with this object.
    std::unique_ptr<juce::OutputStream> makeStream();

    bool writeData (const void* data, size_t size);

    // Reading and rewriting what was written, for a header finished after the data. False
    // where the file cannot be read back or seek (a pipe, a device).
    bool readBack (std::int64_t offset, void* data, size_t size);
    bool rewrite (std::int64_t offset, const void* data, size_t size);

    // The data is complete: make it the file under its name. Or the reason it could not be.
    std::optional<std::string> commit();

    // "cannot write OUT 'out.wav': no space left on device", with the reason of the first write
    // that failed (or `fallback` when none did).
    std::string failure (const std::string& fallback = "the data could not be written") const;

    bool isDirect() const noexcept { return temporaryPath.empty(); }

    // Whether what was written can be gone back to: false for a pipe, a terminal or a device,
    // which take the data as a stream.
    bool canSeek() const noexcept { return seekable; }

private:
    OutputFile (std::string givenPath, std::string role, std::string targetPath);

    const std::string givenPath, role, targetPath;
    std::string temporaryPath; // empty when written directly
    int descriptor = -1;
    int cleanupSlot = -1;
    int firstWriteError = 0;
    bool seekable = false;

    friend class DescriptorStream;
};

// Whether the render written to `outputPath` is what standard output carries: "-", or a path
// to the same pipe, terminal or file. Everything else the program prints then goes to stderr.
bool carriesStandardOutput (const std::string& outputPath);

// "'path'", as every message quotes a file.
std::string quotedPath (const std::string& path);

} // namespace vell::render
