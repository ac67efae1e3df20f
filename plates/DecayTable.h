#pragma once

#include <initializer_list>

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

    // The same value for every Decay.
    static constexpr DecayTable filled (float value)
    {
        DecayTable t {};
        for (float& x : t.v)
            x = value;
        return t;
    }

    // `head` for the first entries, then `rest` for all the others.
    static constexpr DecayTable startingWith (std::initializer_list<float> head, float rest)
    {
        return withHead (filled (rest), head);
    }

    // `base` with its first entries replaced by `head`.
    static constexpr DecayTable withHead (DecayTable base, std::initializer_list<float> head)
    {
        int i = 0;
        for (float x : head)
            base.v[i++] = x;
        return base;
    }

    // factor x Decay at every entry.
    static constexpr DecayTable proportional (float factor)
    {
        DecayTable t {};
        for (int i = 0; i < kEntries; ++i)
            t.v[i] = factor * (float) i;
        return t;
    }

    // `head` for the first entries, then rising by `step` per entry from the last of them.
    static constexpr DecayTable rising (std::initializer_list<float> head, float step)
    {
        DecayTable t {};
        int i = 0;
        float last = 0.0f;
        for (float x : head)
            t.v[i++] = last = x;
        for (int k = 1; i < kEntries; ++i, ++k)
            t.v[i] = last + step * (float) k;
        return t;
    }
};

} // namespace corvane
