// Interposes the C allocation and locking functions for the whole test program, so a test can
// count what one thread does between two points. Every interposer counts and then hands the
// call on to the C library unchanged.

#include "RealTimeAudit.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <unwind.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define VELL_AUDIT_UNDER_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VELL_AUDIT_UNDER_SANITIZER 1
#endif

#if defined(__linux__) && defined(__GLIBC__) && ! defined(VELL_AUDIT_UNDER_SANITIZER)
 // Both available() and the interposers hang on this macro. Without it the counters stay at zero,
 // so a caller must ask available() before reading anything into a zero.
 #define VELL_AUDIT_INTERPOSES 1
#endif

namespace
{
// Plain data with constant initialisation: reading it from inside malloc needs no call.
struct ThreadCounts
{
    // True only between an audit's start and end, outside pauses and stack walks; the interposers
    // merely forward while it is false.
    bool counting;
    // Live audits on this thread, so that nested ones share one set of totals.
    int depth;
    std::int64_t allocations;
    std::int64_t locks;
    std::int64_t watchedAllocations;
    std::int64_t watchedLocks;
};

// One copy per thread, so counting needs no synchronisation and other threads' calls do not reach
// an audit's totals.
constinit thread_local ThreadCounts counts { false, 0, 0, 0, 0, 0 };

// The watched code; set while no audited thread runs.
vell::testing::RealTimeAudit::CodeRange watched[vell::testing::RealTimeAudit::maximumWatchedRanges] {};
std::atomic<int> numWatched { 0 };

struct StackSearch
{
    int framesLeft;
    bool found;
};

// Called by _Unwind_Backtrace once per frame, innermost first. _URC_NO_REASON asks for the next
// frame and the other value ends the walk; the answer travels in search.found, not in the return
// code.
_Unwind_Reason_Code lookAtFrame (_Unwind_Context* context, void* argument)
{
    auto& search = *static_cast<StackSearch*> (argument);
    const auto ip = (std::uintptr_t) _Unwind_GetIP (context);
    const int n = numWatched.load (std::memory_order_relaxed);
    // With a range from 0x1000 to 0x1040, a return address of 0x1040 still matches, because the
    // call was the range's last instruction, while 0x1000 belongs to a call ending just before the
    // range.
    for (int i = 0; i < n; ++i)
        if (ip > watched[i].begin && ip <= watched[i].end) // return addresses point just past the call
        {
            search.found = true;
            return _URC_END_OF_STACK;
        }
    // The budget is spent after the frame has been looked at, so at most 64 frames are examined
    // and a watched caller further out does not count.
    return --search.framesLeft > 0 ? _URC_NO_REASON : _URC_END_OF_STACK;
}

// Expects counting to be on, which both callers check first, since it is switched on again
// unconditionally at the end.
bool calledFromWatchedCode() noexcept
{
    if (numWatched.load (std::memory_order_relaxed) == 0)
        return false;

    // The unwinder may itself allocate on its first use; that must neither count nor recurse.
    StackSearch search { 64, false };
    counts.counting = false;
    _Unwind_Backtrace (lookAtFrame, &search);
    counts.counting = true;
    return search.found;
}

[[maybe_unused]] inline void noteAllocation() noexcept
{
    if (! counts.counting)
        return;
    ++counts.allocations;
    if (calledFromWatchedCode())
        ++counts.watchedAllocations;
}

[[maybe_unused]] inline void noteLock() noexcept
{
    if (! counts.counting)
        return;
    ++counts.locks;
    if (calledFromWatchedCode())
        ++counts.watchedLocks;
}

} // namespace

