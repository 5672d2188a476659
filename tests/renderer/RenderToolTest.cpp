// The built tavorn-render, met as a user meets it: paths that lead back to IN, links, devices,
// read-only files, Ctrl-C, cut-off files, every output format read back by the framework and
// by sox, loudness of the EBU's own test signal, the report picture, and batches.
#include "TestAudioFiles.h"

#include "ProductIdentity.h"
#include "editor/Palette.h"
#include "renderer/RenderOptions.h"
#include "renderer/ReportPicture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the built renderer as a separate process and judges it by its exit status, its two output
// streams and the files it leaves in a scratch folder. The fixture puts a short in.wav into that
// folder before each test. A single call goes through run(), runTool() and RunningTool, while
// pipelines and redirections go through shell() and runShell() into bash. Both routes return a
// ToolRun and delete their own capture files first, because many tests compare the folder's whole
// listing. Expected lengths are the input's frames plus a tail of 124800, which is 2.6 s at 48
// kHz.
extern char** environ;

namespace vell::render
{
namespace
{
using testing::AudioClip;
using testing::ScratchDirectory;

struct ToolRun
{
    int status; // the exit status as a shell reports it: 128 + N after signal N
    std::string out, err;
};

// One child process, from the spawn in the constructor to the reaping in wait(). Starting and
// waiting are separate so that a test can look at the folder or send a signal while the tool runs.
// The capture files have fixed names, so only one instance at a time can use a scratch folder.
class RunningTool
{
public:
    RunningTool (const std::string& program, const std::vector<std::string>& arguments, const ScratchDirectory& scratch)
        : outPath (scratch.path (".stdout")), errPath (scratch.path (".stderr"))
    {
        // Owns the characters that argv points into. It has to be complete before the pointers are
        // taken, since adding a string later could move the others.
        std::vector<std::string> all { program };
        all.insert (all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : all)
            argv.push_back (argument.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // Capturing into files instead of pipes means the child cannot block on a full pipe while
        // the test is busy with something else and not reading.
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn returns the error number itself, with 0 for success. The tool inherits the
        // test's environment through environ, and the program is given as a path, with no search
        // of PATH.
        const int failed = posix_spawn (&child, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        if (failed != 0)
            ADD_FAILURE() << "cannot start " << program;
    }

    // Only sends the signal. The child still has to be reaped by wait(), which is also where its
    // status is read.
    void signal (int signalNumber) const { ::kill (child, signalNumber); }

    // Blocks until the child ends, then collects what it wrote. Call it once for each object: it
    // reaps the child and deletes the capture files.
    ToolRun wait()
    {
        int status = 0;
        ::waitpid (child, &status, 0);
        // A normal exit gives its own code and a death by signal gives 128 + N, so a tool killed
        // by SIGINT (2) and one that catches it and exits with 130 look the same here.
        ToolRun run { WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status), {}, {} };
        run.out = juce::File (outPath).loadFileAsString().toStdString();
        run.err = juce::File (errPath).loadFileAsString().toStdString();
        // The listing shows names that begin with a dot too, so captures left behind would break
        // the tests that compare it before and after.
        juce::File (outPath).deleteFile();
        juce::File (errPath).deleteFile();
        return run;
    }

private:
    std::string outPath, errPath;
    pid_t child = 0;
};

// For runs with nothing to do in between: the temporary RunningTool is started and waited for in
// one expression.
ToolRun runTool (const std::vector<std::string>& arguments, const ScratchDirectory& scratch)
{
    return RunningTool (TAVORN_RENDER_TOOL, arguments, scratch).wait();
}

// A file that cannot be read gives an empty block and no failure here, so it shows up as a
// difference against the bytes a test expects.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Collects standard output only and drops the exit status. Callers that want a program's warnings
// add 2>&1 to the command themselves.
std::string commandOutput (const std::string& command)
{
    std::string text;
    if (auto* pipe = ::popen (command.c_str(), "r"))
    {
        char buffer[512];
        while (auto got = std::fread (buffer, 1, sizeof (buffer), pipe))
            text.append (buffer, got);
        ::pclose (pipe);
    }
    return text;
}

// A shell command line run in `folder` with the tool as $TOOL, as a user types it: its exit
// status (pipefail: the first stage that failed), standard output and standard error.
ToolRun runShell (const std::string& commandLine, const ScratchDirectory& folder)
{
    // The command line goes into a script file, so it can hold quotes and $ signs without being
    // escaped for another shell. The explicit "\n" matters because JUCE writes "\r\n" by default,
    // and bash would take the carriage return as part of each command.
    folder.file (".script").replaceWithText (juce::String ("set -o pipefail\ncd '") + folder.path ("") + "'\n" + commandLine + "\n", false, false, "\n");
    const auto outPath = folder.path (".shell-out"), errPath = folder.path (".shell-err");
    // The redirections belong to the outer shell, so they also catch what bash itself prints. Bash
    // is named outright because the command lines use pipefail and <( ), which a plain sh need not
    // have.
    const int status = std::system (("TOOL='" TAVORN_RENDER_TOOL "' bash '" + folder.path (".script") + "' > '" + outPath + "' 2> '"
                                     + errPath + "'").c_str());
    ToolRun run { WIFEXITED (status) ? WEXITSTATUS (status) : 128, juce::File (outPath).loadFileAsString().toStdString(),
                  juce::File (errPath).loadFileAsString().toStdString() };
    // Deleted before returning, for the same reason as in RunningTool::wait(): a listing taken
    // next must show only what the tool left.
    for (const auto* name : { ".script", ".shell-out", ".shell-err" })
        folder.file (name).deleteFile();
    return run;
}

// GoogleTest builds a new fixture object for each test, so files made by one test are not seen
// through another's scratch member.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two channels, 4800 frames at 48 kHz: the 0.100 s that the expected messages speak of. At
        // 24 bits a frame takes 6 bytes, which the truncation tests count on.
        testing::writeAudioFile (scratch.file ("in.wav"), testing::makeTestSignal (2, 48000.0, 4800), 24);
    }

