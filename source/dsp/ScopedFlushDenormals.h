#pragma once

#include <cstdint>

#if defined(_M_X64) || defined(__x86_64__) || defined(__SSE__) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
 #define VELL_DENORMALS_SSE 1
 #include <xmmintrin.h>
#elif defined(_M_ARM64) || defined(__aarch64__)
 #define VELL_DENORMALS_FPCR 1
 #if defined(_MSC_VER) && ! defined(__clang__)
  #include <intrin.h>
 #endif
#endif

namespace vell
{

// Flush-to-zero and denormals-are-zero for the lifetime of the object; the caller's mode comes
// back on every return path. Costs a control-register read, and a write only when the mode
// actually changes. Audio thread; no allocation.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
        : previousMode (readMode())
    {
        const auto flushingMode = previousMode | flushBits;
        if (flushingMode != previousMode)
            writeMode (flushingMode);
    }

    ~ScopedFlushDenormals() noexcept
    {
        if (readMode() != previousMode)
            writeMode (previousMode);
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if VELL_DENORMALS_SSE
    using Mode = unsigned int;
    static constexpr Mode flushToZeroBit = 0x8000;      // MXCSR.FTZ
    static constexpr Mode denormalsAreZeroBit = 0x0040; // MXCSR.DAZ
    static constexpr Mode flushBits = flushToZeroBit | denormalsAreZeroBit;

    static Mode readMode() noexcept { return _mm_getcsr(); }
    static void writeMode (Mode mode) noexcept { _mm_setcsr (mode); }
#elif VELL_DENORMALS_FPCR
    // AArch64 has a single FZ bit that flushes both inputs and results.
    using Mode = std::uint64_t;
    static constexpr Mode flushBits = Mode { 1 } << 24; // FPCR.FZ

  #if defined(_MSC_VER) && ! defined(__clang__)
    // FPCR is system register op0 3, op1 3, CRn 4, CRm 4, op2 0, in MSVC's packed encoding.
    static constexpr int fpcrRegister = (1 << 14) | (3 << 11) | (4 << 7) | (4 << 3) | 0;
    static Mode readMode() noexcept { return (Mode) _ReadStatusReg (fpcrRegister); }
    static void writeMode (Mode mode) noexcept { _WriteStatusReg (fpcrRegister, (__int64) mode); }
  #else
    static Mode readMode() noexcept
    {
        Mode mode;
        asm volatile ("mrs %0, fpcr" : "=r"(mode));
        return mode;
    }
    static void writeMode (Mode mode) noexcept { asm volatile ("msr fpcr, %0" : : "r"(mode)); }
  #endif
#else
    // No known control register: nothing to switch.
    using Mode = int;
    static constexpr Mode flushBits = 0;
    static Mode readMode() noexcept { return 0; }
    static void writeMode (Mode) noexcept {}
#endif

    Mode previousMode;
};

} // namespace vell