namespace vell::testing
{

// Only the outermost audit zeroes the totals. If it has counted 3 allocations and a nested audit
// sees 2 more, both then report 5.
RealTimeAudit::RealTimeAudit() noexcept
{
    if (counts.depth++ == 0)
        counts.allocations = counts.locks = counts.watchedAllocations = counts.watchedLocks = 0;
    counts.counting = true;
}

// Counting ends with the outermost audit; the totals themselves stay until the next outermost one
// starts.
RealTimeAudit::~RealTimeAudit()
{
    if (--counts.depth == 0)
        counts.counting = false;
}

bool RealTimeAudit::available() noexcept
{
#if VELL_AUDIT_INTERPOSES
    return true;
#else
    return false;
#endif
}

// Pause and resume set a flag and do not nest: one resume undoes any number of pauses on this
// thread.
void RealTimeAudit::pause() noexcept { counts.counting = false; }
void RealTimeAudit::resume() noexcept { counts.counting = true; }
// The getters read the calling thread's totals, so they must be called on the thread being
// audited.
std::int64_t RealTimeAudit::allocations() const noexcept { return counts.allocations; }
std::int64_t RealTimeAudit::locks() const noexcept { return counts.locks; }
std::int64_t RealTimeAudit::watchedAllocations() const noexcept { return counts.watchedAllocations; }
std::int64_t RealTimeAudit::watchedLocks() const noexcept { return counts.watchedLocks; }

void RealTimeAudit::watchCode (const CodeRange* ranges, int numRanges) noexcept
{
    // Asking for 12 ranges keeps the first 8; zero or a negative number watches nothing.
    numRanges = std::clamp (numRanges, 0, maximumWatchedRanges);
    // The count falls to zero before the table is rewritten and rises only once the entries are in
    // place, so a nonzero count goes with a filled table.
    numWatched = 0;
    std::copy (ranges, ranges + numRanges, watched);
    numWatched = numRanges;
}

} // namespace vell::testing

#if VELL_AUDIT_INTERPOSES

 #include <dlfcn.h>
 #include <pthread.h>
 #include <semaphore.h>
 #include <cerrno>
 #include <cstdlib>
 #include <ctime>
 #include <malloc.h>

// C linkage keeps these names unmangled, which is what lets the definitions take the place of the
// library's.
extern "C"
{
// glibc's own entry points: the interposers reach the allocator without looking anything up.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void* __libc_pvalloc (size_t);

void* malloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    noteAllocation();
    // The alignment must be a multiple of the pointer size and a power of two. With 8-byte
    // pointers 24 passes the first check, but 24 & 23 is 16, so it is refused; the request has
    // been counted by then.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *result = __libc_memalign (alignment, size);
    // A null result is an error only for a nonzero size.
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

void* valloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_valloc (size);
}

void* pvalloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_pvalloc (size);
}
} // extern "C"