    std::string path (const juce::String& name) const { return scratch.path (name); }

    ToolRun run (const std::vector<std::string>& arguments) const { return runTool (arguments, scratch); }
    ToolRun shell (const std::string& commandLine) const { return runShell (commandLine, scratch); }

    ScratchDirectory scratch;
};

// Each refused command must leave the folder exactly as it was. The cases run one after another in
// one folder, so a command that did write something would disturb the ones after it as well.
TEST_F (RenderTool, NothingTheUserHasIsWrittenOverOrLeftHalfDone)
{
    const auto in = path ("in.wav");
    scratch.file ("out.wav").replaceWithText ("an earlier render");
    scratch.file ("read-only.wav").replaceWithText ("keep me");
    ::chmod (path ("read-only.wav").c_str(), 0444);
    scratch.file ("settings.wav").replaceWithText ("a saved state, oddly named");
    // Serves twice: as a directory given where a file belongs, and as a real step in
    // "sub/../in.wav", which the system can only resolve if "sub" exists.
    scratch.file ("sub").createDirectory();
    ::link (in.c_str(), path ("hard-link.wav").c_str());
    ::symlink ("in.wav", path ("link-to-in.wav").c_str());
    ::symlink ("in.wav", path ("link-to-in.png").c_str());

    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
        int status = exitStatus::failed; // a command line the parser refuses: exitStatus::misused
    };
    // Comparing path strings would not catch most of these. "sub/../in.wav" is another spelling,
    // hard-link.wav is another name for the same inode, and the symbolic links lead to in.wav. The
    // same protection is expected for OUT, for the saved state and for the report.
    const Case cases[] {
        { { in, in }, "cannot write OUT '" + in + "': it is the input file '" + in + "'" },
        { { in, path ("sub/../in.wav") }, "cannot write OUT '" + path ("sub/../in.wav") + "': it is the input file '" + in + "'" },
        { { in, path ("hard-link.wav") }, "cannot write OUT '" + path ("hard-link.wav") + "': it is the input file '" + in + "'" },
        { { in, path ("link-to-in.wav") }, "cannot write OUT '" + path ("link-to-in.wav") + "': it is the input file '" + in + "'" },
        { { in, path ("out.wav"), "--save-state", in }, "cannot write state '" + in + "': it is the input file '" + in + "'" },
        { { in, path ("out.wav"), "--save-state", path ("sub/../out.wav") },
          "cannot write state '" + path ("sub/../out.wav") + "': it is OUT '" + path ("out.wav") + "' too" },
        { { in, path ("out.wav"), "--report", path ("link-to-in.png") },
          "cannot write report '" + path ("link-to-in.png") + "': it is the input file '" + in + "'" },
        { { in, path ("sub") }, "cannot write OUT '" + path ("sub") + "': it is a directory" },
        { { path ("sub"), path ("out.wav") }, "cannot read '" + path ("sub") + "': it is a directory" },
        { { in, path ("read-only.wav") }, "cannot write OUT '" + path ("read-only.wav") + "': permission denied (the file is read-only)" },
        { { in, "/dev/full" }, "cannot write OUT '/dev/full': no space left on device" },
        { { in, path ("out.mp3") }, "OUT '" + path ("out.mp3") + "' is not a file the renderer writes; name it .wav, .aif, .aiff or .flac",
          exitStatus::misused },
        { { in, path ("out.wav"), "--save-state", "/dev/full" }, "cannot write state '/dev/full': no space left on device" },
        { { in, path ("settings.wav"), "--state", path ("settings.wav") },
          "cannot write OUT '" + path ("settings.wav") + "': it is the state file read with --state" },
    };

    const auto inBefore = bytesOf (scratch.file ("in.wav"));
    // Taken after all the links and decoys are in place, so they count as part of what must stay
    // unchanged.
    const auto listingBefore = scratch.listing();

    for (const auto& bad : cases)
    {
        const auto result = run (bad.arguments);
        EXPECT_EQ (result.status, bad.status) << bad.message;
        // Compares the whole of standard error, so a second line or a stray warning fails too, not
        // just a wrong message.
        EXPECT_EQ (result.err, "tavorn-render: " + bad.message + "\n");
        EXPECT_EQ (bytesOf (scratch.file ("in.wav")), inBefore) << bad.message;
        EXPECT_EQ (scratch.file ("out.wav").loadFileAsString(), "an earlier render") << bad.message;
        EXPECT_EQ (scratch.file ("read-only.wav").loadFileAsString(), "keep me") << bad.message;
        EXPECT_EQ (scratch.listing(), listingBefore) << bad.message; // no temporary file left
    }

    // The device must still be a character device. A tool that wrote a temporary file and renamed
    // it over the path would have put a regular file there. The word struct is needed because the
    // function stat hides the type's name.
    struct stat info {};
    ASSERT_EQ (::stat ("/dev/full", &info), 0);
    EXPECT_TRUE (S_ISCHR (info.st_mode));
}

