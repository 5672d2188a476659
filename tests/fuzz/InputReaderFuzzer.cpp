// The renderer's input readers fed any bytes, twice: as standard input would bring them (read
// once, front to back, length unknown) and as a file named as IN (a real file, through the same
// entry the renderer takes). Each must give samples or a one-line refusal, without reading
// outside a buffer, and both must agree: the same samples bit for bit, or both refused (in the
// same words). TAVORN_FUZZ_INPUT_FROM_FILE picks which of the two the fuzzer steers by: the
// coverage is the same code, but the file target also exercises the path checks and seeking.
#include "FuzzCheck.h"
#include "renderer/ReadWholeInput.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
using vell::fuzz::require;
using Reading = std::variant<vell::testing::ReadSamples, std::string>;

// An input decodes to at most this many frames before the two readings are compared: a FLAC
// frame of constant samples is a few bytes for 65,535 frames.
constexpr std::int64_t frameLimit = 1 << 18;

std::string scratchFile()
{
    const char* folder = std::getenv ("TMPDIR");
    return std::string (folder != nullptr ? folder : "/tmp") + "/tavorn-fuzz-input-" + std::to_string (::getpid()) + ".bin";
}

Reading readFile (const std::uint8_t* data, std::size_t size, bool allowTruncated)
{
    static const auto path = scratchFile();
    const auto descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require (descriptor >= 0, "the scratch file opens");
    require (::write (descriptor, data, size) == (ssize_t) size, "the scratch file takes the input");
    ::close (descriptor);
    auto read = vell::testing::readWholeInput (vell::render::openInputFile (path, allowTruncated), "-", allowTruncated, frameLimit);
    ::unlink (path.c_str());
    // Named as the stream is, so that the words can be compared.
    if (auto* refusal = std::get_if<std::string> (&read))
        if (const auto at = refusal->find ("'" + path + "'"); at != std::string::npos)
            refusal->replace (at, path.size() + 2, "'-'");
    return read;
}

Reading readStream (const std::uint8_t* data, std::size_t size, bool allowTruncated)
{
    return vell::testing::readWholeInput (
        vell::render::openInputSource (std::make_unique<vell::render::MemorySource> (data, size, false), "-", allowTruncated),
        "-", allowTruncated, frameLimit);
}

void checkOneLine (const Reading& reading)
{
    if (const auto* refusal = std::get_if<std::string> (&reading))
        require (! refusal->empty() && refusal->find ('\n') == std::string::npos, "a refusal is one line");
    else
    {
        const auto& samples = std::get<vell::testing::ReadSamples> (reading);
        require (samples.channels >= 1 && samples.channels <= 2 && samples.sampleRate > 0.0, "samples have a layout");
        require (samples.interleaved.size() % (std::size_t) samples.channels == 0, "whole frames");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The first byte, when there is one, says whether a cut-off input is rendered as far as it goes.
    const bool allowTruncated = size > 0 && (data[0] & 1) != 0;
#if TAVORN_FUZZ_INPUT_FROM_FILE
    const auto first = readFile (data, size, allowTruncated);
    const auto second = readStream (data, size, allowTruncated);
#else
    const auto first = readStream (data, size, allowTruncated);
    const auto second = readFile (data, size, allowTruncated);
#endif
    checkOneLine (first);
    checkOneLine (second);
    require (first.index() == second.index(), "a file and a stream of the same bytes are both read or both refused");
    if (const auto* refusal = std::get_if<std::string> (&first))
        require (*refusal == std::get<std::string> (second), "a file and a stream are refused in the same words");
    else
        require (std::get<0> (first) == std::get<0> (second), "a file and a stream give the same samples");
    return 0;
}
