#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AlignedArray.h"

#include <cstdint>

namespace corvane
{

// Longest run the wavefront paths take in one call: a batch of frame blocks fills and drains
// the wavefront once instead of once per block.
constexpr int kMaxCascadeRun = 512;

namespace detail
{
// K sections sample by sample with their states in registers: a sample's path through the
// group and the next sample's start overlap, so the group runs near its throughput limit
// instead of waiting on each section's recursion.
template <int K>
inline void allpassGroup (float* x, int n, float* states, float a)
{
    float s[K];
    for (int j = 0; j < K; ++j)
        s[j] = states[j];
    for (int i = 0; i < n; ++i)
    {
        float v = x[i];
        for (int j = 0; j < K; ++j)
        {
            const float y = a * v + s[j];
            s[j] = v - a * y;
            v = y;
        }
        x[i] = v;
    }
    for (int j = 0; j < K; ++j)
        states[j] = s[j];
}
#if defined(__SSE2__)
// K sections of the left and of the right cascade side by side in one vector (lanes 0 and 1).
template <int K>
inline void allpassGroupPair (float* l, float* r, int n, float* statesL, float* statesR, float a)
{
    __m128 s[K];
    for (int j = 0; j < K; ++j)
        s[j] = _mm_setr_ps (statesL[j], statesR[j], 0.0f, 0.0f);
    const __m128 va = _mm_set1_ps (a);
    for (int i = 0; i < n; ++i)
    {
        __m128 v = _mm_setr_ps (l[i], r[i], 0.0f, 0.0f);
        for (int j = 0; j < K; ++j)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (va, v), s[j]);
            s[j] = _mm_sub_ps (v, _mm_mul_ps (va, y));
            v = y;
        }
        l[i] = _mm_cvtss_f32 (v);
        r[i] = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    for (int j = 0; j < K; ++j)
    {
        alignas (16) float v[4];
        _mm_store_ps (v, s[j]);
        statesL[j] = v[0];
        statesR[j] = v[1];
    }
}
#endif
} // namespace detail

namespace detail
{
// Sections in groups of at most kMaxGroup, as even as possible: each group is one pass over the
// block whose recursions wait on each other, so a few full passes beat many thin ones.
constexpr int kMaxGroup = 10;

inline int groupSize (int sections)
{
    const int passes = (sections + kMaxGroup - 1) / kMaxGroup;
    return passes > 0 ? (sections + passes - 1) / passes : 0;
}

inline void runGroup (float* x, int n, float* states, int k, float a)
{
    switch (k)
    {
        case 10: allpassGroup<10> (x, n, states, a); break;
        case 9: allpassGroup<9> (x, n, states, a); break;
        case 8: allpassGroup<8> (x, n, states, a); break;
        case 7: allpassGroup<7> (x, n, states, a); break;
        case 6: allpassGroup<6> (x, n, states, a); break;
        case 5: allpassGroup<5> (x, n, states, a); break;
        case 4: allpassGroup<4> (x, n, states, a); break;
        case 3: allpassGroup<3> (x, n, states, a); break;
        case 2: allpassGroup<2> (x, n, states, a); break;
        case 1: allpassGroup<1> (x, n, states, a); break;
        default: break;
    }
}

#if defined(__SSE2__)
inline void runGroupPair (float* l, float* r, int n, float* statesL, float* statesR, int k, float a)
{
    switch (k)
    {
        case 10: allpassGroupPair<10> (l, r, n, statesL, statesR, a); break;
        case 9: allpassGroupPair<9> (l, r, n, statesL, statesR, a); break;
        case 8: allpassGroupPair<8> (l, r, n, statesL, statesR, a); break;
        case 7: allpassGroupPair<7> (l, r, n, statesL, statesR, a); break;
        case 6: allpassGroupPair<6> (l, r, n, statesL, statesR, a); break;
        case 5: allpassGroupPair<5> (l, r, n, statesL, statesR, a); break;
        case 4: allpassGroupPair<4> (l, r, n, statesL, statesR, a); break;
        case 3: allpassGroupPair<3> (l, r, n, statesL, statesR, a); break;
        case 2: allpassGroupPair<2> (l, r, n, statesL, statesR, a); break;
        case 1: allpassGroupPair<1> (l, r, n, statesL, statesR, a); break;
        default: break;
    }
}

// Two cascades as four lanes of one vector (the sections left and right have in common): each
// is cut into a head (the first half of its sections) and a tail, and a tail lane runs a few samples behind its head, taking the
// head's output for its sample from a short buffer. One vector step then advances four
// sections, and the lag keeps a step from waiting on the end of the step before it.
// Lanes: left head, left tail, right head, right tail. A lane with fewer sections than the
// longest runs on spare states past its end; its value is taken when its last section is done.
// Every real section computes exactly y = a v + s; s = v - a y.
struct WavefrontPlan
{
    int head[2], tail[2]; // sections per lane: left, right
    int steps;            // sections of the longest lane
};

inline WavefrontPlan planWavefront (int sectionsL, int sectionsR)
{
    WavefrontPlan p;
    p.head[0] = (sectionsL + 1) / 2;
    p.tail[0] = sectionsL - p.head[0];
    p.head[1] = (sectionsR + 1) / 2;
    p.tail[1] = sectionsR - p.head[1];
    p.steps = p.head[0] > p.head[1] ? p.head[0] : p.head[1];
    return p;
}

constexpr int kWavefrontLag = 4; // samples a tail runs behind its head

template <int M>
struct Wavefront
{
    __m128 s[M];      // lane states per section step; lanes past their own length hold spares
    __m128 done[M];   // the lanes whose last section is step j
    unsigned doneAny; // bit j: some lane ends at step j
    __m128 a;

