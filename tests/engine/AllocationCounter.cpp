// Replaces the global allocation functions of the test binary with counting versions, so a test
// can prove that a real-time path never reaches the heap.

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // Initialised at compile time, so it is ready for allocations made by static constructors in
    // other source files. Being atomic, it counts those of all threads.
    std::atomic<std::int64_t> allocationCount { 0 };

    // Counts the attempt before malloc runs, so a failed allocation counts too. A size of 0
    // becomes 1 because malloc may return null for 0, which the throwing operators would take for
    // a failure.
    void* allocate (std::size_t size) noexcept
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        return std::malloc (size == 0 ? 1 : size);
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        const auto align = static_cast<std::size_t> (alignment);
        // Rounds up to a multiple of the alignment, which aligned_alloc may require: 100 bytes at
        // alignment 64 become (100 + 63) / 64 * 64 = 128, and 0 bytes become 64.
        const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
       #if defined(_WIN32)
        // The arguments are in the opposite order to aligned_alloc: size first, then alignment.
        return _aligned_malloc (rounded, align);
       #else
        return std::aligned_alloc (align, rounded);
       #endif
    }

    void release (void* p) noexcept
    {
        std::free (p);
    }

    // Must mirror allocateAligned: on Windows, memory from _aligned_malloc may not be passed to
    // free.
    void releaseAligned (void* p) noexcept
    {
       #if defined(_WIN32)
        _aligned_free (p);
       #else
        std::free (p);
       #endif
    }

    // Turns the null of the noexcept allocators into the exception the plain operators must throw,
    // so both forms share one counting path.
    void* orThrow (void* p)
    {
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
} // namespace

std::int64_t vell::testing::allocationsSoFar() noexcept
{
    // Relaxed order is enough for a bare count, but it does not order other memory between
    // threads.
    return allocationCount.load (std::memory_order_relaxed);
}

void* operator new (std::size_t size) { return orThrow (allocate (size)); }
void* operator new[] (std::size_t size) { return orThrow (allocate (size)); }
// The nothrow forms hand null back to the caller and so leave out orThrow.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
// The compiler picks the align_val_t forms for types aligned more strictly than plain new
// guarantees.
void* operator new (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

// Releases are not counted, so a path that only frees memory leaves the count unchanged.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
// The size is not needed, because free finds the block from its pointer alone.
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
// Memory from an aligned new comes back through these overloads, so they have to use the aligned
// release.
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }
