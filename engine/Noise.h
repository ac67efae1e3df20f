#pragma once

#include <cstdint>

namespace corvane
{

constexpr std::int32_t kNoiseSeed = 1235;

// Linear congruential noise; outputs lie in [-3, 1) with mean -1 by design of the old formula.
inline void runNoiseBlock (std::int32_t& state, float* out, int n)
{
    std::uint32_t s = (std::uint32_t) state; // unsigned arithmetic: wraps without UB
    for (int i = 0; i < n; ++i)
    {
        s = s * 214013u + 2531011u;
        const float v = (float) (std::int32_t) s * (1.0f / 2147483648.0f);
        out[i] = 2.0f * v - 1.0f;
    }
    state = (std::int32_t) s;
}

} // namespace corvane