    // One sample step on v = [left x, left head output, right x, right head output]; returns
    // each lane's output. With `Keep`, only the lanes set in `keep` update their states.
    template <bool Keep>
    inline __m128 step (__m128 v, __m128 keep)
    {
        __m128 result = v; // a lane without sections passes its input on
        for (int j = 0; j < M; ++j)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (a, v), s[j]);
            const __m128 next = _mm_sub_ps (v, _mm_mul_ps (a, y));
            s[j] = Keep ? _mm_or_ps (_mm_and_ps (keep, next), _mm_andnot_ps (keep, s[j])) : next;
            v = y;
            if (doneAny & (1u << j))
                result = _mm_or_ps (_mm_and_ps (done[j], v), _mm_andnot_ps (done[j], result));
        }
        return result;
    }
};

template <int M>
inline void allpassWavefront (float* l, float* r, int n, float* statesL, float* statesR, const WavefrontPlan& p, float a)
{
    constexpr int D = kWavefrontLag;
    const int length[4] = { p.head[0], p.tail[0], p.head[1], p.tail[1] };
    float* const first[4] = { statesL, statesL + p.head[0], statesR, statesR + p.head[1] };

    // States gathered per section step, one lane each; spare lanes start at zero.
    alignas (16) float lanes[M][4] = {};
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < length[c]; ++j)
            lanes[j][c] = first[c][j];
    Wavefront<M> w;
    w.doneAny = 0;
    const __m128i last = _mm_setr_epi32 (length[0] - 1, length[1] - 1, length[2] - 1, length[3] - 1);
    for (int j = 0; j < M; ++j)
    {
        w.s[j] = _mm_load_ps (lanes[j]);
        const __m128i ends = _mm_cmpeq_epi32 (last, _mm_set1_epi32 (j));
        w.done[j] = _mm_castsi128_ps (ends);
        if (_mm_movemask_epi8 (ends) != 0)
            w.doneAny |= 1u << j;
    }
    w.a = _mm_set1_ps (a);

    // out[t]: the lane outputs of step t; heads take sample t, tails sample t - D.
    alignas (16) __m128 out[kMaxCascadeRun + D];
    auto input = [&] (int t) {
        const __m128 x = t < n ? _mm_unpacklo_ps (_mm_load_ss (l + t), _mm_load_ss (r + t)) : _mm_setzero_ps();
        const __m128 h = t >= D ? out[t - D] : _mm_setzero_ps();
        return _mm_unpacklo_ps (x, _mm_shuffle_ps (h, h, _MM_SHUFFLE (2, 0, 2, 0)));
    };
    // Steps with a lane that has no sample: before the tails start and after the heads end.
    auto edgeStep = [&] (int t) {
        const std::int32_t headOn = t < n ? -1 : 0, tailOn = t >= D ? -1 : 0;
        out[t] = w.template step<true> (input (t), _mm_castsi128_ps (_mm_setr_epi32 (headOn, tailOn, headOn, tailOn)));
    };
    for (int t = 0; t < D; ++t)
        edgeStep (t);
    for (int t = D; t < n; ++t)
        out[t] = w.template step<false> (input (t), w.a);
    for (int t = n > D ? n : D; t < n + D; ++t)
        edgeStep (t);
    for (int t = 0; t < n; ++t)
    {
        const __m128 o = out[t + D];
        _mm_store_ss (l + t, _mm_shuffle_ps (o, o, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (r + t, _mm_shuffle_ps (o, o, _MM_SHUFFLE (3, 3, 3, 3)));
    }

    for (int j = 0; j < M; ++j)
        _mm_store_ps (lanes[j], w.s[j]);
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < length[c]; ++j)
            first[c][j] = lanes[j][c];
}
#endif
} // namespace detail

