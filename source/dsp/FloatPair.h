#pragma once

// SIMDe gives every processor the SSE2 operations with their x86 results, lane for lane (order
// of min and max operands, NaN, signed zero); where SSE2 is native it is the instruction
// itself. TAVORN_PORTABLE_SIMD (SIMDE_NO_NATIVE) builds the plain C++ every other processor
// family falls back to, so that path is compiled and tested on x86-64 too.
#if defined(TAVORN_PORTABLE_SIMD) && ! defined(SIMDE_NO_NATIVE)
 #define SIMDE_NO_NATIVE
#endif
#include <simde/x86/sse2.h>

#if defined(__wasm_simd128__)
 #include <wasm_simd128.h>
#endif

#include <algorithm>
#include <cmath>

namespace vell
{

class PairMask
{
public:
    explicit PairMask (simde__m128 bits) noexcept : m (bits) {}

    friend PairMask operator& (PairMask a, PairMask b) noexcept { return PairMask (simde_mm_and_ps (a.m, b.m)); }
    friend PairMask operator| (PairMask a, PairMask b) noexcept { return PairMask (simde_mm_or_ps (a.m, b.m)); }

    // Lanes where both masks agree.
    friend PairMask operator== (PairMask a, PairMask b) noexcept
    {
        return PairMask (simde_mm_xor_ps (simde_mm_xor_ps (a.m, b.m), simde_mm_castsi128_ps (simde_mm_set1_epi32 (-1))));
    }

    simde__m128 m;
};

// The two channel samples of one frame side by side (lane 0 = channel 0), so a stereo stage
// runs both channels in one SIMD register. Each operation is the single-precision operation
// the scalar code would do, lane by lane, so a pair gives bit for bit what two scalar passes
// give. min, max and clamp return exactly what std::min, std::max and std::clamp return,
// including which of two equal zeros; branches become selects. Any thread; no allocation.
class FloatPair
{
public:
    FloatPair (float both) noexcept : v (simde_mm_set1_ps (both)) {} // NOLINT: scalars broadcast implicitly
    FloatPair (float lane0, float lane1) noexcept : v (simde_mm_setr_ps (lane0, lane1, 0.0f, 0.0f)) {}
    explicit FloatPair (simde__m128 lanes) noexcept : v (lanes) {}

    // Lanes 2 and 3 carry nothing of meaning for a pair, but every operation below treats all
    // four lanes alike, so a caller may pack four independent values into one register.
    simde__m128 lanes() const noexcept { return v; }

    float lane0() const noexcept { return simde_mm_cvtss_f32 (v); }
    float lane1() const noexcept { return simde_mm_cvtss_f32 (simde_mm_shuffle_ps (v, v, SIMDE_MM_SHUFFLE (1, 1, 1, 1))); }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept { return FloatPair (simde_mm_add_ps (a.v, b.v)); }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept { return FloatPair (simde_mm_sub_ps (a.v, b.v)); }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept { return FloatPair (simde_mm_mul_ps (a.v, b.v)); }
    friend FloatPair operator/ (FloatPair a, FloatPair b) noexcept { return FloatPair (simde_mm_div_ps (a.v, b.v)); }
    friend FloatPair operator- (FloatPair a) noexcept { return FloatPair (simde_mm_xor_ps (a.v, signBit())); }
    FloatPair& operator+= (FloatPair b) noexcept { v = simde_mm_add_ps (v, b.v); return *this; }

    friend PairMask operator< (FloatPair a, FloatPair b) noexcept { return PairMask (simde_mm_cmplt_ps (a.v, b.v)); }
    friend PairMask operator<= (FloatPair a, FloatPair b) noexcept { return PairMask (simde_mm_cmple_ps (a.v, b.v)); }
    friend PairMask operator> (FloatPair a, FloatPair b) noexcept { return PairMask (simde_mm_cmpgt_ps (a.v, b.v)); }
    friend PairMask operator>= (FloatPair a, FloatPair b) noexcept { return PairMask (simde_mm_cmpge_ps (a.v, b.v)); }
    friend PairMask operator== (FloatPair a, FloatPair b) noexcept { return PairMask (simde_mm_cmpeq_ps (a.v, b.v)); }

    // mask ? a : b, lane by lane
    friend FloatPair select (PairMask mask, FloatPair a, FloatPair b) noexcept
    {
        return FloatPair (simde_mm_or_ps (simde_mm_and_ps (mask.m, a.v), simde_mm_andnot_ps (mask.m, b.v)));
    }

    friend FloatPair abs (FloatPair a) noexcept { return FloatPair (simde_mm_andnot_ps (signBit(), a.v)); }

    // The magnitude of a with the sign of b.
    friend FloatPair copysign (FloatPair a, FloatPair b) noexcept
    {
        return FloatPair (simde_mm_or_ps (simde_mm_andnot_ps (signBit(), a.v), simde_mm_and_ps (signBit(), b.v)));
    }

    // std::max (a, b) is (a < b) ? b : a, which is maxps with the operands swapped; likewise min.
#if defined(__wasm_simd128__)
    // WebAssembly's pmax (a, b) and pmin (a, b) are exactly those, one instruction each in the
    // browsers' compilers, where emscripten's SSE headers build maxps and minps from a compare and
    // a select.
    friend FloatPair max (FloatPair a, FloatPair b) noexcept { return FloatPair ((simde__m128) wasm_f32x4_pmax ((v128_t) a.v, (v128_t) b.v)); }
    friend FloatPair min (FloatPair a, FloatPair b) noexcept { return FloatPair ((simde__m128) wasm_f32x4_pmin ((v128_t) a.v, (v128_t) b.v)); }
#else
    friend FloatPair max (FloatPair a, FloatPair b) noexcept { return FloatPair (simde_mm_max_ps (b.v, a.v)); }
    friend FloatPair min (FloatPair a, FloatPair b) noexcept { return FloatPair (simde_mm_min_ps (b.v, a.v)); }
#endif

private:
    static simde__m128 signBit() noexcept { return simde_mm_set1_ps (-0.0f); }

