// The built tavorn-render reading what users feed it: a file named as IN and the same bytes
// piped into `-` render the same output bit for bit, or are refused with the same line.
#include "ReaderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>

namespace vell::render
{
namespace
{
using testing::readerFixture;

struct ShellRun
{
    int status;
    std::string output; // stdout and stderr together
};

// A bash command line, pipefail on, in a scratch folder with the tool as $TOOL and the
// fixtures' folder as $F.
ShellRun shell (const testing::ScratchDirectory& scratch, const std::string& commandLine)
{
    const auto script = "cd '" + scratch.path ("") + "' && TOOL='" TAVORN_RENDER_TOOL "' && F='" TAVORN_READER_FIXTURES
                        "' && set -o pipefail && " + commandLine;
    std::string quoted = "'";
    for (const auto c : script)
        quoted += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    quoted += "'";
    ShellRun run { -1, {} };
    if (auto* pipe = ::popen (("bash -c " + quoted + " 2>&1").c_str(), "r"))
    {
        char buffer[512];
        while (auto got = std::fread (buffer, 1, sizeof (buffer), pipe))
            run.output.append (buffer, got);
        const auto status = ::pclose (pipe);
        run.status = WIFEXITED (status) ? WEXITSTATUS (status) : 128;
    }
    return run;
}

TEST (RenderToolInput, AFileAndTheSameBytesOnStandardInputRenderTheSame)
{
    for (const auto* name : { "hand-list-odd.wav", "hand-list-even.wav", "hand-size-zero-float.wav", "hand-offset.aiff",
                              "ffmpeg-tags.wav", "ffmpeg-piped.wav", "ffmpeg-rf64.wav", "sox-piped.wav", "flac-id3.flac",
                              "sf-float.aiff", "ffmpeg.ogg" })
    {
        SCOPED_TRACE (name);
        const testing::ScratchDirectory scratch;
        const auto file = std::string ("$F/") + name;
        const auto run = shell (scratch, "$TOOL " + file + " from-path.wav > /dev/null && cat " + file
                                + " | $TOOL - from-pipe.wav > /dev/null && cmp from-path.wav from-pipe.wav");
        EXPECT_EQ (run.status, 0) << run.output;
    }
}

// What users do: ffmpeg decoding a tagged FLAC into the renderer. Its WAV stream carries a
// LIST chunk before the data and leaves the sizes open; kept with tee, it is a file of unknown
// length that renders the same again.
TEST (RenderToolInput, FfmpegsStreamOfATaggedFileRendersAsTheFileDoes)
{
    const testing::ScratchDirectory scratch;
    const auto run = shell (scratch, "ffmpeg -v error -i $F/flac-tags.flac -f wav - | tee saved.wav | $TOOL - from-pipe.wav > /dev/null"
                                     " && $TOOL saved.wav from-saved.wav > /dev/null && cmp from-pipe.wav from-saved.wav"
                                     " && ffmpeg -v error -i $F/flac-tags.flac decoded.wav && $TOOL decoded.wav from-file.wav"
                                     " > /dev/null && cmp from-pipe.wav from-file.wav");
    EXPECT_EQ (run.status, 0) << run.output;
}

TEST (RenderToolInput, ARefusalIsTheSameLineForAFileAndAStream)
{
    for (const auto* name : { "hand-cut-after-odd-list.wav", "hand-cut.aiff", "hand-bext-2gib.wav", "hand-no-frames.flac",
                              "hand-flac-bad-checksum.flac", "hand-flac-open-cut.flac" })
    {
        SCOPED_TRACE (name);
        const auto& fixture = readerFixture (name);
        const testing::ScratchDirectory scratch;
        const auto fromPath = shell (scratch, "$TOOL '" + fixture.path + "' out.wav");
        const auto fromPipe = shell (scratch, "cat '" + fixture.path + "' | $TOOL - out.wav");
        EXPECT_NE (fromPath.status, 0);
        EXPECT_NE (fromPipe.status, 0);
        EXPECT_NE (fromPath.output.find (fixture.refusalFor (fixture.path) + "\n"), std::string::npos) << fromPath.output;
        EXPECT_NE (fromPipe.output.find (fixture.refusalFor ("-") + "\n"), std::string::npos) << fromPipe.output;
        EXPECT_EQ (std::count (fromPath.output.begin(), fromPath.output.end(), '\n'), 1) << fromPath.output;
        EXPECT_EQ (std::count (fromPipe.output.begin(), fromPipe.output.end(), '\n'), 1) << fromPipe.output;
        EXPECT_FALSE (scratch.file ("out.wav").exists());
    }
}

} // namespace
} // namespace vell::render
