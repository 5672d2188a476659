#pragma once

#include <sys/types.h>

namespace vell::render
{

// What must not outlive the program when SIGINT, SIGTERM or SIGHUP ends it: half-written
// temporary files are removed and child renders are passed the same signal and waited for.
// The handler then lets the signal take its default course, so the exit status stays the
// usual 128 + signal.
//
// Everything the handler touches is prepared beforehand in fixed storage, and it calls only
// unlink, kill, signal, pthread_sigmask, waitpid and raise, which are safe in a signal handler.
namespace interruptCleanup
{
    // Once per process, before the first temporary file is made.
    void installHandlers();

    // A slot number to give back to forgetTemporaryFile, or -1 when every slot is taken (the
    // caller then refuses to start, rather than risk leaving the file behind).
    int rememberTemporaryFile (const char* path);
    void forgetTemporaryFile (int slot);

    int rememberChild (pid_t child);
    void forgetChild (int slot);
} // namespace interruptCleanup

} // namespace vell::render
