#pragma once

// For the small formulas every sample goes through (lerp, the clippers, a voice's frame step):
// where a caller grows past the compiler's inlining budget they stayed calls, one or several per
// sample, each costing more than the arithmetic inside and sending both channels' values
// through memory. Inlining changes no result: the operations and their order stay the same.
// VELL_INLINE_LAMBDA stands after a lambda's parameter list and noexcept.
#if defined(_MSC_VER) && ! defined(__clang__)
 #define VELL_ALWAYS_INLINE __forceinline
 #define VELL_INLINE_LAMBDA [[msvc::forceinline]]
#else
 #define VELL_ALWAYS_INLINE inline __attribute__ ((always_inline))
 #define VELL_INLINE_LAMBDA __attribute__ ((always_inline))
#endif
