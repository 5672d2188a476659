#include "BatchRender.h"

#include "InterruptCleanup.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "SystemError.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vell::render
{
namespace
{
    // Each file's render tells the batch how far it got: one byte, the percentage, written to
    // this descriptor whenever it changes. The variable names the descriptor.
    constexpr const char* progressVariable = "TAVORN_RENDER_PROGRESS_FD";
    constexpr int childProgressDescriptor = 3;

    std::string fileNameOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    std::string stemOf (const std::string& path)
    {
        const auto name = fileNameOf (path);
        const auto dot = name.rfind ('.');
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
            const auto [entry, fresh] = firstInputFor.emplace (output, input);
            if (! fresh)
                return quotedPath (entry->second) + " and " + quotedPath (input) + " would both be written to "
                       + quotedPath (output) + "; render them in separate batches";
        }
        return std::nullopt;
    }

    struct Running
    {
        size_t index;
        int output = -1;   // the child's stdout and stderr, in one pipe
        int progress = -1; // its percentages
        int cleanupSlot = -1;
        std::string text;
        int percent = 0;
    };

    // Reads what is there; false at the end of the pipe.
    bool readSome (int& descriptor, const std::function<void (const char*, size_t)>& take)
    {
        char buffer[4096];
        const auto got = ::read (descriptor, buffer, sizeof (buffer));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        if (got <= 0)
        {
            ::close (descriptor);
            descriptor = -1;
            return false;
        }
        take (buffer, (size_t) got);
        return true;
    }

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

        // The mask as it was before, which a child started meanwhile is given.
        const sigset_t& previousMask() const noexcept { return previous; }

    private:
        sigset_t previous;
    };

    // A child inherits the mask of the thread that starts it, and the stopping signals are held
    // then: left so, a stop would wait in the child until the batch was gone and the child died
    // of a broken pipe with its temporary file still there. The child is given the mask from
    // before the hold, so the stop reaches it and its own handler cleans up.
    std::variant<pid_t, std::string> start (const std::string& program, const std::vector<std::string>& arguments,
                                            int outputPipe[2], int progressPipe[2], const sigset_t& childMask)
    {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);

        const auto prefix = std::string (progressVariable) + "=";
        auto progressSetting = prefix + std::to_string (childProgressDescriptor);
        std::vector<char*> environment;
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::string_view (*variable).rfind (prefix, 0) != 0)
                environment.push_back (*variable);
        environment.push_back (progressSetting.data());
        environment.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, outputPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, outputPipe[1], STDERR_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, progressPipe[1], childProgressDescriptor);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setsigmask (&attributes, &childMask);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

        pid_t child = 0;
        const int failed = ::posix_spawn (&child, program.c_str(), &actions, &attributes, argv.data(), environment.data());
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
        if (failed != 0)
            return "cannot start " + quotedPath (program) + ": " + systemReason (failed);
        return child;
    }
} // namespace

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

    // The folder itself is made when missing, but not the folders above it: a mistyped parent
    // would otherwise become a tree of folders nobody asked for.
    struct stat folder {};
    if (::stat (options.outputDirectory.c_str(), &folder) != 0 && errno == ENOENT && ::mkdir (options.outputDirectory.c_str(), 0777) != 0)
        return fail ("cannot make --out-dir " + quotedPath (options.outputDirectory) + ": "
                     + (errno == ENOENT ? std::string ("the folder it goes in does not exist") : systemReason (errno)));
    if (::stat (options.outputDirectory.c_str(), &folder) != 0)
        return fail ("cannot write into --out-dir " + quotedPath (options.outputDirectory) + ": " + systemReason (errno));
    if (! S_ISDIR (folder.st_mode))
        return fail ("cannot write into --out-dir " + quotedPath (options.outputDirectory) + ": it is not a directory");
    if (auto clash = findClash (options))
        return fail (*clash);

    interruptCleanup::installHandlers();

    const size_t total = options.batchInputs.size();
    const size_t jobs = options.jobs > 0 ? (size_t) options.jobs : std::max (1u, std::thread::hardware_concurrency());
    ProgressBar bar (err);
    std::map<pid_t, Running> running;
    size_t next = 0, finished = 0, failures = 0;

    const auto report = [&] (const std::string& text, bool isProblem)
    {
        bar.interrupt();
        (isProblem ? err : out) << text << std::flush;
    };

    const auto showProgressNow = [&]
    {
        if (! showProgress)
            return;
        double done = (double) finished;
        for (const auto& [child, job] : running)
            done += job.percent / 100.0;
        bar.show (done / (double) total);
    };

    while (finished < total)
    {
        while (running.size() < jobs && next < total)
        {
            const auto& input = options.batchInputs[next];
            // The files after "--", so that one named like an option is still a file.
            std::vector<std::string> arguments { program };
            arguments.insert (arguments.end(), options.perFileArguments.begin(), options.perFileArguments.end());
            if (options.reportBesideOutput)
                arguments.push_back ("--report");
            arguments.insert (arguments.end(), { "--", input, batchOutputPath (options.outputDirectory, input, options.container) });

            // Both ends close on exec; the child gets its ends again through dup2, which clears that.
            int outputPipe[2], progressPipe[2];
            if (::pipe2 (outputPipe, O_CLOEXEC) != 0)
                return fail ("cannot start the next render: " + systemReason (errno));
            if (::pipe2 (progressPipe, O_CLOEXEC) != 0)
                return fail ("cannot start the next render: " + systemReason (errno));

            std::variant<pid_t, std::string> started;
            int cleanupSlot = -1;
            {
                const SignalsHeld held; // a stop now reaches the child too
                started = start (program, arguments, outputPipe, progressPipe, held.previousMask());
                if (auto* child = std::get_if<pid_t> (&started))
                    cleanupSlot = interruptCleanup::rememberChild (*child);
            }
            ::close (outputPipe[1]);
            ::close (progressPipe[1]);

            if (auto* problem = std::get_if<std::string> (&started))
            {
                ::close (outputPipe[0]);
                ::close (progressPipe[0]);
                ++finished;
                ++failures;
                report ("tavorn-render: " + *problem + "\n", true);
            }
            else
            {
                running[std::get<pid_t> (started)] = { next, outputPipe[0], progressPipe[0], cleanupSlot, {}, 0 };
            }
            ++next;
        }

        if (running.empty())
            continue;

        // Whatever the children say, as they say it; a child has ended once both its pipes have.
        std::vector<pollfd> watched;
        for (const auto& [child, job] : running)
            for (const int descriptor : { job.output, job.progress })
                if (descriptor >= 0)
                    watched.push_back ({ descriptor, POLLIN, 0 });
        if (::poll (watched.data(), (nfds_t) watched.size(), -1) < 0 && errno != EINTR)
            return fail ("lost track of the renders: " + systemReason (errno));

        for (const auto& ready : watched)
        {
            if (ready.revents == 0)
                continue;
            for (auto& [child, job] : running)
            {
                if (job.output == ready.fd)
                    readSome (job.output, [&job = job] (const char* data, size_t size) { job.text.append (data, size); });
                else if (job.progress == ready.fd)
                    readSome (job.progress, [&job = job] (const char* data, size_t size) { job.percent = (unsigned char) data[size - 1]; });
            }
        }
        showProgressNow();

        for (auto entry = running.begin(); entry != running.end();)
        {
            auto& [child, job] = *entry;
            if (job.output >= 0 || job.progress >= 0)
            {
                ++entry;
                continue;
            }

            int status = 0;
            while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
            interruptCleanup::forgetChild (job.cleanupSlot);
            ++finished;

            const bool succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
            if (! succeeded)
                ++failures;
            if (! succeeded && WIFSIGNALED (status))
                report (job.text + "tavorn-render: the render of " + quotedPath (options.batchInputs[job.index])
                            + " was stopped by signal " + std::to_string (WTERMSIG (status)) + "\n", true);
            else
                report (job.text + (succeeded && ! options.quiet && ! options.json ? "\n" : ""), ! succeeded);
            entry = running.erase (entry);
        }
        showProgressNow();
    }

    bar.finish();
    if (failures > 0)
        return fail (std::to_string (failures) + " of " + std::to_string (total) + " files failed");

    // --json: the lines are the renders' own, one per file, and nothing else.
    if (! options.quiet && ! options.json)
        out << total << (total == 1 ? " file" : " files") << " rendered into " << options.outputDirectory << "\n";
    return 0;
}

} // namespace vell::render

namespace vell::render
{

ProgressCallback progressForBatch()
{
    const char* setting = std::getenv (progressVariable);
    if (setting == nullptr || std::string_view (setting) != std::to_string (childProgressDescriptor))
        return {};

    return [shown = -1] (double done) mutable
    {
        const auto percent = (unsigned char) std::clamp ((int) (done * 100.0), 0, 100);
        if (percent != shown)
        {
            shown = percent;
            [[maybe_unused]] const auto written = ::write (childProgressDescriptor, &percent, 1);
        }
    };
}

} // namespace vell::render