// A cascade of identical first-order allpasses {a1 = a, b0 = a, b1 = 1}, one state each, run in
// place. Each section computes exactly y = a v + s; s = v - a y, whatever the grouping.
inline void runAllpassCascade (float* x, int n, float* states, int sections, float a)
{
    const int size = detail::groupSize (sections);
    for (int j = 0; j < sections; j += size)
        detail::runGroup (x, n, states + j, sections - j < size ? sections - j : size, a);
}

namespace detail
{
// Both cascades as one eight-lane wavefront on CPUs with AVX2, or sixteen lanes with AVX-512
// (Dispersion.cpp); false, having done nothing, where neither path is available.
bool runAllpassCascadePairEightLanes (float* l, float* r, int n, float* statesL, float* statesR, int sectionsL,
                                      int sectionsR, float a);
bool hasEightLaneCascades();
bool hasSixteenLaneCascades();
} // namespace detail

// Left and right cascades (sharing one coefficient) with four lanes at most: the sections they
// have in common side by side, then the longer one alone. Same arithmetic as running each on
// its own.
inline void runAllpassCascadePairFourLanes (float* l, float* r, int n, float* statesL, float* statesR,
                                            int sectionsL, int sectionsR, float a)
{
    int common = 0;
#if defined(__SSE2__)
    common = sectionsL < sectionsR ? sectionsL : sectionsR;
    const detail::WavefrontPlan plan = detail::planWavefront (common, common);
    switch (n > 0 && n <= kMaxCascadeRun ? plan.steps : 0)
    {
#define CORVANE_WAVEFRONT(M) case M: detail::allpassWavefront<M> (l, r, n, statesL, statesR, plan, a); break;
        CORVANE_WAVEFRONT (1) CORVANE_WAVEFRONT (2) CORVANE_WAVEFRONT (3) CORVANE_WAVEFRONT (4) CORVANE_WAVEFRONT (5)
        CORVANE_WAVEFRONT (6) CORVANE_WAVEFRONT (7) CORVANE_WAVEFRONT (8) CORVANE_WAVEFRONT (9) CORVANE_WAVEFRONT (10)
#undef CORVANE_WAVEFRONT
        default: // none in common, or more than the registers hold: passes of left and right side by side
        {
            const int size = detail::groupSize (common);
            for (int j = 0; j < common; j += size)
                detail::runGroupPair (l, r, n, statesL + j, statesR + j, common - j < size ? common - j : size, a);
        }
    }
#endif
    runAllpassCascade (l, n, statesL + common, sectionsL - common, a);
    runAllpassCascade (r, n, statesR + common, sectionsR - common, a);
}

// Left and right cascades in place, the widest way this CPU allows; the same bits every way.
inline void runAllpassCascadePair (float* l, float* r, int n, float* statesL, float* statesR,
                                   int sectionsL, int sectionsR, float a)
{
    if (! detail::runAllpassCascadePairEightLanes (l, r, n, statesL, statesR, sectionsL, sectionsR, a))
        runAllpassCascadePairFourLanes (l, r, n, statesL, statesR, sectionsL, sectionsR, a);
}

} // namespace corvane
