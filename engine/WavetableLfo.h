#pragma once

#include <cstdint>

namespace corvane
{

// Sine/cosine oscillator on a 256-entry table with a 32-bit phase (top 8 bits index the table,
// the low 24 interpolate). Ticked once per control block.
struct WavetableLfo
{
    float radiansPerTick = 0.0f;
    std::uint32_t phase = 0;
    std::uint32_t increment = 0;
    float incrementF = 0.0f;

    // A negative or non-finite frequency stops the oscillator instead of wrapping.
    void setFrequency (float freqHz, float tickRateHz);

    // Returns the sine; the cosine runs a quarter cycle ahead of it.
    void tick (float& sine, float& cosine);

    static float tableEntry (int i);
};

} // namespace corvane
