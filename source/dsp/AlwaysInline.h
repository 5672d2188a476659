#pragma once

// For the small formulas every sample goes through (lerp, the clippers, a voice's helpers):
// where a caller grows past the compiler's inlining budget they stayed calls, one or several per
// sample, each costing more than the arithmetic inside and sending both channels' values
// through memory. Inlining changes no result: the operations and their order stay the same.
#if defined(_MSC_VER) && ! defined(__clang__)
 #define VELL_ALWAYS_INLINE __forceinline
#else
 #define VELL_ALWAYS_INLINE inline __attribute__ ((always_inline))
#endif