namespace
{
// The C library's versions of the locking functions, found once before main runs (and again,
// harmlessly, by a call that comes even earlier).
template <typename Function>
Function nextDefinition (Function& slot, const char* name) noexcept
{
    // RTLD_NEXT skips this program's own definition; finding that one would make each interposer
    // call itself without end.
    if (slot == nullptr)
        slot = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    return slot;
}

struct LibraryLocks
{
    int (*mutexLock) (pthread_mutex_t*) = nullptr;
    int (*mutexTryLock) (pthread_mutex_t*) = nullptr;
    int (*mutexTimedLock) (pthread_mutex_t*, const timespec*) = nullptr;
    int (*mutexClockLock) (pthread_mutex_t*, clockid_t, const timespec*) = nullptr;
    int (*readLock) (pthread_rwlock_t*) = nullptr;
    int (*writeLock) (pthread_rwlock_t*) = nullptr;
    int (*tryReadLock) (pthread_rwlock_t*) = nullptr;
    int (*tryWriteLock) (pthread_rwlock_t*) = nullptr;
    int (*timedReadLock) (pthread_rwlock_t*, const timespec*) = nullptr;
    int (*timedWriteLock) (pthread_rwlock_t*, const timespec*) = nullptr;
    int (*semaphoreWait) (sem_t*) = nullptr;
    int (*semaphoreTimedWait) (sem_t*, const timespec*) = nullptr;
    int (*conditionWait) (pthread_cond_t*, pthread_mutex_t*) = nullptr;
    int (*conditionTimedWait) (pthread_cond_t*, pthread_mutex_t*, const timespec*) = nullptr;
};

// Its pointers are null by constant initialisation, so an interposer reached before
// findLibraryLocks sees an empty slot and looks the function up itself.
LibraryLocks library;

// Fills the slots up front, so an audited thread does not have to search for symbols in the middle
// of a lock call.
[[gnu::constructor]] void findLibraryLocks()
{
    nextDefinition (library.mutexLock, "pthread_mutex_lock");
    nextDefinition (library.mutexTryLock, "pthread_mutex_trylock");
    nextDefinition (library.mutexTimedLock, "pthread_mutex_timedlock");
    nextDefinition (library.mutexClockLock, "pthread_mutex_clocklock");
    nextDefinition (library.readLock, "pthread_rwlock_rdlock");
    nextDefinition (library.writeLock, "pthread_rwlock_wrlock");
    nextDefinition (library.tryReadLock, "pthread_rwlock_tryrdlock");
    nextDefinition (library.tryWriteLock, "pthread_rwlock_trywrlock");
    nextDefinition (library.timedReadLock, "pthread_rwlock_timedrdlock");
    nextDefinition (library.timedWriteLock, "pthread_rwlock_timedwrlock");
    nextDefinition (library.semaphoreWait, "sem_wait");
    nextDefinition (library.semaphoreTimedWait, "sem_timedwait");
    nextDefinition (library.conditionWait, "pthread_cond_wait");
    nextDefinition (library.conditionTimedWait, "pthread_cond_timedwait");
}
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    noteLock();
    return nextDefinition (library.mutexLock, "pthread_mutex_lock") (mutex);
}

// Counted before the attempt, so a try that fails with EBUSY adds one as well.
int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    noteLock();
    return nextDefinition (library.mutexTryLock, "pthread_mutex_trylock") (mutex);
}

int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* until) noexcept
{
    noteLock();
    return nextDefinition (library.mutexTimedLock, "pthread_mutex_timedlock") (mutex, until);
}

int pthread_mutex_clocklock (pthread_mutex_t* mutex, clockid_t clock, const timespec* until) noexcept
{
    noteLock();
    return nextDefinition (library.mutexClockLock, "pthread_mutex_clocklock") (mutex, clock, until);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    noteLock();
    return nextDefinition (library.readLock, "pthread_rwlock_rdlock") (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    noteLock();
    return nextDefinition (library.writeLock, "pthread_rwlock_wrlock") (lock);
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock) noexcept
{
    noteLock();
    return nextDefinition (library.tryReadLock, "pthread_rwlock_tryrdlock") (lock);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* lock) noexcept
{
    noteLock();
    return nextDefinition (library.tryWriteLock, "pthread_rwlock_trywrlock") (lock);
}

int pthread_rwlock_timedrdlock (pthread_rwlock_t* lock, const timespec* until) noexcept
{
    noteLock();
    return nextDefinition (library.timedReadLock, "pthread_rwlock_timedrdlock") (lock, until);
}

int pthread_rwlock_timedwrlock (pthread_rwlock_t* lock, const timespec* until) noexcept
{
    noteLock();
    return nextDefinition (library.timedWriteLock, "pthread_rwlock_timedwrlock") (lock, until);
}

// The semaphore and condition waits are cancellation points, which glibc declares without a
// nothrow specification; these definitions have to match, hence no noexcept here.
int sem_wait (sem_t* semaphore)
{
    noteLock();
    return nextDefinition (library.semaphoreWait, "sem_wait") (semaphore);
}

int sem_timedwait (sem_t* semaphore, const timespec* until)
{
    noteLock();
    return nextDefinition (library.semaphoreTimedWait, "sem_timedwait") (semaphore, until);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    noteLock();
    return nextDefinition (library.conditionWait, "pthread_cond_wait") (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
{
    noteLock();
    return nextDefinition (library.conditionTimedWait, "pthread_cond_timedwait") (condition, mutex, until);
}
} // extern "C"

#endif
