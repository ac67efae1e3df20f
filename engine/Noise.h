#pragma once

#include <cstdint>

namespace corvane
{

constexpr std::int32_t kNoiseSeed = 1235;

// Linear congruential noise; outputs lie in [-3, 1) with mean -1 by design of the old formula.
inline void runNoiseBlock (std::int32_t& state, float* out, int n)
{
    constexpr std::uint32_t a = 214013u, c = 2531011u; // unsigned arithmetic: wraps without UB
    constexpr std::uint32_t a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    constexpr std::uint32_t c4 = c * (1u + a + a2 + a3);
    auto sample = [] (std::uint32_t x) {
        const float v = (float) (std::int32_t) x * (1.0f / 2147483648.0f);
        return 2.0f * v - 1.0f;
    };

    std::uint32_t s = (std::uint32_t) state;
    int i = 0;
    if (n >= 4)
    {
        // Four interleaved streams, each jumping four steps at once, give the same sequence
        // without one multiply-add chain through every sample.
        std::uint32_t t[4];
        t[0] = s * a + c;
        t[1] = t[0] * a + c;
        t[2] = t[1] * a + c;
        t[3] = t[2] * a + c;
        for (; i + 4 <= n; i += 4)
        {
            for (int j = 0; j < 4; ++j)
                out[i + j] = sample (t[j]);
            s = t[3];
            for (int j = 0; j < 4; ++j)
                t[j] = t[j] * a4 + c4;
        }
    }
    for (; i < n; ++i)
    {
        s = s * a + c;
        out[i] = sample (s);
    }
    state = (std::int32_t) s;
}

} // namespace corvane
