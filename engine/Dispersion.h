#pragma once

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

} // namespace corvane
