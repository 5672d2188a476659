#pragma once

// Runs code as a host with floating-point traps on runs its audio thread (debug builds, or a
// process where some other library unmasked them): invalid operation, division by zero and
// overflow stop the program at the operation. Where the system can trap, the handler below names
// the running case first; where it cannot (64-bit ARM hardware often lacks traps), the exception
// flags still tell afterwards.

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace vell::testing
{

class TrapsOn
{
public:
    static constexpr int watched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

    explicit TrapsOn (const std::string& caseName)
    {
        std::snprintf (runningCase(), caseNameSize, "floating-point trap in: %s\n", caseName.c_str());
        std::fegetenv (&saved);
        std::feclearexcept (FE_ALL_EXCEPT);
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
        struct sigaction handler {};
        handler.sa_handler = nameCaseOnTrap;
        sigaction (SIGFPE, &handler, &previousHandler());
        feenableexcept (watched);
#endif
    }

    // Masks and flags as they were, and the signal handler too.
    ~TrapsOn()
    {
        std::fesetenv (&saved);
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
        sigaction (SIGFPE, &previousHandler(), nullptr);
#endif
    }

    TrapsOn (const TrapsOn&) = delete;
    TrapsOn& operator= (const TrapsOn&) = delete;

    // The watched exceptions raised since the traps went on, where they did not stop the program.
    static int raisedSoFar() { return std::fetestexcept (watched); }

private:
    static constexpr std::size_t caseNameSize = 256;

    static char* runningCase()
    {
        static char name[caseNameSize] = "";
        return name;
    }

    static struct sigaction& previousHandler()
    {
        static struct sigaction previous {};
        return previous;
    }

    static void nameCaseOnTrap (int)
    {
        const ssize_t written = write (STDERR_FILENO, runningCase(), std::strlen (runningCase()));
        (void) written;
        // Back to the handler that was there (the default, or a sanitizer's with its stack
        // trace); returning repeats the operation, which traps again into it.
        sigaction (SIGFPE, &previousHandler(), nullptr);
    }

    std::fenv_t saved;
};

} // namespace vell::testing