TEST_F (RenderTool, LinksStayLinksAndDevicesAreWrittenInto)
{
    scratch.file ("target.wav").replaceWithText ("an earlier render");
    ::chmod (path ("target.wav").c_str(), 0640);
    ::symlink ("target.wav", path ("link.wav").c_str());

    EXPECT_EQ (run ({ path ("in.wav"), path ("link.wav") }).status, 0);
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it. This fails if the render
    // replaced link.wav with a regular file instead of writing to what it points at.
    ASSERT_EQ (::lstat (path ("link.wav").c_str(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode));
    ASSERT_EQ (::stat (path ("target.wav").c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions. 0640 differs from the 0644 that
    // new files commonly get, so a freshly made file with default permissions would be noticed.
    EXPECT_EQ (info.st_mode & 07777, 0640u); // the file it replaced kept its permissions
    EXPECT_EQ (testing::readAudioFile (scratch.file ("target.wav")).samples.getNumSamples(), 4800 + 124800);

    // Sends both the audio and the picture to a device, whose name has no ending to choose a
    // format by. Afterwards /dev/null must still be a device.
    const auto discarded = run ({ path ("in.wav"), "/dev/null", "--report", "/dev/null" });
    EXPECT_EQ (discarded.status, 0) << discarded.err;
    ASSERT_EQ (::stat ("/dev/null", &info), 0);
    EXPECT_TRUE (S_ISCHR (info.st_mode));

    EXPECT_EQ (scratch.listing(), juce::StringArray ({ "in.wav", "link.wav", "target.wav" }));
}

TEST_F (RenderTool, StoppedBySignalLeavesTheEarlierOutputAndNoTemporaryFile)
{
    // Long enough that the stop lands mid-render: 20 s in blocks of 16 frames.
    testing::writeAudioFile (scratch.file ("long.wav"), testing::makeTestSignal (2, 48000.0, 20 * 48000), 24);
    scratch.file ("out.wav").replaceWithText ("an earlier render");
    // Taken before the tool starts, so it has neither the capture files nor a temporary file.
    // wait() removes the captures again before the comparison below.
    const auto listingBefore = scratch.listing();

    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        // 20 s is 960000 frames, or 60000 blocks of 16, which keeps the tool busy while the test
        // polls the folder.
        RunningTool tool (TAVORN_RENDER_TOOL, { path ("long.wav"), path ("out.wav"), "--block", "16", "--mass", "0.5" }, scratch);

        // Until the temporary file appears beside OUT: the render has begun writing.
        bool writing = false;
        // Gives up after 1000 sleeps of 10 ms, about 10 s, so a tool that writes no temporary file
        // fails the test instead of hanging it.
        for (int tries = 0; tries < 1000 && ! writing; ++tries)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            // The trailing dot in the prefix matters: it matches a temporary name built from OUT's
            // name, but not out.wav or the .stdout and .stderr captures that are also in the
            // folder now.
            for (const auto& name : scratch.listing())
                writing = writing || name.startsWith (".out.wav.");
        }
        // EXPECT and not ASSERT, because ASSERT would return here and leave the child running and
        // unreaped.
        EXPECT_TRUE (writing);
        tool.signal (signalNumber);

        EXPECT_EQ (tool.wait().status, 128 + signalNumber);
        EXPECT_EQ (scratch.file ("out.wav").loadFileAsString(), "an earlier render");
        EXPECT_EQ (scratch.listing(), listingBefore);
    }
}

// A WAV written into a pipe: the file render's bytes, but for the three sizes a stream cannot
// know (RIFF, the frame count of 'fact', data), which are left open.
juce::MemoryBlock asStreamed (juce::MemoryBlock fileBytes)
{
    // Each field is four bytes. The last one follows the "data" id at byte 96, so it sits at 100,
    // and the samples begin at 104. The block was passed by value, so the caller's bytes keep
    // their real sizes.
    for (const size_t sizeField : { 4, 46, 100 })
        fileBytes.copyFrom ("\xff\xff\xff\xff", (int) sizeField, 4);
    return fileBytes;
}

TEST_F (RenderTool, StandardInputAndOutputCarryWavStreams)
{
    // The reference for the cases below: the same input and options, written to an ordinary file.
    ASSERT_EQ (run ({ path ("in.wav"), path ("file.wav"), "--mass", "0.8" }).status, 0);
    const auto streamed = asStreamed (bytesOf (scratch.file ("file.wav")));
    // The framework's float WAV header, completed as sox expects: 104 bytes before the samples.
    ASSERT_EQ (std::string (static_cast<const char*> (streamed.getData()) + 96, 4), "data");

    struct Case
    {
        std::string commandLine;
        std::string output; // what the file holds afterwards
        bool streamedHeader;
    };
    ::mkfifo (path ("fifo").c_str(), 0600);
    // What decides the header is whether the output can be sought in, not how it was named. Ending
    // in "| cat > out.wav" gives the tool a pipe, so the sizes stay open. With "> out.wav"
    // standard output is a regular file, so the sizes can be filled in and the bytes equal
    // file.wav. The last line compares two chains itself with cmp, so it names no output file.
    // "wait $!" brings back the exit status of the tool in the background.
    const Case cases[] {
        { "cat in.wav | $TOOL - - --mass 0.8 | cat > out.wav", "out.wav", true },
        { "$TOOL in.wav /dev/stdout --mass 0.8 | cat > out.wav", "out.wav", true },
        { "{ $TOOL in.wav fifo --mass 0.8 > /dev/null & } ; cat fifo > out.wav; wait $!", "out.wav", true },
        { "$TOOL - - --mass 0.8 < in.wav > out.wav", "out.wav", false },
        { "cat in.wav | $TOOL - /dev/stdout --mass 0.8 > out.wav", "out.wav", false },
        { "$TOOL in.wav - | $TOOL - out.wav --mass 0.8 --drive 3 > /dev/null && $TOOL in.wav - | $TOOL - -  --mass 0.8 --drive 3 | cmp -i 104 - out.wav", "", false },
    };
    for (const auto& pipeline : cases)
    {
        const auto result = shell (pipeline.commandLine);
        EXPECT_EQ (result.status, 0) << pipeline.commandLine << "\n" << result.err;
        // The audio is redirected in each pipeline, so anything here would be a summary that went
        // to the wrong place.
        EXPECT_EQ (result.out, "") << pipeline.commandLine;
        if (! pipeline.output.empty())
            EXPECT_EQ (bytesOf (scratch.file (pipeline.output)), pipeline.streamedHeader ? streamed : bytesOf (scratch.file ("file.wav")))
                << pipeline.commandLine;
    }

    // The summary goes beside the audio; the samples are the file render's (cmp skips the header).
    const auto piped = shell ("cat in.wav | $TOOL - - --mass 0.8 | cmp -i 104 - file.wav");
    EXPECT_EQ (piped.status, 0) << piped.err;
    // rfind with position 0 is a test for "starts with": it can only match at the beginning. The
    // output length is 0.100 s of input and 2.600 s of tail.
    EXPECT_EQ (piped.err.rfind ("- -> -\nstereo, 48000 Hz, 0.100 s in, 2.700 s out\n", 0), 0u) << piped.err;

    // Written by a writer that could not know the length: read until it ends.
    const auto open = shell ("$TOOL in.wav - 2> /dev/null | $TOOL - out.wav");
    EXPECT_EQ (open.status, 0) << open.err;
    // The first render's 2.700 s, tail included, is the second one's input, and another 2.600 s of
    // tail makes 5.300 s.
    EXPECT_EQ (open.out.rfind ("- -> out.wav\nstereo, 48000 Hz, 2.700 s in, 5.300 s out\n", 0), 0u) << open.out;
    // 5.3 s at 48 kHz is 254400 frames, and sox counts both channels: 508800 samples. The grep
    // also lets WARN lines through, so a complaint about the header would spoil the exact match.
    // 2>&1 is needed because sox reports on standard error.
    EXPECT_EQ (shell ("sox -V2 -t wav - -n stat < out.wav 2>&1 | grep -E '^(Samples read|WARN)'").out, "Samples read:            508800\n");

    // Cleared so that the listing at the end shows that neither the refused text nor the refused
    // commands below created it.
    scratch.file ("out.wav").deleteFile();
    const auto notWav = shell ("echo hello | $TOOL - out.wav");
    EXPECT_EQ (notWav.status, 1);
    EXPECT_EQ (notWav.err, "tavorn-render: cannot read '-': not a WAV, AIFF, FLAC or Ogg Vorbis file\n");

    // The shell opens OUT before the renderer starts; appending to IN is still writing over it,
    // and writing into the pipe IN comes from would feed the render back into itself.
    for (const auto* commandLine : { "$TOOL in.wav - >> in.wav", "$TOOL - - < in.wav >> in.wav", "cat in.wav | $TOOL - /dev/stdin" })
    {
        // The commands use >> because a plain > would have the shell empty in.wav before the tool
        // could refuse anything.
        const auto before = bytesOf (scratch.file ("in.wav"));
        const auto refused = shell (commandLine);
        EXPECT_EQ (refused.status, 1) << commandLine;
        // Only the middle of the message is checked, since the names on either side of it differ
        // from command to command.
        EXPECT_NE (refused.err.find ("': it is the input file '"), std::string::npos) << refused.err;
        EXPECT_EQ (bytesOf (scratch.file ("in.wav")), before) << commandLine;
    }
    scratch.file ("fifo").deleteFile();
    EXPECT_EQ (scratch.listing(), juce::StringArray ({ "file.wav", "in.wav" }));
}

TEST_F (RenderTool, FlacIsStreamedAndAiffWhichCannotBeIsRefused)
{
    ::mkfifo (path ("fifo.flac").c_str(), 0600);
    ::mkfifo (path ("fifo.aif").c_str(), 0600);
    // Rendered to a regular file first, as the reference for the samples that come out of the
    // FIFO.
    ASSERT_EQ (run ({ path ("in.wav"), path ("file.flac") }).status, 0);

    // The FLAC stream's header leaves its length unknown; sox reads it cleanly to the same samples.
    const auto flac = shell ("{ $TOOL in.wav fifo.flac > /dev/null & } ; cat fifo.flac > piped.flac; wait $! && "
                             "sox -V2 piped.flac -t f32 - | cmp - <(sox file.flac -t f32 -)");
    EXPECT_EQ (flac.status, 0) << flac.err;
    // The tool's summary went to /dev/null, so this is empty only if neither the tool nor sox at
    // -V2 had anything to say.
    EXPECT_EQ (flac.err, "");

    // Opening a FIFO for reading waits for a writer, so cat comes back only once the tool has
    // opened the FIFO and closed it again. A refusal given without opening it would leave this
    // command waiting.
    const auto aiff = shell ("{ $TOOL in.wav fifo.aif & } ; cat fifo.aif > /dev/null; wait $!");
    EXPECT_EQ (aiff.status, 1);
    EXPECT_EQ (aiff.err, "tavorn-render: cannot write OUT 'fifo.aif': AIFF cannot be written as a stream (its header must "
                         "hold the length); name it .wav or .flac\n");
}

TEST_F (RenderTool, AStreamCutShortIsReportedAsACutOffFileIs)
{
    // 24-bit stereo, 6 bytes a frame after the framework's 104-byte header: 1000 frames and a half.
    const auto cut = shell ("head -c $((104 + 6000 + 3)) in.wav | $TOOL - out.wav");
    // 1000 frames at 48 kHz are 0.0208 s, shown as 0.021. The 3 bytes left over are half a frame
    // and are not counted.
    EXPECT_EQ (cut.status, 1);
    EXPECT_EQ (cut.err, "tavorn-render: '-' is cut short: its header promises 0.100 s of audio but it holds 0.021 s (1000 frames); "
                        "--allow-truncated renders what is there\n");
    EXPECT_EQ (scratch.listing(), juce::StringArray ({ "in.wav" }));

    const auto rendered = shell ("head -c $((104 + 6000 + 3)) in.wav | $TOOL - out.wav --allow-truncated");
    EXPECT_EQ (rendered.status, 0) << rendered.err;
    EXPECT_NE (rendered.out.find ("cut short:      rendered the 0.021 s IN holds of the 0.100 s its header promises\n"), std::string::npos)
        << rendered.out;
    const auto output = testing::readAudioFile (scratch.file ("out.wav"));
    ASSERT_EQ (output.samples.getNumSamples(), 1000 + 124800);
    const auto input = testing::readAudioFile (scratch.file ("in.wav"));
    // Frame 999 is the last whole one. No effect is switched on, so it must match exactly, and a
    // reader that dropped it would show here.
    EXPECT_EQ (output.samples.getSample (1, 999), input.samples.getSample (1, 999));
    EXPECT_EQ (output.samples.getMagnitude (1000, 124800), 0.0f); // not the half frame
}

TEST_F (RenderTool, ARampPastTheEndOfTheFileIsWarnedOf)
{
    struct Case
    {
        std::string ramp, warning;
    };
    // The input ends at 0.100 s, so a point at exactly 0.1 is still inside and gives no warning.
    // The warning is measured against IN's end and not the end of the tail at 2.700 s, which it
    // only mentions.
    const Case cases[] {
        { "0:0,600:1", "tavorn-render: warning: --lift-ramp has points up to 600 s, past the end of IN at 0.100 s (2.700 s with the tail)\n" },
        { "0:0,0.1:1", "" },
    };
    for (const auto& ramp : cases)
    {
        const auto result = run ({ path ("in.wav"), path ("out.wav"), "--lift-ramp", ramp.ramp });
        // A ramp that runs too far is a warning, not a failure: the render still succeeds.
        EXPECT_EQ (result.status, 0);
        EXPECT_EQ (result.err, ramp.warning);
    }
}

TEST_F (RenderTool, VersionIsTheProductsOwn)
{
    const auto version = run ({ "--version" });
    EXPECT_EQ (version.status, 0);
    EXPECT_EQ (version.out, "tavorn-render (Vellurant TAVORN) " + std::string (identity::version) + "\n");
}

TEST_F (RenderTool, CutOffFileIsRefusedUnlessAskedToRenderWhatIsThere)
{
    // 1 s of 24-bit stereo (6 bytes a frame) with all but 12000 frames and 3 bytes cut off.
    testing::writeAudioFile (scratch.file ("whole.wav"), testing::makeTestSignal (2, 48000.0, 48000), 24);
    const auto whole = bytesOf (scratch.file ("whole.wav"));
    // Worked out from the file's size instead of being assumed: 48000 frames of 6 bytes are
    // 288000, and what is left is the header. This holds as long as nothing follows the samples.
    const auto header = whole.getSize() - 48000 * 6;
    // Keeps the header untouched, so it still promises 48000 frames, followed by 72003 bytes of
    // samples: 12000 frames, or 0.250 s, and half of another.
    scratch.file ("cut.wav").replaceWithData (whole.getData(), header + 12000 * 6 + 3);

    const auto refused = run ({ path ("cut.wav"), path ("out.wav") });
    EXPECT_EQ (refused.status, 1);
    EXPECT_EQ (refused.err, "tavorn-render: '" + path ("cut.wav") + "' is cut short: its header promises 1.000 s of audio "
                            "but it holds 0.250 s (12000 frames); --allow-truncated renders what is there\n");
    // The refusal has to come before OUT is created, or be cleaned up after.
    EXPECT_FALSE (scratch.file ("out.wav").exists());

    const auto rendered = run ({ path ("cut.wav"), path ("out.wav"), "--allow-truncated" });
    EXPECT_EQ (rendered.status, 0) << rendered.err;
    EXPECT_NE (rendered.out.find ("cut short:      rendered the 0.250 s IN holds of the 1.000 s its header promises\n"), std::string::npos)
        << rendered.out;
    const auto output = testing::readAudioFile (scratch.file ("out.wav"));
    // The tail follows the frames that were really there, not the 48000 that the header promised.
    ASSERT_EQ (output.samples.getNumSamples(), 12000 + 124800);
}

TEST_F (RenderTool, InputsTheFrameworkCannotReadAreNamedAndOggVorbisIsRead)
{
    // A 64-bit float WAV header: the framework's reader turns it down.
    juce::MemoryOutputStream wav;
    // Writes a chunk's id and its size. JUCE's writeInt is little-endian, as WAV needs.
    const auto chunk = [&wav] (const char* id, std::uint32_t size) { wav.write (id, 4); wav.writeInt ((int) size); };
    // The RIFF size counts everything after itself: 4 for "WAVE", 8 + 16 for the format chunk and
    // 8 + 64 for the data, 100 in all.
    chunk ("RIFF", 4 + 8 + 16 + 8 + 64);
    wav.write ("WAVE", 4);
    chunk ("fmt ", 16);
    // Format tag 3 is IEEE float. The six fields from here take 2 + 2 + 4 + 4 + 2 + 2 bytes, the
    // 16 announced above: tag, channels, sample rate, bytes a second, bytes a frame and bits a
    // sample.
    wav.writeShort (3);
    wav.writeShort (1);
    wav.writeInt (48000);
    wav.writeInt (48000 * 8);
    wav.writeShort (8);
    wav.writeShort (64);
    // 64 bytes are eight mono frames of 8 bytes, so the header is consistent and only the sample
    // width is left to object to.
    chunk ("data", 64);
    wav.writeRepeatedByte (0, 64);
    scratch.file ("double.wav").replaceWithData (wav.getData(), wav.getDataSize());

    const auto refused = run ({ path ("double.wav"), path ("out.wav") });
    // The message must give the real reason and a way round it, not the general one given for a
    // file that is no audio at all.
    EXPECT_EQ (refused.err, "tavorn-render: cannot read '" + path ("double.wav") + "': a WAV file of 64-bit samples, which the "
                            "renderer cannot read; convert it to 32-bit float first\n");

    testing::writeAudioFile (scratch.file ("in.ogg"), testing::makeTestSignal (2, 44100.0, 44100), 32);
    const auto ogg = run ({ path ("in.ogg"), path ("out.wav") });
    EXPECT_EQ (ogg.status, 0) << ogg.err;
    // Vorbis is lossy, so the samples are not compared. The start of the summary shows that
    // channels, rate and length were read correctly: 44100 frames at 44100 Hz are 1.000 s.
    EXPECT_EQ (ogg.out.rfind (path ("in.ogg") + " -> " + path ("out.wav") + "\nstereo, 44100 Hz, 1.000 s in", 0), 0u) << ogg.out;
}

TEST_F (RenderTool, EachOutputFormatIsWhatItsNameSaysAndReadsBackCleanly)
{
    // Asserted first, so that a machine without sox gets this hint and not a puzzling mismatch
    // further down.
    ASSERT_FALSE (commandOutput ("command -v sox").empty()) << "sox is missing: run tools/install-debian-packages.sh";

    struct Case
    {
        std::string name;
        std::vector<std::string> options;
        std::string magic; // first bytes
        size_t magicOffset;
        int bits;
    };
    // The empty option lists pin the defaults: 32-bit float for WAV, 24 bits for AIFF and FLAC.
    // WAV and AIFF carry their type at byte 8, after an id and a size, while FLAC's marker comes
    // first. The ending in capitals shows that its case does not matter.
    const Case cases[] {
        { "float.wav", {}, "WAVE", 8, 32 },           { "pcm24.wav", { "--format", "pcm24" }, "WAVE", 8, 24 },
        { "pcm16.wav", { "--format", "pcm16" }, "WAVE", 8, 16 }, { "out.aif", {}, "AIFF", 8, 24 },
        { "pcm16.AIFF", { "--format", "pcm16" }, "AIFF", 8, 16 }, { "out.flac", {}, "fLaC", 0, 24 },
        { "pcm16.flac", { "--format", "pcm16" }, "fLaC", 0, 16 },
    };

    const auto input = testing::readAudioFile (scratch.file ("in.wav"));

    for (const auto& format : cases)
    {
        std::vector<std::string> arguments { path ("in.wav"), path (format.name) };
        // The options go after the two file names here, so the parser has to accept them in that
        // place.
        arguments.insert (arguments.end(), format.options.begin(), format.options.end());
        const auto result = run (arguments);
        ASSERT_EQ (result.status, 0) << format.name << ": " << result.err;

        const auto bytes = bytesOf (scratch.file (format.name));
        EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()) + format.magicOffset, 4), format.magic) << format.name;

        const auto output = testing::readAudioFile (scratch.file (format.name));
        EXPECT_EQ (output.bitsPerSample, format.bits) << format.name;
        EXPECT_EQ (output.sampleRate, 48000.0) << format.name;
        ASSERT_EQ (output.samples.getNumSamples(), 4800 + 124800) << format.name;

        // Nothing is switched on: the output is the input, to within the format's step (16-bit
        // dither adds up to one step either side of rounding's half step).
        const float step = 1.0f / (float) (1 << (format.bits - 1));
        // Takes every 37th frame, 130 in all, from the right channel. For 16 bits the tolerance is
        // 1.5/32768, and for float output it is zero.
        for (int i = 0; i < 4800; i += 37)
            ASSERT_NEAR (output.samples.getSample (1, i), input.samples.getSample (1, i), format.bits == 32 ? 0.0f : 1.5f * step)
                << format.name << " frame " << i;

        // sox prints its warnings at -V2; a clean file gives nothing at all.
        EXPECT_EQ (commandOutput ("sox -V2 '" + path (format.name) + "' -n 2>&1"), "") << format.name;
    }
}

