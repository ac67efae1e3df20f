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

// A cascade of identical first-order allpasses {a1 = a, b0 = a, b1 = 1}, one state each, run in
// place. Each section computes exactly y = a v + s; s = v - a y, whatever the grouping.
inline void runAllpassCascade (float* x, int n, float* states, int sections, float a)
{
    int j = 0;
    for (; j + 8 <= sections; j += 8)
        detail::allpassGroup<8> (x, n, states + j, a);
    switch (sections - j)
    {
        case 7: detail::allpassGroup<7> (x, n, states + j, a); break;
        case 6: detail::allpassGroup<6> (x, n, states + j, a); break;
        case 5: detail::allpassGroup<5> (x, n, states + j, a); break;
        case 4: detail::allpassGroup<4> (x, n, states + j, a); break;
        case 3: detail::allpassGroup<3> (x, n, states + j, a); break;
        case 2: detail::allpassGroup<2> (x, n, states + j, a); break;
        case 1: detail::allpassGroup<1> (x, n, states + j, a); break;
        default: break;
    }
}

// Left and right cascades (sharing one coefficient) run side by side for the sections they
// have in common, then the longer one alone. Same arithmetic as running each on its own.
inline void runAllpassCascadePair (float* l, float* r, int n, float* statesL, float* statesR,
                                   int sectionsL, int sectionsR, float a)
{
    int j = 0;
#if defined(__SSE2__)
    const int common = sectionsL < sectionsR ? sectionsL : sectionsR;
    for (; j + 8 <= common; j += 8)
        detail::allpassGroupPair<8> (l, r, n, statesL + j, statesR + j, a);
    switch (common - j)
    {
        case 7: detail::allpassGroupPair<7> (l, r, n, statesL + j, statesR + j, a); break;
        case 6: detail::allpassGroupPair<6> (l, r, n, statesL + j, statesR + j, a); break;
        case 5: detail::allpassGroupPair<5> (l, r, n, statesL + j, statesR + j, a); break;
        case 4: detail::allpassGroupPair<4> (l, r, n, statesL + j, statesR + j, a); break;
        case 3: detail::allpassGroupPair<3> (l, r, n, statesL + j, statesR + j, a); break;
        case 2: detail::allpassGroupPair<2> (l, r, n, statesL + j, statesR + j, a); break;
        case 1: detail::allpassGroupPair<1> (l, r, n, statesL + j, statesR + j, a); break;
        default: break;
    }
    j = common;
#endif
    runAllpassCascade (l, n, statesL + j, sectionsL - j, a);
    runAllpassCascade (r, n, statesR + j, sectionsR - j, a);
}

} // namespace corvane
