// The dispersion cascades as one eight-lane wavefront, for CPUs with AVX2, or a sixteen-lane one
// with AVX-512. Built without FMA contraction, with every section computing exactly
// y = a v + s; s = v - a y, so the output is the same on every CPU as on the four-lane path.

#include "Dispersion.h"

#include "CpuFeatures.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include "Intrinsics.h"

namespace corvane
{
namespace detail
{
namespace
{
// Each cascade is cut into four runs of sections as even as possible, one lane each: left runs
// in lanes 0..3, right runs in lanes 4..7. Run k works kLag * k samples behind run 0 and takes
// its input from run k - 1's output of kLag steps before, kept in a buffer; so a step advances
// eight sections, and the lag lets steps overlap instead of waiting on each other.
constexpr int kLag = 4;
constexpr int kRuns = 4;

struct WidePlan
{
    int length[8];
    int first[8]; // first section of the run within its cascade
    int steps;    // sections of the longest run
};

struct WidePlan16
{
    int length[16];
    int first[16];
    int steps;
};

WidePlan planWide (int sectionsL, int sectionsR)
{
    WidePlan p;
    p.steps = 0;
    const int sections[2] = { sectionsL, sectionsR };
    for (int side = 0; side < 2; ++side)
    {
        int first = 0;
        for (int k = 0; k < kRuns; ++k)
        {
            const int c = kRuns * side + k;
            p.length[c] = sections[side] / kRuns + (k < sections[side] % kRuns ? 1 : 0);
            p.first[c] = first;
            first += p.length[c];
            p.steps = p.length[c] > p.steps ? p.length[c] : p.steps;
        }
    }
    return p;
}

template <int M>
struct WideState
{
    __m256 s[M];    // section states per step, one lane each
    __m256 done[M]; // the lanes whose run ends at step j
    __m256 a;
};

// One sample step of every lane on v; returns each run's output. With `Partial`, only the lanes
// in `active` update their states (while the wavefront fills and drains).
template <int M, bool Partial>
__attribute__ ((target ("avx2"))) inline __m256 wideStep (WideState<M>& w, __m256 v, __m256 active)
{
    __m256 result = v; // a run without sections passes its input on
    for (int j = 0; j < M; ++j)
    {
        const __m256 y = _mm256_add_ps (_mm256_mul_ps (w.a, v), w.s[j]);
        const __m256 next = _mm256_sub_ps (v, _mm256_mul_ps (w.a, y));
        w.s[j] = Partial ? _mm256_blendv_ps (w.s[j], next, active) : next;
        v = y;
        result = _mm256_blendv_ps (result, v, w.done[j]);
    }
    return result;
}

// The lanes' inputs at step t: lane c takes lane c - 1's output of kLag steps before; runs 0
// (lanes 0 and 4) take the next input sample instead.
__attribute__ ((target ("avx2"))) inline __m256 wideInput (const __m256* out, const float* l, const float* r, int t, int n)
{
    const __m256i fromPrevious = _mm256_setr_epi32 (0, 0, 1, 2, 4, 4, 5, 6);
    __m256 v = t >= kLag ? _mm256_permutevar8x32_ps (out[t - kLag], fromPrevious) : _mm256_setzero_ps();
    if (t < n)
    {
        const __m256 x = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_broadcast_ss (l + t)), _mm_broadcast_ss (r + t), 1);
        v = _mm256_blendv_ps (v, x, _mm256_castsi256_ps (_mm256_setr_epi32 (-1, 0, 0, 0, -1, 0, 0, 0)));
    }
    return v;
}

// The lanes whose run has a sample at step t.
__attribute__ ((target ("avx2"))) inline __m256 wideActive (__m256i lag, __m256i end, int t)
{
    const __m256i vt = _mm256_set1_epi32 (t);
    return _mm256_castsi256_ps (_mm256_andnot_si256 (_mm256_cmpgt_epi32 (lag, vt), _mm256_cmpgt_epi32 (end, vt)));
}

template <int M>
__attribute__ ((target ("avx2"))) void wavefrontWide (float* l, float* r, int n, float* statesL, float* statesR,
                                                        const WidePlan& p, float coef)
{
    float* const states[8] = { statesL, statesL, statesL, statesL, statesR, statesR, statesR, statesR };

    // Section states per step, one lane each; spare lanes start at zero and are never kept.
    alignas (32) float lanes[M][8] = {};
    for (int c = 0; c < 8; ++c)
        for (int j = 0; j < p.length[c]; ++j)
            lanes[j][c] = states[c][p.first[c] + j];
    WideState<M> w;
    alignas (32) std::int32_t lastSection[8], lag[8];
    for (int c = 0; c < 8; ++c)
    {
        lastSection[c] = p.length[c] - 1;
        lag[c] = kLag * (c % kRuns);
    }
    const __m256i vLast = _mm256_load_si256 ((const __m256i*) lastSection);
    for (int j = 0; j < M; ++j)
    {
        w.s[j] = _mm256_load_ps (lanes[j]);
        w.done[j] = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (vLast, _mm256_set1_epi32 (j)));
    }
    w.a = _mm256_set1_ps (coef);
    const __m256i vLag = _mm256_load_si256 ((const __m256i*) lag);
    const __m256i vEnd = _mm256_add_epi32 (vLag, _mm256_set1_epi32 (n));
    constexpr int kFill = kLag * (kRuns - 1);
    alignas (32) __m256 out[kMaxCascadeRun + kFill];
    const int full = n > kFill ? n : kFill;
    for (int t = 0; t < kFill; ++t)
        out[t] = wideStep<M, true> (w, wideInput (out, l, r, t, n), wideActive (vLag, vEnd, t));
    for (int t = kFill; t < n; ++t)
        out[t] = wideStep<M, false> (w, wideInput (out, l, r, t, n), w.a);
    for (int t = full; t < n + kFill; ++t)
        out[t] = wideStep<M, true> (w, wideInput (out, l, r, t, n), wideActive (vLag, vEnd, t));
    // The last runs' outputs: sample t left the wavefront at step t + kFill.
    for (int t = 0; t < n; ++t)
    {
        const __m256 o = out[t + kFill];
        _mm_store_ss (l + t, _mm_permute_ps (_mm256_castps256_ps128 (o), _MM_SHUFFLE (3, 3, 3, 3)));
        _mm_store_ss (r + t, _mm_permute_ps (_mm256_extractf128_ps (o, 1), _MM_SHUFFLE (3, 3, 3, 3)));
    }