TEST_F (RenderTool, SixteenBitDitherIsReproducibleAndCanBeTurnedOff)
{
    // Two runs with the same input and options. Their files can only be equal if the dither noise
    // comes out the same in separate processes.
    for (const auto* name : { "a.wav", "b.wav" })
        ASSERT_EQ (run ({ path ("in.wav"), path (name), "--format", "pcm16" }).status, 0);
    ASSERT_EQ (run ({ path ("in.wav"), path ("plain.wav"), "--format", "pcm16", "--no-dither" }).status, 0);

    EXPECT_EQ (bytesOf (scratch.file ("a.wav")), bytesOf (scratch.file ("b.wav")));
    // Guards the comparison above: if dither were not applied at all, a.wav and b.wav would be
    // equal too.
    EXPECT_NE (bytesOf (scratch.file ("a.wav")), bytesOf (scratch.file ("plain.wav")));

    // Without dither the silent tail stays digital silence; with it, it is noise of about a step.
    const auto plain = testing::readAudioFile (scratch.file ("plain.wav"));
    const auto dithered = testing::readAudioFile (scratch.file ("a.wav"));
    // Frames 100000 to 119999 lie well inside the tail, which runs from 4800 to 129599.
    EXPECT_EQ (plain.samples.getMagnitude (0, 100000, 20000), 0.0f);
    // 16-bit samples are whole multiples of 1/32768, so this tolerance leaves one possible peak:
    // exactly one step. Both silence and a peak of two steps fail.
    EXPECT_NEAR (dithered.samples.getMagnitude (0, 100000, 20000), 1.0f / 32768.0f, 0.5f / 32768.0f);
}

