/*
 * Interpolates sine and cosine from one shared table, stepped by a wrapping 32-bit phase. Each
 * tick reads at the current phase, then advances it by the step from setFrequency.
 */
#include "WavetableLfo.h"

#include "PortableMath.h"

namespace corvane
{

namespace
{
struct SineTable
{
    // Entry 256 serves table[j + 1] when j is 255.
    float v[257];
    SineTable()
    {
        for (int i = 0; i <= 256; ++i)
            v[i] = portable::sineOfTurn (i, 256);
        v[256] = v[0]; // closes the cycle exactly
    }
};

const SineTable& sineTable()
{
    static const SineTable t;
    return t;
}
} // namespace

float WavetableLfo::tableEntry (int i)
{
    return sineTable().v[i < 0 ? 0 : (i > 256 ? 256 : i)];
}

void WavetableLfo::setFrequency (float freqHz, float tickRateHz)
{
    radiansPerTick = 6.2831853f * freqHz / tickRateHz;
    incrementF = freqHz * 256.0f / tickRateHz * 16777216.0f;
    // Converting a negative, huge or NaN float to an unsigned is undefined; keep it in range.
    float inc = incrementF;
    // Negated so that NaN, which fails every comparison, also becomes 0.
    if (! (inc > 0.0f))
        inc = 0.0f;
    // The largest float below 2^32, so the cast stays in range.
    if (inc > 4294967040.0f)
        inc = 4294967040.0f;
    increment = (std::uint32_t) inc;
}

void WavetableLfo::tick (float& sine, float& cosine)
{
    const float* table = sineTable().v;
    const std::uint32_t a = phase;
    phase = a + increment;
    const std::uint32_t j = a >> 24;
    const float t = (float) (a & 0xFFFFFFu) * (1.0f / 16777216.0f);
    sine = (1.0f - t) * table[j] + t * table[j + 1];
    // A quarter turn is 64 entries; j = 200 wraps to 8.
    const std::uint32_t k = (j + 64u) & 255u;
    cosine = (1.0f - t) * table[k] + t * table[k + 1];
}

} // namespace corvane
