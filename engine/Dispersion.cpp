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

// Shorter runs on AVX-512: both cascades packed into one sixteen-lane vector, each lane a run
// of up to M consecutive sections (left runs first, then right), so a step advances every
// section and the wavefront fills in about one step per section instead of per lane. Run k of a
// side works kPackedLag k steps behind its first run and takes the output of run k - 1 from
// kPackedLag steps before, kept in registers. A lane past its run's last section passes its
// value on; lanes outside their run's samples keep their states.
constexpr int kMaxPackedSlots = 4;
constexpr int kMaxPackedSide = 32; // sections per side: two vectors of states
constexpr int kPackedRunLimit = 256; // from here the eight-run form above is as fast

struct PackedPlan
{
    int slots = 0; // sections per lane; 0: no packed form for these cascades
    int runsL = 0, runsR = 0;
    int sectionsL = 0, sectionsR = 0;
};

PackedPlan planPacked (int sectionsL, int sectionsR)
{
    PackedPlan p;
    if (sectionsL < 1 || sectionsR < 1 || sectionsL > kMaxPackedSide || sectionsR > kMaxPackedSide)
        return p;
    for (int m = 1; m <= kMaxPackedSlots; ++m)
    {
        const int runsL = (sectionsL + m - 1) / m, runsR = (sectionsR + m - 1) / m;
        if (runsL + runsR <= 16)
        {
            p.slots = m;
            p.runsL = runsL;
            p.runsR = runsR;
            p.sectionsL = sectionsL;
            p.sectionsR = sectionsR;
            return p;
        }
    }
    return p;
}

// Three steps of lag cover a lane's sections and the shift between lanes (measured: two and
// four were no faster, with three sections a lane or four).
constexpr int kPackedLag = 3;

template <int M>
struct Packed
{
    __m512 s[M];
    __mmask16 slot[M]; // the lanes whose run has a section in slot j
    __m512 a;
    __m512i fromPrevious;
    __m512i start, end; // the steps at which each lane's run takes its first sample, and stops
    __mmask16 firstL, firstR;
};

template <int M>
__attribute__ ((target ("avx512f"))) inline __m512 packedStep (Packed<M>& w, __m512 previous, const float* l, const float* r,
                                                               int t, bool withInput)
{
    __m512 v = _mm512_permutexvar_ps (w.fromPrevious, previous);
    if (withInput)
    {
        v = _mm512_mask_mov_ps (v, w.firstL, _mm512_set1_ps (l[t]));
        v = _mm512_mask_mov_ps (v, w.firstR, _mm512_set1_ps (r[t]));
    }
    const __m512i vt = _mm512_set1_epi32 (t);
    const __mmask16 active = _mm512_mask_cmpgt_epi32_mask (_mm512_cmple_epi32_mask (w.start, vt), w.end, vt);
    for (int j = 0; j < M; ++j)
    {
        const __m512 y = _mm512_mask_add_ps (v, w.slot[j], _mm512_mul_ps (w.a, v), w.s[j]);
        w.s[j] = _mm512_mask_sub_ps (w.s[j], (__mmask16) (active & w.slot[j]), v, _mm512_mul_ps (w.a, y));
        v = y;
    }
    return v;
}

