#pragma once

namespace corvane
{

// 31 values indexed by whole seconds of Decay (0..30), linearly interpolated.
struct DecayTable
{
    static constexpr int kEntries = 31;
    float v[kEntries];

    // Both indices are clamped, so Decay 30 s reads the last entry with nothing past it.
    float at (float seconds) const
    {
        float t = seconds > 0.0f ? seconds : 0.0f;
        t = t < (float) (kEntries - 1) ? t : (float) (kEntries - 1);
        const int i = (int) t;
        const int next = i + 1 < kEntries ? i + 1 : kEntries - 1;
        const float f = t - (float) i;
        return v[i] * (1.0f - f) + v[next] * f;
    }
};

} // namespace corvane
