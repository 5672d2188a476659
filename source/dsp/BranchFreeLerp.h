#pragma once

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define VELL_BRANCH_FREE_LERP_SSE 1
#else
 #define VELL_BRANCH_FREE_LERP_SSE 0
#endif

namespace vell
{

// std::lerp, result for result (exact at both ends, monotonic), without branches on the
// operands: both sign cases are computed and the answer picked by masks. Worth it where a voice
// blends signals whose signs disagree at random (the raw input against a steep high-pass of
// it), which makes std::lerp's sign tests mispredict; where the operands mostly agree,
// std::lerp is cheaper. The tests on t alone stay ordinary branches: the voices blend by a
// per-frame amount that holds still from frame to frame, so they are always predicted.
// Pure function, any thread; plain std::lerp where SSE is missing.
inline float branchFreeLerp (float a, float b, float t) noexcept
{
#if VELL_BRANCH_FREE_LERP_SSE
    const __m128 va = _mm_set_ss (a);
    const __m128 vb = _mm_set_ss (b);
    const __m128 vt = _mm_set_ss (t);
    const __m128 zero = _mm_setzero_ps();

    const auto select = [] (__m128 mask, __m128 ifTrue, __m128 ifFalse)
    {
        return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
    };

    // a and b on opposite sides of zero (or touching it): the two-product form.
    const __m128 straddlesZero = _mm_or_ps (_mm_and_ps (_mm_cmple_ss (va, zero), _mm_cmpge_ss (vb, zero)),
                                            _mm_and_ps (_mm_cmpge_ss (va, zero), _mm_cmple_ss (vb, zero)));
    const __m128 acrossZero = _mm_add_ss (_mm_mul_ss (vt, vb), _mm_mul_ss (_mm_set_ss (1.0f - t), va));

    if (t == 1.0f)
        return _mm_cvtss_f32 (select (straddlesZero, acrossZero, vb));

    // Same side: a + t (b - a), never past b in the direction of travel.
    const __m128 x = _mm_add_ss (va, _mm_mul_ss (vt, _mm_sub_ss (vb, va)));
    const __m128 rising = _mm_cmpgt_ss (vb, va);
    const __m128 bounded = t > 1.0f ? select (rising, _mm_max_ss (x, vb), _mm_min_ss (x, vb))
                                    : select (rising, _mm_min_ss (x, vb), _mm_max_ss (x, vb));

    return _mm_cvtss_f32 (select (straddlesZero, acrossZero, bounded));
#else
    return std::lerp (a, b, t);
#endif
}

} // namespace vell
