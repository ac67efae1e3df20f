#pragma once

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace corvane
{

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

// Left and right cascades (sharing one coefficient) run side by side for the sections they
// have in common, then the longer one alone. Same arithmetic as running each on its own.
inline void runAllpassCascadePair (float* l, float* r, int n, float* statesL, float* statesR,
                                   int sectionsL, int sectionsR, float a)
{
    int common = 0;
#if defined(__SSE2__)
    common = sectionsL < sectionsR ? sectionsL : sectionsR;
    const int size = detail::groupSize (common);
    for (int j = 0; j < common; j += size)
        detail::runGroupPair (l, r, n, statesL + j, statesR + j, common - j < size ? common - j : size, a);
#endif
    runAllpassCascade (l, n, statesL + common, sectionsL - common, a);
    runAllpassCascade (r, n, statesR + common, sectionsR - common, a);
}

} // namespace corvane