TEST_F (RenderTool, ClippingOfIntegerOutputIsCountedAndItsPeakGiven)
{
    // +12.04 dBFS (4.0) on every fourth frame of both channels, 0.25 elsewhere: 300 of the 1200
    // frames, 600 samples, go beyond full scale. Nothing is switched on, so they reach the
    // output unchanged.
    AudioClip loud { juce::AudioBuffer<float> (2, 1200), 48000.0, 32 };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1200; ++i)
            loud.samples.setSample (ch, i, i % 4 == 0 ? 4.0f : 0.25f);
    // Stored as 32-bit float, since an integer file could not hold 4.0.
    testing::writeAudioFile (scratch.file ("loud.wav"), loud, 32);

    const auto integer = run ({ path ("loud.wav"), path ("out.wav"), "--format", "pcm24" });
    EXPECT_EQ (integer.status, 0);
    // The newline at the front ties the match to the start of a line. The peak is 20 log10 (4),
    // which is 12.04.
    EXPECT_NE (integer.out.find ("\nclipping:       600 samples held at full scale; peak 12.04 dBFS before clipping\n"), std::string::npos)
        << integer.out;

    const auto floating = run ({ path ("loud.wav"), path ("float.wav") });
    EXPECT_EQ (floating.out.find ("clipping"), std::string::npos) << floating.out;
    // Float output holds values beyond full scale, so nothing is clipped, nothing is reported and
    // the peak is still 4.0.
    EXPECT_EQ (testing::readAudioFile (scratch.file ("float.wav")).samples.getMagnitude (0, 0, 1200), 4.0f);
}