    simde__m128 v;
};

// The scalar counterparts, so that one formula serves a float and a pair: the same operations
// in one lane, without a branch on the values (a mispredicted branch costs more than the whole
// operation where values change from frame to frame). Same results as the standard functions
// and the conditional operator.
class ScalarMask
{
public:
    explicit ScalarMask (simde__m128 bits) noexcept : m (bits) {}

    friend ScalarMask operator& (ScalarMask a, ScalarMask b) noexcept { return ScalarMask (simde_mm_and_ps (a.m, b.m)); }
    friend ScalarMask operator| (ScalarMask a, ScalarMask b) noexcept { return ScalarMask (simde_mm_or_ps (a.m, b.m)); }

    simde__m128 m;
};

namespace scalar
{
#if defined(__wasm_simd128__)
    // In WebAssembly the value in every lane: a splat and a read of lane 0 are one instruction
    // each in the browsers' compilers, where a one-lane SSE operation through emscripten's
    // headers zeroes, inserts and merges lanes around each operation.
    inline simde__m128 in (float x) noexcept { return (simde__m128) wasm_f32x4_splat (x); }
    inline float out (simde__m128 x) noexcept { return wasm_f32x4_extract_lane ((v128_t) x, 0); }
#else
    inline simde__m128 in (float x) noexcept { return simde_mm_set_ss (x); }
    inline float out (simde__m128 x) noexcept { return simde_mm_cvtss_f32 (x); }
#endif
} // namespace scalar

#if defined(__wasm_simd128__)
// The whole-register operations on values in every lane: lane 0 is what the one-lane form gives
// (max and min the pair's, which are std::max's and std::min's).
inline ScalarMask less (float a, float b) noexcept { return ScalarMask ((simde__m128) wasm_f32x4_lt ((v128_t) scalar::in (a), (v128_t) scalar::in (b))); }
inline ScalarMask lessOrEqual (float a, float b) noexcept { return ScalarMask ((simde__m128) wasm_f32x4_le ((v128_t) scalar::in (a), (v128_t) scalar::in (b))); }
inline ScalarMask greater (float a, float b) noexcept { return ScalarMask ((simde__m128) wasm_f32x4_gt ((v128_t) scalar::in (a), (v128_t) scalar::in (b))); }
inline ScalarMask greaterOrEqual (float a, float b) noexcept { return ScalarMask ((simde__m128) wasm_f32x4_ge ((v128_t) scalar::in (a), (v128_t) scalar::in (b))); }
#else
inline ScalarMask less (float a, float b) noexcept { return ScalarMask (simde_mm_cmplt_ss (scalar::in (a), scalar::in (b))); }
inline ScalarMask lessOrEqual (float a, float b) noexcept { return ScalarMask (simde_mm_cmple_ss (scalar::in (a), scalar::in (b))); }
inline ScalarMask greater (float a, float b) noexcept { return ScalarMask (simde_mm_cmpgt_ss (scalar::in (a), scalar::in (b))); }
inline ScalarMask greaterOrEqual (float a, float b) noexcept { return ScalarMask (simde_mm_cmpge_ss (scalar::in (a), scalar::in (b))); }
#endif

inline PairMask less (FloatPair a, FloatPair b) noexcept { return a < b; }
inline PairMask lessOrEqual (FloatPair a, FloatPair b) noexcept { return a <= b; }
inline PairMask greater (FloatPair a, FloatPair b) noexcept { return a > b; }
inline PairMask greaterOrEqual (FloatPair a, FloatPair b) noexcept { return a >= b; }

inline float select (ScalarMask mask, float a, float b) noexcept
{
    return scalar::out (simde_mm_or_ps (simde_mm_and_ps (mask.m, scalar::in (a)), simde_mm_andnot_ps (mask.m, scalar::in (b))));
}

#if defined(__wasm_simd128__)
inline float maxOf (float a, float b) noexcept { return scalar::out (max (FloatPair (scalar::in (a)), FloatPair (scalar::in (b))).lanes()); }
inline float minOf (float a, float b) noexcept { return scalar::out (min (FloatPair (scalar::in (a)), FloatPair (scalar::in (b))).lanes()); }
#else
inline float maxOf (float a, float b) noexcept { return scalar::out (simde_mm_max_ss (scalar::in (b), scalar::in (a))); }
inline float minOf (float a, float b) noexcept { return scalar::out (simde_mm_min_ss (scalar::in (b), scalar::in (a))); }
#endif
inline float clampOf (float x, float lo, float hi) noexcept { return minOf (maxOf (x, lo), hi); }

inline float chooseIfGreater (float x, float y, float ifGreater, float otherwise) noexcept
{
    return select (greater (x, y), ifGreater, otherwise);
}

// Overloads under the names the pair uses.
inline float max (float a, float b) noexcept { return maxOf (a, b); }
inline float min (float a, float b) noexcept { return minOf (a, b); }
inline float abs (float a) noexcept { return std::abs (a); }
inline float copysign (float a, float b) noexcept { return std::copysign (a, b); }

// std::clamp (x, lo, hi) as the standard library computes it: min (max (x, lo), hi).
template <typename Sample>
Sample clamp (Sample x, Sample lo, Sample hi) noexcept
{
    return min (max (x, lo), hi);
}

inline FloatPair clamp (FloatPair x, float lo, float hi) noexcept
{
    return clamp<FloatPair> (x, lo, hi);
}

} // namespace vell