    for (int j = 0; j < M; ++j)
        _mm256_store_ps (lanes[j], w.s[j]);
    for (int c = 0; c < 8; ++c)
        for (int j = 0; j < p.length[c]; ++j)
            states[c][p.first[c] + j] = lanes[j][c];
    _mm256_zeroupper();
}

// The same wavefront on sixteen lanes for CPUs with AVX-512: each cascade cut into eight runs,
// left in lanes 0..7, right in lanes 8..15, so a step advances sixteen sections and each run is
// half as long as on eight lanes. Built for AVX-512F with contraction off: the same sections,
// the same bits.
constexpr int kRuns16 = 8;
// A run's four sections take a step's input to its output in about 20 cycles, and the lag lets
// that overlap with the steps between; four steps were too few for it on AVX-512 (measured: 12 %
// slower than five on 256-sample runs).
constexpr int kLag16 = 5;

WidePlan16 planWide16 (int sectionsL, int sectionsR)
{
    WidePlan16 p;
    p.steps = 0;
    const int sections[2] = { sectionsL, sectionsR };
    for (int side = 0; side < 2; ++side)
    {
        int first = 0;
        for (int k = 0; k < kRuns16; ++k)
        {
            const int c = kRuns16 * side + k;
            p.length[c] = sections[side] / kRuns16 + (k < sections[side] % kRuns16 ? 1 : 0);
            p.first[c] = first;
            first += p.length[c];
            p.steps = p.length[c] > p.steps ? p.length[c] : p.steps;
        }
    }
    return p;
}

template <int M, bool Partial>
__attribute__ ((target ("avx512f"))) inline __m512 wideStep16 (__m512 (&s)[M], const __mmask16 (&done)[M], __m512 a, __m512 v,
                                                               __mmask16 active)
{
    __m512 result = v;
    for (int j = 0; j < M; ++j)
    {
        const __m512 y = _mm512_add_ps (_mm512_mul_ps (a, v), s[j]);
        const __m512 next = _mm512_sub_ps (v, _mm512_mul_ps (a, y));
        s[j] = Partial ? _mm512_mask_blend_ps (active, s[j], next) : next;
        v = y;
        result = _mm512_mask_blend_ps (done[j], result, v);
    }
    return result;
}

// The lanes whose run holds a sample at step t: run k from step kLag16 k to kLag16 k + n - 1.
inline __mmask16 wideActive16 (int t, int n)
{
    unsigned bits = 0;
    for (int k = 0; k < kRuns16; ++k)
        if (t >= kLag16 * k && t < kLag16 * k + n)
            bits |= (1u << k) | (1u << (k + kRuns16));
    return (__mmask16) bits;
}

// Lane c takes lane c - 1's output of kLag16 steps before; lanes 0 and 8 the next input samples.
__attribute__ ((target ("avx512f"))) inline __m512 wideInput16 (const __m512* out, __m512i fromPrevious, const float* l,
                                                                const float* r, int t, int n)
{
    __m512 v = t >= kLag16 ? _mm512_permutexvar_ps (fromPrevious, out[t - kLag16]) : _mm512_setzero_ps();
    if (t < n)
    {
        v = _mm512_mask_mov_ps (v, (__mmask16) 0x0001, _mm512_set1_ps (l[t]));
        v = _mm512_mask_mov_ps (v, (__mmask16) 0x0100, _mm512_set1_ps (r[t]));
    }
    return v;
}

