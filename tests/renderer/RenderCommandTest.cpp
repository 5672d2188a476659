/*
 * Exercises the render command in two ways: in-process through run(), which catches both streams
 * as strings, and as the built tool through a shell, which shows only its files and exit status.
 * The fixture first writes a short stereo input into a scratch directory, and the tests name their
 * files through path(). A good render must put its summary on the output stream and leave the
 * error stream to progress. A bad one must give a single error line and change nothing on disk.
 */
#include "TestAudioFiles.h"

#include "renderer/RenderCommand.h"
#include "renderer/RenderOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

namespace vell::render
{
namespace
{
using testing::ScratchDirectory;

struct CommandResult
{
    int exitStatus;
    std::string out;
    std::string err;
};

CommandResult run (const std::vector<std::string>& arguments, bool showProgress = false)
{
    std::ostringstream out, err;
    const int status = runRenderCommand (arguments, out, err, showProgress);
    return { status, out.str(), err.str() };
}

class RenderCommand : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so the input is written afresh each
    // time: 4800 frames at 48000 Hz, 0.1 s.
    void SetUp() override
    {
        testing::writeAudioFile (scratch.file ("in.wav"), testing::makeTestSignal (2, 48000.0, 4800), 24);
    }

    std::string path (const juce::String& name) const { return scratch.path (name); }

    ScratchDirectory scratch;
};

TEST_F (RenderCommand, SuccessPrintsTheSummaryAndDrawsProgressOnlyWhenAsked)
{
    const auto quiet = run ({ path ("in.wav"), path ("out.wav"), "--mass", "0.5" });
    EXPECT_EQ (quiet.exitStatus, 0);
    EXPECT_EQ (quiet.err, "");
    // rfind from position 0 can match only at the start, so this is a prefix test and says nothing
    // of the summary's later lines. The 2.700 s is the 0.100 s input plus a 2.6 s tail.
    EXPECT_EQ (quiet.out.rfind (path ("in.wav") + " -> " + path ("out.wav") + "\nstereo, 48000 Hz, 0.100 s in, 2.700 s out\n", 0), 0u)
        << quiet.out;
    EXPECT_TRUE (scratch.file ("out.wav").existsAsFile());

    const auto withBar = run ({ path ("in.wav"), path ("out.wav") }, true);
    EXPECT_EQ (withBar.exitStatus, 0);
    EXPECT_NE (withBar.err.find ("] 100%\n"), std::string::npos) << withBar.err;
    // A carriage return here would mean that the bar had leaked into the summary.
    EXPECT_EQ (withBar.out.find ('\r'), std::string::npos);
}

TEST_F (RenderCommand, HelpPrintsUsage)
{
    const auto help = run ({ "--help" });
    EXPECT_EQ (help.exitStatus, 0);
    EXPECT_EQ (help.out, usageText());
    EXPECT_EQ (help.err, "");
}

TEST_F (RenderCommand, EachBadInputGivesOneLineAndLeavesTheOutputAlone)
{
    testing::writeAudioFile (scratch.file ("three.wav"), testing::makeTestSignal (3, 48000.0, 480), 24);
    scratch.file ("text.wav").replaceWithText ("not audio at all");
    scratch.file ("junk.state").replaceWithText ("<TAVORN/> but not in the container");
    // A marker text: if a failed run touches an existing output, the comparison below shows it.
    scratch.file ("out.wav").replaceWithText ("an earlier render");

    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
        int status = exitStatus::failed; // a command line the parser refuses: exitStatus::misused
    };
    // The --save-state row has a good input and a good OUT, so its missing directory must be
    // noticed before OUT is replaced.
    const Case cases[] {
        { { path ("missing.wav"), path ("out.wav") }, "cannot read '" + path ("missing.wav") + "': no such file" },
        { { path ("text.wav"), path ("out.wav") }, "cannot read '" + path ("text.wav") + "': not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { { path ("three.wav"), path ("out.wav") }, "'" + path ("three.wav") + "' has 3 channels; only mono and stereo can be rendered" },
        { { path ("in.wav"), path ("out.wav"), "--mass", "1.5" }, "--mass 1.5 is outside 0..1", exitStatus::misused },
        { { path ("in.wav"), path ("out.wav"), "--lift-ramp", "0:0,8:2" }, "--lift-ramp value 2 is outside 0..1", exitStatus::misused },
        { { path ("in.wav"), path ("out.wav"), "--state", path ("junk.state") }, "'" + path ("junk.state") + "' is not a saved TAVORN state" },
        { { path ("in.wav"), path ("out.wav"), "--state", path ("none.state") }, "cannot read state '" + path ("none.state") + "'" },
        { { path ("in.wav"), path ("no/out.wav") }, "cannot write OUT '" + path ("no/out.wav") + "': no such directory" },
        { { path ("in.wav"), scratch.file ({}).getFullPathName().toStdString() }, "cannot write OUT '" + scratch.file ({}).getFullPathName().toStdString() + "': it is a directory" },
        { { path ("in.wav"), path ("out.wav"), "--save-state", path ("no/s.state") }, "cannot write state '" + path ("no/s.state") + "': no such directory" },
    };

    // Taken after the test's own files are written, so that a later difference can only be
    // something a run added or removed.
    const auto filesBefore = scratch.listing();

    for (const auto& bad : cases)
    {
        // Progress is asked for, so the exact match on err also shows that no bar is drawn before
        // the refusal.
        const auto result = run (bad.arguments, true);
        EXPECT_EQ (result.exitStatus, bad.status) << bad.message;
        EXPECT_EQ (result.err, "tavorn-render: " + bad.message + "\n");
        EXPECT_EQ (result.out, "");
        EXPECT_EQ (scratch.file ("out.wav").loadFileAsString(), "an earlier render") << bad.message;
        EXPECT_EQ (scratch.listing(), filesBefore) << bad.message;
    }
}

// The built program: exit status, and nothing on stderr when it is not a terminal.
TEST_F (RenderCommand, TheToolReportsThroughItsExitStatus)
{
    // Both streams go to files that the next call overwrites, so each result has to be checked
    // before the tool runs again.
    const auto shell = [this] (const std::string& arguments)
    {
        const auto command = std::string (TAVORN_RENDER_TOOL) + " " + arguments + " >" + path ("stdout.txt") + " 2>" + path ("stderr.txt");
        const int status = std::system (command.c_str());
        // std::system gives a wait status, which has to be unpacked. The -1 cannot be mistaken for
        // a real exit status, as those lie in 0..255.
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    };

    EXPECT_EQ (shell (path ("in.wav") + " " + path ("bad.wav") + " --mass 1.5"), 2);
    EXPECT_EQ (scratch.file ("stderr.txt").loadFileAsString(), "tavorn-render: --mass 1.5 is outside 0..1\n");
    EXPECT_FALSE (scratch.file ("bad.wav").exists());

    EXPECT_EQ (shell (path ("in.wav") + " " + path ("good.wav") + " --lift-ramp 0:0,0.1:1 --style ascend"), 0);
    EXPECT_EQ (scratch.file ("stderr.txt").loadFileAsString(), "");
    EXPECT_TRUE (scratch.file ("stdout.txt").loadFileAsString().contains ("lift high-pass: "));
    // The input's 4800 frames plus the tail: 2.6 s x 48000 = 124800 frames.
    EXPECT_EQ (testing::readAudioFile (scratch.file ("good.wav")).samples.getNumSamples(), 4800 + 124800);
}

} // namespace
} // namespace vell::render
