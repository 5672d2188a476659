#pragma once

#include <algorithm>
#include <cmath>

#if ! defined(VELL_FLOAT_PAIR_PORTABLE) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
 #define VELL_FLOAT_PAIR_SSE2 1
 #include <emmintrin.h>
#endif

namespace vell
{

// The two channel samples of one frame side by side (lane 0 = channel 0), so a stereo stage
// runs both channels in one SIMD register. Each operation is the single-precision operation
// the scalar code would do, lane by lane, so a pair gives bit for bit what two scalar passes
// give. min, max and clamp return exactly what std::min, std::max and std::clamp return,
// including which of two equal zeros; branches become selects. Any thread; no allocation.
#if VELL_FLOAT_PAIR_SSE2

class PairMask
{
public:
    explicit PairMask (__m128 bits) noexcept : m (bits) {}

    friend PairMask operator& (PairMask a, PairMask b) noexcept { return PairMask (_mm_and_ps (a.m, b.m)); }
    friend PairMask operator| (PairMask a, PairMask b) noexcept { return PairMask (_mm_or_ps (a.m, b.m)); }

    // Lanes where both masks agree.
    friend PairMask operator== (PairMask a, PairMask b) noexcept
    {
        return PairMask (_mm_xor_ps (_mm_xor_ps (a.m, b.m), _mm_castsi128_ps (_mm_set1_epi32 (-1))));
    }

    __m128 m;
};

class FloatPair
{
public:
    FloatPair (float both) noexcept : v (_mm_set1_ps (both)) {} // NOLINT: scalars broadcast implicitly
    FloatPair (float lane0, float lane1) noexcept : v (_mm_setr_ps (lane0, lane1, 0.0f, 0.0f)) {}
    explicit FloatPair (__m128 lanes) noexcept : v (lanes) {}

    // Lanes 2 and 3 carry nothing of meaning for a pair, but every operation below treats all
    // four lanes alike, so a caller may pack four independent values into one register.
    __m128 lanes() const noexcept { return v; }

    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_add_ps (a.v, b.v)); }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_sub_ps (a.v, b.v)); }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_mul_ps (a.v, b.v)); }
    friend FloatPair operator/ (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_div_ps (a.v, b.v)); }
    friend FloatPair operator- (FloatPair a) noexcept { return FloatPair (_mm_xor_ps (a.v, signBit())); }
    FloatPair& operator+= (FloatPair b) noexcept { v = _mm_add_ps (v, b.v); return *this; }

    friend PairMask operator< (FloatPair a, FloatPair b) noexcept { return PairMask (_mm_cmplt_ps (a.v, b.v)); }
    friend PairMask operator<= (FloatPair a, FloatPair b) noexcept { return PairMask (_mm_cmple_ps (a.v, b.v)); }
    friend PairMask operator> (FloatPair a, FloatPair b) noexcept { return PairMask (_mm_cmpgt_ps (a.v, b.v)); }
    friend PairMask operator>= (FloatPair a, FloatPair b) noexcept { return PairMask (_mm_cmpge_ps (a.v, b.v)); }
    friend PairMask operator== (FloatPair a, FloatPair b) noexcept { return PairMask (_mm_cmpeq_ps (a.v, b.v)); }

    // mask ? a : b, lane by lane
    friend FloatPair select (PairMask mask, FloatPair a, FloatPair b) noexcept
    {
        return FloatPair (_mm_or_ps (_mm_and_ps (mask.m, a.v), _mm_andnot_ps (mask.m, b.v)));
    }

    friend FloatPair abs (FloatPair a) noexcept { return FloatPair (_mm_andnot_ps (signBit(), a.v)); }

    // The magnitude of a with the sign of b.
    friend FloatPair copysign (FloatPair a, FloatPair b) noexcept
    {
        return FloatPair (_mm_or_ps (_mm_andnot_ps (signBit(), a.v), _mm_and_ps (signBit(), b.v)));
    }

    // std::max (a, b) is (a < b) ? b : a, which is maxps with the operands swapped; likewise min.
    friend FloatPair max (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_max_ps (b.v, a.v)); }
    friend FloatPair min (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_min_ps (b.v, a.v)); }

private:
    static __m128 signBit() noexcept { return _mm_set1_ps (-0.0f); }

    __m128 v;
};

#else

// Portable fallback: the same operations on two plain floats.
class PairMask
{
public:
    PairMask (bool lane0, bool lane1) noexcept : m { lane0, lane1 } {}

    friend PairMask operator& (PairMask a, PairMask b) noexcept { return { a.m[0] && b.m[0], a.m[1] && b.m[1] }; }
    friend PairMask operator| (PairMask a, PairMask b) noexcept { return { a.m[0] || b.m[0], a.m[1] || b.m[1] }; }
    friend PairMask operator== (PairMask a, PairMask b) noexcept { return { a.m[0] == b.m[0], a.m[1] == b.m[1] }; }

    bool m[2];
};

class FloatPair
{
public:
    FloatPair (float both) noexcept : v { both, both } {} // NOLINT: scalars broadcast implicitly
    FloatPair (float lane0, float lane1) noexcept : v { lane0, lane1 } {}

