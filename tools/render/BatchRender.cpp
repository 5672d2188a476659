/*
 * Renders a list of inputs by running the given program once for each, several at a time, as child
 * processes. renderBatch first checks the output directory and the output names, then loops: it
 * starts children up to the job limit, waits for one to end, prints what that child wrote and
 * fills the free place. A map from process id to Running ties an ended child to its input, its
 * pipe and its cleanup slot. A failed render is counted while the others go on, and the result is
 * 1 if there was a failure.
 */
#include "BatchRender.h"

#include "InterruptCleanup.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "SystemError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// start passes this to posix_spawn, so the children get the parent's environment.
extern char** environ;

namespace vell::render
{
namespace
{
    std::string fileNameOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    std::string stemOf (const std::string& path)
    {
        const auto name = fileNameOf (path);
        const auto dot = name.rfind ('.');
        // Only the last extension goes: "song.take2.wav" becomes "song.take2". A name whose only
        // dot comes first, such as ".wav", is kept whole, as its stem would be empty.
        return dot == std::string::npos || dot == 0 ? name : name.substr (0, dot);
    }

    // Two inputs of the same name would write the same output: the batch refuses to start
    // rather than pick which one the user keeps.
    std::optional<std::string> findClash (const RenderOptions& options)
    {
        std::map<std::string, std::string> firstInputFor;
        for (const auto& input : options.batchInputs)
        {
            const auto output = batchOutputPath (options.outputDirectory, input, options.container);
            // emplace leaves an existing entry alone, so on a clash entry->second is still the
            // earlier input. "a/kick.wav" and "b/kick.aif" clash, and so does the same input
            // listed twice.
            const auto [entry, fresh] = firstInputFor.emplace (output, input);
            if (! fresh)
                return quotedPath (entry->second) + " and " + quotedPath (input) + " would both be written to "
                       + quotedPath (output) + "; render them in separate batches";
        }
        return std::nullopt;
    }

