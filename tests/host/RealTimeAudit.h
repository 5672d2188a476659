#pragma once

#include <cstdint>

namespace vell::testing
{

// Watches one thread for what the audio thread must never do: reach the heap (malloc, calloc,
// realloc, aligned allocations, and so every operator new) or take a blocking lock (pthread
// mutexes, read-write locks, semaphores, condition waits). Only calls made on the thread that
// owns a live RealTimeAudit are counted, so a message thread busy next to it does not disturb
// the figure.
//
// The counting works by interposing those C functions in the test program (RealTimeAudit.cpp).
// A sanitizer runtime interposes the same functions for its own bookkeeping, so in sanitizer
// builds the audit is switched off and available() says so; the plain build carries the proof.
// Spin locks and atomics are not locks in this sense and are not counted.
class RealTimeAudit
{
public:
    RealTimeAudit() noexcept;
    ~RealTimeAudit();

    RealTimeAudit (const RealTimeAudit&) = delete;
    RealTimeAudit& operator= (const RealTimeAudit&) = delete;

    static bool available() noexcept;

    // Counting can be paused around host work that is not the audio path (setting up a block).
    void pause() noexcept;
    void resume() noexcept;

    std::int64_t allocations() const noexcept;
    std::int64_t locks() const noexcept;

    // A host test reaches the processor through the host's code and the plug-in wrapper, whose
    // work is not the processor's. Calls made while one of the watched code ranges is on the
    // stack (the processor's block functions, say) are counted apart as well.
    struct CodeRange
    {
        std::uintptr_t begin = 0, end = 0;
    };

    static constexpr int maximumWatchedRanges = 8;
    static void watchCode (const CodeRange* ranges, int numRanges) noexcept; // before the audited threads start
    std::int64_t watchedAllocations() const noexcept;
    std::int64_t watchedLocks() const noexcept;
};

} // namespace vell::testing