    float lane0() const noexcept { return v[0]; }
    float lane1() const noexcept { return v[1]; }

    template <typename Op>
    static FloatPair each (FloatPair a, FloatPair b, Op op) noexcept { return { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]) }; }

    template <typename Op>
    static PairMask test (FloatPair a, FloatPair b, Op op) noexcept { return { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]) }; }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }
    friend FloatPair operator/ (FloatPair a, FloatPair b) noexcept { return each (a, b, [] (float x, float y) { return x / y; }); }
    friend FloatPair operator- (FloatPair a) noexcept { return { -a.v[0], -a.v[1] }; }
    FloatPair& operator+= (FloatPair b) noexcept { return *this = *this + b; }

    friend PairMask operator< (FloatPair a, FloatPair b) noexcept { return test (a, b, [] (float x, float y) { return x < y; }); }
    friend PairMask operator<= (FloatPair a, FloatPair b) noexcept { return test (a, b, [] (float x, float y) { return x <= y; }); }
    friend PairMask operator> (FloatPair a, FloatPair b) noexcept { return test (a, b, [] (float x, float y) { return x > y; }); }
    friend PairMask operator>= (FloatPair a, FloatPair b) noexcept { return test (a, b, [] (float x, float y) { return x >= y; }); }
    friend PairMask operator== (FloatPair a, FloatPair b) noexcept { return test (a, b, [] (float x, float y) { return x == y; }); }

    friend FloatPair select (PairMask mask, FloatPair a, FloatPair b) noexcept
    {
        return { mask.m[0] ? a.v[0] : b.v[0], mask.m[1] ? a.v[1] : b.v[1] };
    }

    friend FloatPair abs (FloatPair a) noexcept { return { std::abs (a.v[0]), std::abs (a.v[1]) }; }
    friend FloatPair copysign (FloatPair a, FloatPair b) noexcept
    {
        return { std::copysign (a.v[0], b.v[0]), std::copysign (a.v[1], b.v[1]) };
    }
    friend FloatPair max (FloatPair a, FloatPair b) noexcept { return each (a, b, [] (float x, float y) { return std::max (x, y); }); }
    friend FloatPair min (FloatPair a, FloatPair b) noexcept { return each (a, b, [] (float x, float y) { return std::min (x, y); }); }

private:
    float v[2];
};

#endif

// Scalar std::max, std::min and a ? b : c without a branch, for values that change from frame
// to frame (a mispredicted branch costs more than the whole operation). Same results as the
// standard functions and the conditional operator.
#if VELL_FLOAT_PAIR_SSE2
inline float maxOf (float a, float b) noexcept { return _mm_cvtss_f32 (_mm_max_ss (_mm_set_ss (b), _mm_set_ss (a))); }
inline float minOf (float a, float b) noexcept { return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (b), _mm_set_ss (a))); }
inline float chooseIfGreater (float x, float y, float ifGreater, float otherwise) noexcept
{
    const __m128 greater = _mm_cmpgt_ss (_mm_set_ss (x), _mm_set_ss (y));
    return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (greater, _mm_set_ss (ifGreater)), _mm_andnot_ps (greater, _mm_set_ss (otherwise))));
}
#else
inline float maxOf (float a, float b) noexcept { return std::max (a, b); }
inline float minOf (float a, float b) noexcept { return std::min (a, b); }
inline float chooseIfGreater (float x, float y, float ifGreater, float otherwise) noexcept { return x > y ? ifGreater : otherwise; }
#endif

inline float clampOf (float x, float lo, float hi) noexcept { return minOf (maxOf (x, lo), hi); }

// std::clamp (x, lo, hi) as the standard library computes it: min (max (x, lo), hi).
inline FloatPair clamp (FloatPair x, FloatPair lo, FloatPair hi) noexcept
{
    return min (max (x, lo), hi);
}

// std::lerp with the arithmetic of the common standard library, for a t shared by every lane
// (a frame's mix amount): exact at both ends, monotonic. What depends on the signs of a and b
// is computed without a branch, so unpredictable signs cost nothing; what depends on t alone
// is an ordinary branch, which a t that holds still from frame to frame never mispredicts.
inline FloatPair lerp (FloatPair a, FloatPair b, float t) noexcept
{
    const FloatPair zero (0.0f);

    // Endpoints on either side of zero: the two-product form cannot overshoot.
    const auto straddlesZero = ((a <= zero) & (b >= zero)) | ((a >= zero) & (b <= zero));
    const FloatPair straddling = t * b + (1.0f - t) * a;

    if (t == 1.0f)
        return select (straddlesZero, straddling, b);

    // Otherwise a + t (b - a), kept from passing b: from above where t > 1 equals b > a.
    const FloatPair x = a + t * (b - a);
    const auto rising = b > a;
    const FloatPair bounded = t > 1.0f ? select (rising, max (b, x), min (b, x))
                                       : select (rising, min (b, x), max (b, x));

    return select (straddlesZero, straddling, bounded);
}

} // namespace vell