TEST_F (RenderTool, RampsGiveTheSameBitsForEveryBlockSize)
{
    // 14400 frames are 0.3 s, so the Mass ramp ends exactly with the input and the Lift ramp's
    // last point at 0.2 s falls inside it.
    testing::writeAudioFile (scratch.file ("short.wav"), testing::makeTestSignal (2, 48000.0, 14400), 24);

    // From a block for each frame to one larger than the whole input. A ramp that moved only at
    // block boundaries would give different bits.
    for (const int blockSize : { 1, 512, 65536 })
    {
        const auto result = run ({ path ("short.wav"), path ("block-" + juce::String (blockSize) + ".wav"), "--block",
                                   std::to_string (blockSize), "--mass-ramp", "0:0,0.3:1", "--lift-ramp", "0:1,0.2:0.2",
                                   "--style", "Spiral" });
        ASSERT_EQ (result.status, 0) << result.err;
    }
    EXPECT_EQ (bytesOf (scratch.file ("block-1.wav")), bytesOf (scratch.file ("block-512.wav")));
    EXPECT_EQ (bytesOf (scratch.file ("block-65536.wav")), bytesOf (scratch.file ("block-512.wav")));
}

TEST_F (RenderTool, LoudnessComparesLikeWithLikeAndTruePeakAboveZeroIsWarnedOf)
{
    // Nothing switched on: the output is the input and 2.6 s of silence, so over the input's span
    // it measures as the input does. The EBU's 1 kHz sine at -23 dBFS reads -23.0 LUFS, range
    // 0 LU, true peak -23.0 dBTP. A quarter-rate sine of amplitude 1.41 at 45 degrees has every
    // sample at full scale while the wave between them reaches +3.0 dBTP; it reads 3.1, within the
    // EBU's +0.2 dB (the step with which the file starts reaches a little higher).
    struct Case
    {
        std::string name;
        double amplitude, cyclesPerSample, phase;
        std::string expected;
    };
    // Each expected text is one unbroken run of lines, so extra lines are caught too: for the
    // quiet sine "gain reduction:" must follow the tail at once, with no warning between. For the
    // loud one, 1.41 times sin 45° is 0.997, so no sample passes full scale, yet the wave peaks at
    // 20 log10 (1.41), about 3.0 dB. The excess shown is 3.1 − (−1.0) = 4.1 dB.
    const Case cases[] {
        { "ebu.wav", std::pow (10.0, -23.0 / 20.0), 1000.0 / 48000.0, 0.0,
          "loudness in:    -23.0 LUFS integrated, range 0.0 LU, true peak -23.0 dBTP\n"
          "loudness out:   -23.0 LUFS integrated, range 0.0 LU, true peak -23.0 dBTP\n"
          "tail:           2.600 s, silent\n"
          "gain reduction:" },
        { "over.wav", 1.41, 0.25, 0.25 * juce::MathConstants<double>::pi,
          "loudness in:    6.4 LUFS integrated, range 0.0 LU, true peak 3.1 dBTP\n"
          "loudness out:   6.4 LUFS integrated, range 0.0 LU, true peak 3.1 dBTP (4.1 dB above -1.0 dBTP)\n"
          "tail:           2.600 s, silent\n"
          "warning:        the output's true peak is above 0 dBTP: it will clip when converted to analogue or encoded; "
          "lower the level or Drive\n" },
    };
    for (const auto& signal : cases)
    {
        AudioClip sine { juce::AudioBuffer<float> (2, 10 * 48000), 48000.0, 32 };
        for (int i = 0; i < sine.samples.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                sine.samples.setSample (ch, i, (float) (signal.amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * signal.cyclesPerSample * i + signal.phase)));
        // Written as 32-bit float, so rounding to an integer format does not disturb the levels
        // being measured.
        testing::writeAudioFile (scratch.file (signal.name), sine, 32);

        const auto result = run ({ path (signal.name), path ("out.wav") });
        EXPECT_NE (result.out.find (signal.expected), std::string::npos) << result.out;
    }
}