template <int M>
__attribute__ ((target ("avx512f"))) void wavefrontWide16 (float* l, float* r, int n, float* statesL, float* statesR,
                                                             const WidePlan16& p, float coef)
{
    float* const states[2] = { statesL, statesR };
    alignas (64) float lanes[M][16] = {};
    for (int c = 0; c < 16; ++c)
        for (int j = 0; j < p.length[c]; ++j)
            lanes[j][c] = states[c / kRuns16][p.first[c] + j];
    __m512 s[M];
    __mmask16 done[M];
    for (int j = 0; j < M; ++j)
    {
        s[j] = _mm512_load_ps (lanes[j]);
        unsigned bits = 0;
        for (int c = 0; c < 16; ++c)
            if (p.length[c] - 1 == j)
                bits |= 1u << c;
        done[j] = (__mmask16) bits;
    }
    const __m512 a = _mm512_set1_ps (coef);
    const __m512i fromPrevious = _mm512_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6, 8, 8, 9, 10, 11, 12, 13, 14);
    constexpr int kFill = kLag16 * (kRuns16 - 1);
    alignas (64) __m512 out[kMaxCascadeRun + kFill];
    const int full = n > kFill ? n : kFill;
    for (int t = 0; t < kFill; ++t)
        out[t] = wideStep16<M, true> (s, done, a, wideInput16 (out, fromPrevious, l, r, t, n), wideActive16 (t, n));
    for (int t = kFill; t < n; ++t)
        out[t] = wideStep16<M, false> (s, done, a, wideInput16 (out, fromPrevious, l, r, t, n), (__mmask16) 0xffff);
    for (int t = full; t < n + kFill; ++t)
        out[t] = wideStep16<M, true> (s, done, a, wideInput16 (out, fromPrevious, l, r, t, n), wideActive16 (t, n));
    for (int t = 0; t < n; ++t)
    {
        alignas (64) float o[16];
        _mm512_store_ps (o, out[t + kFill]);
        l[t] = o[kRuns16 - 1];
        r[t] = o[2 * kRuns16 - 1];
    }

    for (int j = 0; j < M; ++j)
        _mm512_store_ps (lanes[j], s[j]);
    for (int c = 0; c < 16; ++c)
        for (int j = 0; j < p.length[c]; ++j)
            states[c / kRuns16][p.first[c] + j] = lanes[j][c];
    _mm256_zeroupper();
}

bool runSixteenLanes (float* l, float* r, int n, float* statesL, float* statesR, int sectionsL, int sectionsR, float a)
{
    // Its longer fill and drain (35 steps against 12) cancel the gain on runs of one
    // 32-sample block.
    if (! avx512Paths() || n < 64 || n > kMaxCascadeRun)
        return false;
    const WidePlan16 plan = planWide16 (sectionsL, sectionsR);
    switch (plan.steps)
    {
#define CORVANE_WIDE16(M) case M: wavefrontWide16<M> (l, r, n, statesL, statesR, plan, a); return true;
        CORVANE_WIDE16 (1) CORVANE_WIDE16 (2) CORVANE_WIDE16 (3) CORVANE_WIDE16 (4) CORVANE_WIDE16 (5)
        CORVANE_WIDE16 (6) CORVANE_WIDE16 (7) CORVANE_WIDE16 (8)
#undef CORVANE_WIDE16
        default: return false;
    }
}
} // namespace

bool hasEightLaneCascades()
{
    return cpuFeatures().avx2;
}

bool hasSixteenLaneCascades()
{
    return avx512Paths();
}

bool runAllpassCascadePairEightLanes (float* l, float* r, int n, float* statesL, float* statesR, int sectionsL,
                                      int sectionsR, float a)
{
    if (runSixteenLanes (l, r, n, statesL, statesR, sectionsL, sectionsR, a))
        return true;
    if (! cpuFeatures().avx2 || n < 1 || n > kMaxCascadeRun)
        return false;
    const WidePlan plan = planWide (sectionsL, sectionsR);
    switch (plan.steps)
    {
#define CORVANE_WIDE(M) case M: wavefrontWide<M> (l, r, n, statesL, statesR, plan, a); return true;
        CORVANE_WIDE (1) CORVANE_WIDE (2) CORVANE_WIDE (3) CORVANE_WIDE (4) CORVANE_WIDE (5)
        CORVANE_WIDE (6) CORVANE_WIDE (7) CORVANE_WIDE (8) CORVANE_WIDE (9) CORVANE_WIDE (10)
#undef CORVANE_WIDE
        default: return false; // none, or longer cascades than the registers hold
    }
}
} // namespace detail
} // namespace corvane

#else

namespace corvane::detail
{
bool hasEightLaneCascades() { return false; }
bool hasSixteenLaneCascades() { return false; }
bool runAllpassCascadePairEightLanes (float*, float*, int, float*, float*, int, int, float) { return false; }
} // namespace corvane::detail

#endif
