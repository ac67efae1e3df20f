#include "Saturation.h"

#include <cmath>

namespace corvane
{

void softClip (const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        float x = in[i];
        x = 1.0e15f < x ? 1.0e15f : x;
        x = x > -1.0e15f ? x : -1.0e15f;
        const float s = x * x + 1.0f;
        // A correctly rounded estimate stands in for the hardware one: the same output on
        // every x86-64 CPU, and the compiler vectorises it.
        float b = 1.0f / std::sqrt (s);
        b = 0.5f * b * (3.0f - s * b * b);
        out[i] = b * x;
    }
}

} // namespace corvane
