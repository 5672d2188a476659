// The input readers as users meet them: files that ffmpeg, sox, flac and libsndfile write with
// their metadata on, and hand-made files with one chunk rule each, read from a path and through
// a real pipe. Each gives the samples ffmpeg decodes from it (or that it was written with), the
// same both ways, or the same one-line refusal.
#include "ReadWholeInput.h"
#include "ReaderFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace vell::render
{
namespace
{
using testing::readerFixture;
using testing::readerFixtures;
using testing::ReadSamples;
using testing::ReaderFixture;

using Reading = std::variant<ReadSamples, std::string>;

Reading readPath (const std::string& path, bool allowTruncated = false)
{
    return testing::readWholeInput (openInputFile (path, allowTruncated), path, allowTruncated);
}

// The file's bytes written into a pipe by another thread while the reader reads the other end,
// which it closes when done: a writer cut off early sees EPIPE, as `cat` would.
Reading readPipe (const std::string& path, bool allowTruncated = false)
{
    std::ifstream in (path, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    int ends[2];
    if (::pipe (ends) != 0)
        return std::string ("no pipe");
    std::signal (SIGPIPE, SIG_IGN);
    std::thread writer ([&bytes, end = ends[1]] {
        for (std::size_t done = 0; done < bytes.size();)
        {
            const auto wrote = ::write (end, bytes.data() + done, std::min<std::size_t> (bytes.size() - done, 3001));
            if (wrote <= 0)
                break;
            done += (std::size_t) wrote;
        }
        ::close (end);
    });
    auto read = testing::readWholeInput (openInputSource (std::make_unique<DescriptorSource> (ends[0], true), "-", allowTruncated),
                                         "-", allowTruncated);
    writer.join();
    return read;
}

std::string describe (const Reading& reading)
{
    if (const auto* refusal = std::get_if<std::string> (&reading))
        return "refused: " + *refusal;
    const auto& samples = std::get<ReadSamples> (reading);
    return std::to_string (samples.interleaved.size() / (std::size_t) std::max (1, samples.channels)) + " frames of "
           + std::to_string (samples.channels) + " channels at " + std::to_string (samples.sampleRate) + " Hz";
}

void expectOracle (const ReaderFixture& fixture, const Reading& reading)
{
    ASSERT_TRUE (std::holds_alternative<ReadSamples> (reading)) << describe (reading);
    const auto& read = std::get<ReadSamples> (reading);
    EXPECT_EQ (read.channels, fixture.channels);
    EXPECT_EQ (read.sampleRate, fixture.sampleRate);
    ASSERT_EQ (read.interleaved.size(), fixture.oracle.size()) << describe (reading);
    std::size_t differing = 0, first = 0;
    for (std::size_t i = read.interleaved.size(); i-- > 0;)
        if (std::memcmp (&read.interleaved[i], &fixture.oracle[i], sizeof (float)) != 0)
            ++differing, first = i;
    EXPECT_EQ (differing, 0u) << "first at sample " << first << ": " << read.interleaved[first] << " where "
                              << fixture.oracle[first] << " was expected";
}

TEST (InputReaders, EveryFixtureReadsTheSameFromAPathAndAPipeAsItsOracleSays)
{
    ASSERT_FALSE (readerFixtures().empty());
    for (const auto& fixture : readerFixtures())
    {
        SCOPED_TRACE (fixture.name);
        const auto fromPath = readPath (fixture.path);
        const auto fromPipe = readPipe (fixture.path);
        switch (fixture.expect)
        {
            case ReaderFixture::Expect::samples:
                expectOracle (fixture, fromPath);
                expectOracle (fixture, fromPipe);
                break;
            case ReaderFixture::Expect::refused:
                EXPECT_EQ (describe (fromPath), "refused: " + fixture.refusalFor (fixture.path));
                EXPECT_EQ (describe (fromPipe), "refused: " + fixture.refusalFor ("-"));
                break;
            case ReaderFixture::Expect::agrees:
                ASSERT_TRUE (std::holds_alternative<ReadSamples> (fromPath)) << describe (fromPath);
                EXPECT_GT (std::get<ReadSamples> (fromPath).interleaved.size(), 40000u);
                EXPECT_TRUE (fromPath == fromPipe) << describe (fromPath) << " / " << describe (fromPipe);
                break;
        }
    }
}

TEST (InputReaders, CutOffFilesRenderWhatTheyHoldWhenAllowed)
{
    const struct
    {
        const char* name;
        std::size_t frames;
    } cases[] = { { "hand-cut-after-odd-list.wav", 2000 }, { "hand-cut.aiff", 23994 }, { "hand-no-frames.flac", 0 },
                  { "hand-short-ssnd.aiff", 12000 }, { "hand-flac-open-cut.flac", 5 * 4096 } };
    for (const auto& cutOff : cases)
    {
        SCOPED_TRACE (cutOff.name);
        const auto& fixture = readerFixture (cutOff.name);
        const auto fromPath = readPath (fixture.path, true), fromPipe = readPipe (fixture.path, true);
        ASSERT_TRUE (std::holds_alternative<ReadSamples> (fromPath)) << describe (fromPath);
        EXPECT_EQ (std::get<ReadSamples> (fromPath).interleaved.size(), cutOff.frames * (std::size_t) std::get<ReadSamples> (fromPath).channels);
        EXPECT_TRUE (fromPath == fromPipe) << describe (fromPath) << " / " << describe (fromPipe);
    }
}

// The part that arrived of a whole file matches the whole file's start.
TEST (InputReaders, ACutOffStreamHoldsTheStartOfTheWholeFile)
{
    const auto& whole = readerFixture ("hand-offset.aiff");
    std::ifstream in (whole.path, std::ios::binary);
    std::string bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    bytes.resize (bytes.size() - 4001);
    const testing::ScratchDirectory scratch;
    const auto cut = scratch.path ("cut.aiff");
    std::ofstream (cut, std::ios::binary) << bytes;

    const auto expectedFrames = 22999; // 91,999 of the 96,000 bytes of stereo 16-bit data are left
    const auto fromPath = readPath (cut, true), fromPipe = readPipe (cut, true);
    ASSERT_TRUE (std::holds_alternative<ReadSamples> (fromPipe)) << describe (fromPipe);
    const auto& read = std::get<ReadSamples> (fromPipe).interleaved;
    ASSERT_EQ (read.size(), (std::size_t) expectedFrames * 2);
    EXPECT_TRUE (std::equal (read.begin(), read.end(), whole.oracle.begin()));
    EXPECT_TRUE (fromPath == fromPipe);
}

} // namespace
} // namespace vell::render
