#include "InterruptCleanup.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace vell::render::interruptCleanup
{
namespace
{
    // A batch renders at most this many files at once, each with its output and report open.
    constexpr int slotCount = 256;

    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
                   "the signal handler reads these");

    char temporaryPaths[slotCount][PATH_MAX];
    std::atomic<bool> temporaryInUse[slotCount];
    std::atomic<pid_t> children[slotCount];
    std::mutex claiming; // between threads only; the handler never takes it

    void onTerminatingSignal (int signalNumber)
    {
        for (int i = 0; i < slotCount; ++i)
            if (temporaryInUse[i].load())
                ::unlink (temporaryPaths[i]);

        for (int i = 0; i < slotCount; ++i)
            if (const pid_t child = children[i].load(); child > 0)
                ::kill (child, signalNumber);

        // The children remove their own temporary files; the program ends only once they have,
        // so that whoever waits for it finds the folder clean. A second stop while they do so
        // ends it at once: the signals take their default course from here on.
        sigset_t stopping;
        sigemptyset (&stopping);
        for (const int stop : { SIGINT, SIGTERM, SIGHUP })
        {
            struct sigaction now {};
            if (::sigaction (stop, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
                continue;
            ::signal (stop, SIG_DFL);
            sigaddset (&stopping, stop);
        }
        ::pthread_sigmask (SIG_UNBLOCK, &stopping, nullptr);

        for (int i = 0; i < slotCount; ++i)
            if (const pid_t child = children[i].load(); child > 0)
                while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR) {}

        ::raise (signalNumber);
    }
} // namespace

void installHandlers()
{
    static std::once_flag installed;
    std::call_once (installed, []
    {
        struct sigaction action {};
        action.sa_handler = onTerminatingSignal;
        sigemptyset (&action.sa_mask);
        for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
            sigaddset (&action.sa_mask, signalNumber);
        // A signal ignored when the program started stays ignored (nohup, a shell's background
        // job): whoever ignored it meant the render to outlive it.
        for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        {
            struct sigaction before {};
            if (::sigaction (signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            ::sigaction (signalNumber, &action, nullptr);
        }
    });
}

int rememberTemporaryFile (const char* path)
{
    if (std::strlen (path) >= PATH_MAX)
        return -1;

    const std::lock_guard lock (claiming);
    for (int i = 0; i < slotCount; ++i)
    {
        if (! temporaryInUse[i].load())
        {
            std::strcpy (temporaryPaths[i], path);
            temporaryInUse[i].store (true); // only now may the handler look at the path
            return i;
        }
    }
    return -1;
}

void forgetTemporaryFile (int slot)
{
    if (slot >= 0)
        temporaryInUse[slot].store (false);
}

int rememberChild (pid_t child)
{
    const std::lock_guard lock (claiming);
    for (int i = 0; i < slotCount; ++i)
    {
        pid_t empty = 0;
        if (children[i].compare_exchange_strong (empty, child))
            return i;
    }
    return -1;
}

void forgetChild (int slot)
{
    if (slot >= 0)
        children[slot].store (0);
}

} // namespace vell::render::interruptCleanup