TEST_F (RenderTool, ReportPictureShowsWhatHappened)
{
    testing::writeAudioFile (scratch.file ("clip.wav"), testing::makeTestSignal (2, 48000.0, 48000), 24);

    // Counts exact matches only. Pixels blended at the edge of a line have another colour and are
    // left out, so the limits below are lower bounds well under a curve's full area.
    const auto countColour = [] (const juce::Image& image, juce::Colour colour)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getPixelARGB().getNativeARGB() == colour.getPixelARGB().getNativeARGB();
        return count;
    };

    // The same clip twice, first with nothing switched on. That picture shows how many pixels of
    // each colour belong to the legend alone.
    ASSERT_EQ (run ({ path ("clip.wav"), path ("dry.wav"), "--report", path ("dry.png") }).status, 0);
    ASSERT_EQ (run ({ path ("clip.wav"), path ("wet.wav"), "--report", path ("wet.png"), "--mass", "1", "--drive", "12",
                      "--lift-ramp", "0:0,1:1", "--style", "air" }).status, 0);

    const auto dry = juce::ImageFileFormat::loadFrom (scratch.file ("dry.png"));
    const auto wet = juce::ImageFileFormat::loadFrom (scratch.file ("wet.png"));
    ASSERT_TRUE (dry.isValid() && wet.isValid());
    EXPECT_EQ (wet.getWidth(), 1200);
    EXPECT_EQ (wet.getHeight(), 760);

    // The window's colour behind everything, the product's accents for the curves: Mass for the
    // gain reduction, Lift for the high-pass corner. With nothing switched on neither draws
    // (only the Lift legend's swatch shows); with Mass and a Lift ramp both cover their panels.
    EXPECT_EQ (wet.getPixelAt (2, 2).getPixelARGB().getNativeARGB(), palette::windowColour.getPixelARGB().getNativeARGB());
    // Measured instead of written down as a number, so a change to the legend's size does not
    // break the comparison below.
    const int legendSwatch = countColour (dry, palette::liftAccent);
    EXPECT_EQ (countColour (dry, palette::massAccent), 0);
    EXPECT_GT (countColour (wet, palette::massAccent), 2000);
    EXPECT_GT (countColour (wet, palette::liftAccent), legendSwatch + 1000);

    // Input and output in colours of their own (the input also dashed); where the output goes
    // over full scale, marks along the top of the level panel beside the legend's swatch.
    const juce::Colour inputColour (0xff6fb4e8u), overColour (0xffff826fu);
    EXPECT_GT (countColour (dry, inputColour), 150); // dashes between the output line's, beside a 56-pixel swatch
    EXPECT_GT (countColour (dry, palette::textColour), 1000);
    const int overSwatch = countColour (dry, overColour);
    AudioClip over { juce::AudioBuffer<float> (2, 48000), 48000.0, 32 };
    // Half of full scale up to frame 24000, then a peak of 2.0, so marks for going over are due
    // only in the second half.
    for (int i = 0; i < 48000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            over.samples.setSample (ch, i, (i > 24000 ? 2.0f : 0.5f) * (float) std::sin (i * 0.05));
    testing::writeAudioFile (scratch.file ("over.wav"), over, 32);
    // --report without a name puts the picture beside OUT, with the same name and the ending .png.
    ASSERT_EQ (run ({ path ("over.wav"), path ("over-out.wav"), "--report" }).status, 0);
    EXPECT_GT (countColour (juce::ImageFileFormat::loadFrom (scratch.file ("over-out.png")), overColour), overSwatch + 200);

    // Time marks a clock reads, whatever the length.
    const std::pair<double, double> steps[] { { 1.0, 0.1 }, { 12.0, 2.0 }, { 600.0, 60.0 }, { 2700.0, 300.0 }, { 3 * 3600.0, 1800.0 } };
    // The steps cut these lengths into 10, 6, 10, 9 and 6 parts, each a round number of tenths,
    // seconds or minutes.
    for (const auto& [seconds, step] : steps)
        EXPECT_EQ (timeMarkStep (seconds), step) << seconds;
}