template <int M>
__attribute__ ((target ("avx512f"))) void wavefrontPacked (float* l, float* r, int n, float* statesL, float* statesR,
                                                             const PackedPlan& p, float coef)
{
    constexpr int lag = kPackedLag;
    Packed<M> w;
    const __m512i lane = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __mmask16 leftLanes = (__mmask16) ((1u << p.runsL) - 1u);
    const __mmask16 rightLanes = (__mmask16) (((1u << p.runsR) - 1u) << p.runsL);
    const __m512i run = _mm512_mask_sub_epi32 (lane, rightLanes, lane, _mm512_set1_epi32 (p.runsL));
    const __m512i firstSection = _mm512_mullo_epi32 (run, _mm512_set1_epi32 (M));

    auto below = [] (int count) { return (__mmask16) (count >= 16 ? 0xffffu : (1u << (count > 0 ? count : 0)) - 1u); };
    const __m512 l0 = _mm512_maskz_loadu_ps (below (p.sectionsL), statesL);
    const __m512 l1 = _mm512_maskz_loadu_ps (below (p.sectionsL - 16), statesL + 16);
    const __m512 r0 = _mm512_maskz_loadu_ps (below (p.sectionsR), statesR);
    const __m512 r1 = _mm512_maskz_loadu_ps (below (p.sectionsR - 16), statesR + 16);
    for (int j = 0; j < M; ++j)
    {
        const __m512i section = _mm512_add_epi32 (firstSection, _mm512_set1_epi32 (j));
        w.slot[j] = (__mmask16) (_mm512_mask_cmplt_epi32_mask (leftLanes, section, _mm512_set1_epi32 (p.sectionsL))
                                 | _mm512_mask_cmplt_epi32_mask (rightLanes, section, _mm512_set1_epi32 (p.sectionsR)));
        const __m512 fromL = _mm512_permutex2var_ps (l0, section, l1);
        const __m512 fromR = _mm512_permutex2var_ps (r0, section, r1);
        w.s[j] = _mm512_maskz_mov_ps (w.slot[j], _mm512_mask_blend_ps (rightLanes, fromL, fromR));
    }
    w.a = _mm512_set1_ps (coef);
    w.fromPrevious = _mm512_sub_epi32 (lane, _mm512_set1_epi32 (1));
    w.start = _mm512_mask_mov_epi32 (_mm512_set1_epi32 (1 << 28), (__mmask16) (leftLanes | rightLanes),
                                     _mm512_mullo_epi32 (run, _mm512_set1_epi32 (lag)));
    w.end = _mm512_add_epi32 (w.start, _mm512_set1_epi32 (n));
    w.firstL = 1;
    w.firstR = (__mmask16) (1u << p.runsL);

    const int fillL = lag * (p.runsL - 1), fillR = lag * (p.runsR - 1);
    const int steps = n + (fillL > fillR ? fillL : fillR);
    // Every lane's output per step; the last runs' lanes are the cascades' outputs.
    alignas (64) __m512 out[kPackedRunLimit + lag * 16];
    __m512 o[lag];
    for (int k = 0; k < lag; ++k)
        o[k] = _mm512_setzero_ps();
    int t = 0;
    for (; t + lag <= n; t += lag)
        for (int k = 0; k < lag; ++k)
            out[t + k] = o[k] = packedStep (w, o[k], l, r, t + k, true);
    for (; t < steps; t += lag)
        for (int k = 0; k < lag; ++k)
            out[t + k] = o[k] = packedStep (w, o[k], l, r, t + k, t + k < n);

    const int lastL = p.runsL - 1, lastR = p.runsL + p.runsR - 1;
    for (int i = 0; i < n; ++i)
    {
        l[i] = reinterpret_cast<const float*> (&out[i + fillL])[lastL];
        r[i] = reinterpret_cast<const float*> (&out[i + fillR])[lastR];
    }
    alignas (64) float lanes[M][16];
    for (int j = 0; j < M; ++j)
        _mm512_store_ps (lanes[j], w.s[j]);
    for (int i = 0; i < p.sectionsL; ++i)
        statesL[i] = lanes[i % M][i / M];
    for (int i = 0; i < p.sectionsR; ++i)
        statesR[i] = lanes[i % M][p.runsL + i / M];
    _mm256_zeroupper();
}

bool runPacked (float* l, float* r, int n, float* statesL, float* statesR, int sectionsL, int sectionsR, float a)
{
    const PackedPlan plan = planPacked (sectionsL, sectionsR);
    switch (plan.slots)
    {
        case 1: wavefrontPacked<1> (l, r, n, statesL, statesR, plan, a); return true;
        case 2: wavefrontPacked<2> (l, r, n, statesL, statesR, plan, a); return true;
        case 3: wavefrontPacked<3> (l, r, n, statesL, statesR, plan, a); return true;
        case 4: wavefrontPacked<4> (l, r, n, statesL, statesR, plan, a); return true;
        default: return false;
    }
}

bool runSixteenLanes (float* l, float* r, int n, float* statesL, float* statesR, int sectionsL, int sectionsR, float a)
{
    if (! avx512Paths() || n < 1 || n > kMaxCascadeRun)
        return false;
    if (n < kPackedRunLimit && runPacked (l, r, n, statesL, statesR, sectionsL, sectionsR, a))
        return true;
    // The eight-run form's fill and drain (35 steps) cancel its gain over eight lanes on short
    // runs.
    if (n < 64)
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
