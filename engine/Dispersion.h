#pragma once

namespace corvane
{

// A cascade of identical first-order allpasses {a1 = a, b0 = a, b1 = 1}, one state each, run
// in place. Sample by sample through the whole cascade, so the sections' recursions overlap.
inline void runAllpassCascade (float* x, int n, float* states, int sections, float a)
{
    for (int i = 0; i < n; ++i)
    {
        float v = x[i];
        for (int j = 0; j < sections; ++j)
        {
            const float y = a * v + states[j];
            states[j] = v - a * y;
            v = y;
        }
        x[i] = v;
    }
}

} // namespace corvane