TEST_F (RenderTool, BatchRendersEachFileAsASingleRenderWouldAndCountsFailures)
{
    // Differs from in.wav in channels, sample rate and file type, so settings carried over from
    // one file of the batch to another would show in the comparison with single renders.
    testing::writeAudioFile (scratch.file ("mono.aiff"), testing::makeTestSignal (1, 44100.0, 8000), 24);
    scratch.file ("broken.wav").replaceWithText ("not audio");

    // The folder is made (not its parents), and each file's picture goes beside its output.
    const auto noParent = run ({ "--out-dir", path ("missing/batch"), path ("in.wav") });
    EXPECT_EQ (noParent.err, "tavorn-render: cannot make --out-dir '" + path ("missing/batch") + "': the folder it goes in does not exist\n");
    EXPECT_FALSE (scratch.file ("missing").exists());

    // Kept apart from the batch's own arguments because the single renders below must get exactly
    // the same ones.
    const std::vector<std::string> options { "--mass", "0.7", "--lift-ramp", "0:0,0.1:1", "--format", "pcm16" };
    // --out-format takes the place of the ending that names the format in a single render. Two
    // jobs let files be rendered side by side.
    auto arguments = std::vector<std::string> { "--out-dir", path ("batch"), "--jobs", "2", "--out-format", "flac", "--report" };
    arguments.insert (arguments.end(), options.begin(), options.end());
    // The broken file stands between the two good ones, so the test also shows that a failure does
    // not stop the rest.
    for (const auto* input : { "in.wav", "broken.wav", "mono.aiff" })
        arguments.push_back (path (input));

    const auto batch = run (arguments);
    EXPECT_EQ (batch.status, 1);
    // With two jobs the order of the files' own lines is not fixed, so they are searched for one
    // by one. Only the count has a set place, at the end.
    EXPECT_TRUE (juce::String (batch.err).endsWith ("tavorn-render: 1 of 3 files failed\n")) << batch.err;
    EXPECT_NE (batch.err.find ("cannot read '" + path ("broken.wav") + "': not a WAV"), std::string::npos) << batch.err;
    EXPECT_NE (batch.out.find (path ("mono.aiff") + " -> " + path ("batch") + "/mono.flac\n"), std::string::npos) << batch.out;

    for (const auto* name : { "in", "mono" })
    {
        auto single = std::vector<std::string> { path (juce::String (name) + (juce::String (name) == "in" ? ".wav" : ".aiff")),
                                                  path (juce::String ("single-") + name + ".flac") };
        single.insert (single.end(), options.begin(), options.end());
        ASSERT_EQ (run (single).status, 0);
        // Byte for byte, headers included, so a batch may not differ from single renders even in
        // how the files are laid out.
        EXPECT_EQ (bytesOf (scratch.file (juce::String ("batch/") + name + ".flac")),
                   bytesOf (scratch.file (juce::String ("single-") + name + ".flac"))) << name;
    }
    juce::StringArray made;
    // Lists files and folders alike, so a leftover temporary file or anything made for broken.wav
    // would appear.
    for (const auto& file : scratch.file ("batch").findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        made.add (file.getFileName());
    // The order in which a folder's entries are found is not fixed, so they are sorted before the
    // comparison.
    made.sort (false);
    EXPECT_EQ (made, juce::StringArray ({ "in.flac", "in.png", "mono.flac", "mono.png" }));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (scratch.file ("batch/mono.png")).getWidth(), 1200);

    // Two inputs of one name would write one output: nothing starts.
    scratch.file ("other").createDirectory();
    testing::writeAudioFile (scratch.file ("other/in.wav"), testing::makeTestSignal (1, 48000.0, 480), 24);
    // Here other/in.wav is both an input and the place where the two outputs would go. The
    // expected message is the one about the clash between the two inputs.
    const auto clash = run ({ "--out-dir", path ("other"), path ("in.wav"), path ("other/in.wav") });
    EXPECT_EQ (clash.status, 1);
    EXPECT_EQ (clash.err, "tavorn-render: '" + path ("in.wav") + "' and '" + path ("other/in.wav") + "' would both be written to '"
                              + path ("other") + "/in.wav'; render them in separate batches\n");
}

} // namespace
} // namespace vell::render