    // Reads until end of file, which comes only when every copy of the pipe's write end is closed,
    // the parent's own included. A read cut short by a signal is repeated; another error returns
    // the text so far.
    std::string readAll (int descriptor)
    {
        std::string text;
        char buffer[4096];
        for (;;)
        {
            const auto got = ::read (descriptor, buffer, sizeof (buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return text;
            text.append (buffer, (size_t) got);
        }
    }

    struct Running
    {
        // Position in options.batchInputs, used to name the input if its child is killed by a
        // signal.
        size_t index;
        int output; // the child's stdout and stderr, in one pipe
        int cleanupSlot;
        std::string text;
    };

    // Blocks the three stop signals in the calling thread for the object's lifetime. One that
    // arrives meanwhile stays pending until the destructor restores the earlier mask, so no
    // handler runs in this thread between starting a child and recording it.
    class SignalsHeld
    {
    public:
        SignalsHeld()
        {
            sigset_t stopping;
            sigemptyset (&stopping);
            for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
                sigaddset (&stopping, signalNumber);
            ::pthread_sigmask (SIG_BLOCK, &stopping, &previous);
        }
        ~SignalsHeld() { ::pthread_sigmask (SIG_SETMASK, &previous, nullptr); }

    private:
        sigset_t previous;
    };

    // Returns the child's process id, or the problem as text. Both pipe ends stay the caller's to
    // close, whichever it is.
    std::variant<pid_t, std::string> start (const std::string& program, const std::vector<std::string>& arguments, int outputPipe[2])
    {
        // These pointers borrow the strings in arguments, which must stay alive until posix_spawn
        // returns; the list has to end with a null pointer.
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The child performs these in the order they are added: the write end must be copied to
        // stdout and stderr before the original is closed.
        posix_spawn_file_actions_addclose (&actions, outputPipe[0]);
        posix_spawn_file_actions_adddup2 (&actions, outputPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, outputPipe[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose (&actions, outputPipe[1]);

        pid_t child = 0;
        const int failed = ::posix_spawn (&child, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        // posix_spawn returns the error number itself, so the reason is taken from there and not
        // from errno.
        if (failed != 0)
            return "cannot start " + quotedPath (program) + ": " + systemReason (failed);
        return child;
    }
} // namespace

// findClash and the child's arguments both take their path from here, so the names checked are the
// names written. "out" and "out/" give the same result.
std::string batchOutputPath (const std::string& directory, const std::string& inputPath, Container container)
{
    const bool endsInSlash = ! directory.empty() && directory.back() == '/';
    return directory + (endsInSlash ? "" : "/") + stemOf (inputPath) + extensionOf (container);
}

int renderBatch (const RenderOptions& options, const std::string& program, std::ostream& out, std::ostream& err,
                 bool showProgress)
{
    const auto fail = [&err] (const std::string& problem)
    {
        err << "tavorn-render: " << problem << "\n";
        return 1;
    };

    struct stat folder {};
    if (::stat (options.outputDirectory.c_str(), &folder) != 0)
        return fail ("cannot write into --out-dir " + quotedPath (options.outputDirectory) + ": "
                     + (errno == ENOENT ? std::string ("no such directory") : systemReason (errno)));
    if (! S_ISDIR (folder.st_mode))
        return fail ("cannot write into --out-dir " + quotedPath (options.outputDirectory) + ": it is not a directory");
    if (auto clash = findClash (options))
        return fail (*clash);

    interruptCleanup::installHandlers();

    const size_t total = options.batchInputs.size();
    // hardware_concurrency may return 0 when the count is unknown; at least one job is needed, or
    // the loop would never start a child.
    const size_t jobs = options.jobs > 0 ? (size_t) options.jobs : std::max (1u, std::thread::hardware_concurrency());
    ProgressBar bar (err);
    std::map<pid_t, Running> running;
    size_t next = 0, finished = 0, failures = 0;

    // Reads finished by reference, so the count has to be raised before the call for the bar to
    // include the file just reported.
    const auto report = [&] (const std::string& text, bool isProblem)
    {
        bar.interrupt();
        (isProblem ? err : out) << text << std::flush;
        if (showProgress)
            bar.show ((double) finished / (double) total);
    };

    while (finished < total)
    {
        while (running.size() < jobs && next < total)
        {
            const auto& input = options.batchInputs[next];
            std::vector<std::string> arguments { program, input, batchOutputPath (options.outputDirectory, input, options.container) };
            arguments.insert (arguments.end(), options.perFileArguments.begin(), options.perFileArguments.end());

            int outputPipe[2];
            // Close-on-exec keeps this pipe out of children started later. If one inherited the
            // write end, readAll would wait for that child too.
            if (::pipe2 (outputPipe, O_CLOEXEC) != 0)
                return fail ("cannot start the next render: " + systemReason (errno));

            std::variant<pid_t, std::string> started;
            int cleanupSlot = -1;
            {
                const SignalsHeld held; // a stop now reaches the child too
                started = start (program, arguments, outputPipe);
                if (auto* child = std::get_if<pid_t> (&started))
                    cleanupSlot = interruptCleanup::rememberChild (*child);
            }
            ::close (outputPipe[1]);

            if (auto* problem = std::get_if<std::string> (&started))
            {
                ::close (outputPipe[0]);
                // A child that could not start still counts as finished, otherwise the outer loop
                // would wait for it forever.
                ++finished;
                ++failures;
                report ("tavorn-render: " + *problem + "\n", true);
            }
            else
            {
                running[std::get<pid_t> (started)] = { next, outputPipe[0], cleanupSlot, {} };
            }
            ++next;
        }

        // Happens when none of the children could be started; waitpid would fail with nothing to
        // wait for.
        if (running.empty())
            continue;

        // A child's summary is a few hundred bytes, far less than a pipe holds: it never waits
        // for this loop to read it.
        int status = 0;
        const pid_t ended = ::waitpid (-1, &status, 0);
        if (ended < 0)
        {
            if (errno == EINTR)
                continue;
            return fail ("lost track of the renders: " + systemReason (errno));
        }

        const auto found = running.find (ended);
        // An ended child that this loop did not start is not in the map and is passed over.
        if (found == running.end())
            continue;

        auto done = std::move (found->second);
        running.erase (found);
        // The process id has been collected and the system may give it to another process, so its
        // slot must not go on naming it.
        interruptCleanup::forgetChild (done.cleanupSlot);
        const auto text = readAll (done.output);
        ::close (done.output);
        ++finished;

        // The exit code means something only after a normal exit, so WIFEXITED is tested first.
        const bool succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        if (! succeeded)
            ++failures;
        if (! succeeded && WIFSIGNALED (status))
            report (text + "tavorn-render: the render of " + quotedPath (options.batchInputs[done.index]) + " was stopped by signal "
                        + std::to_string (WTERMSIG (status)) + "\n", true);
        else
            report (text + (succeeded ? "\n" : ""), ! succeeded);
    }

    bar.finish();
    // With 2 failures among 5 inputs this prints "2 of 5 files failed" and returns 1, although the
    // other three were rendered.
    if (failures > 0)
        return fail (std::to_string (failures) + " of " + std::to_string (total) + " files failed");

    out << total << (total == 1 ? " file" : " files") << " rendered into " << options.outputDirectory << "\n";
    return 0;
}

} // namespace vell::render
