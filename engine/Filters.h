#pragma once

#include "AlignedArray.h"

#include <cmath>

namespace corvane
{

// y += g (x - y), written as (1 - g) y + g x with g x formed for the whole block first.
struct OnePoleLowpass
{
    float y = 0.0f;
    WorkBuffer scratch;

    void clear() { y = 0.0f; }

    void run (const float* in, float* out, int n, float g)
    {
        for (int i = 0; i < n; ++i)
            scratch[i] = g * in[i];
        const float keep = 1.0f - g;
        float state = y;
        for (int i = 0; i < n; ++i)
        {
            state = keep * state + scratch[i];
            out[i] = state;
        }
        y = state;
    }
};

// One sample of one channel through the tone's low shelf then its high shelf, each from a
// one-pole (the same arithmetic as OnePoleLowpass::run). T is float, or a vector type with the
// channels in its lanes, which then run the same operations lane by lane.
template <typename T>
struct ToneShelfStep
{
    T gLow, kLow, gHigh, kHigh, below, above, highAbove;

    T lowShelf (T x, T& low) const
    {
        low = kLow * low + gLow * x;
        return (x - low) * above + low * below;
    }

    T highShelf (T x, T& high) const
    {
        high = kHigh * high + gHigh * x;
        return high + (x - high) * highAbove;
    }

    T operator() (T x, T& low, T& high) const { return highShelf (lowShelf (x, low), high); }
};

// The frame's output tone on left and right. States are copied in and out by the owner, so the
// pass can also ride on another one (runInterpolatorPairBlocks, the host-rate stages).
struct ToneShelves
{
    float gLow = 0.0f, gHigh = 0.0f;
    float below = 1.0f, above = 1.0f, highAbove = 1.0f;
    float lowL = 0.0f, lowR = 0.0f, highL = 0.0f, highR = 0.0f;

    ToneShelfStep<float> step() const { return { gLow, 1.0f - gLow, gHigh, 1.0f - gHigh, below, above, highAbove }; }

    // Both channels in one pass so their four recursions overlap. The states live in locals:
    // the stores through l and r could alias the members and would pin them to memory.
    void run (float* l, float* r, int n)
    {
        const ToneShelfStep<float> shelves = step();
        float lL = lowL, lR = lowR, hL = highL, hR = highR;
        for (int i = 0; i < n; ++i)
        {
            const float xl = l[i], xr = r[i];
            l[i] = shelves (xl, lL, hL);
            r[i] = shelves (xr, lR, hR);
        }
        lowL = lL;
        lowR = lR;
        highL = hL;
        highR = hR;
    }
};

// First-order section in transposed form; a fresh one is the identity.
struct FirstOrderSection
{
    float a1 = 0.0f, b0 = 1.0f, b1 = 0.0f;
    float s = 0.0f;

    void clear() { s = 0.0f; }

    void run (const float* in, float* out, int n)
    {
        if (a1 == 0.0f && n <= kMaxBlock)
        {
            // No feedback: the state is b1 times the previous input, so the loop vectorises.
            alignas (16) float x[kMaxBlock];
            for (int i = 0; i < n; ++i)
                x[i] = in[i];
            if (n > 0)
            {
                out[0] = b0 * x[0] + s;
                for (int i = 1; i < n; ++i)
                    out[i] = b0 * x[i] + b1 * x[i - 1];
                s = b1 * x[n - 1];
            }
            return;
        }
        float state = s;
        for (int i = 0; i < n; ++i)
        {
            const float x = in[i];
            const float y = b0 * x + state;
            state = b1 * x - a1 * y;
            out[i] = y;
        }
        s = state;
    }
};

// Direct form II biquad.
struct Biquad
{
    float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float w1 = 0.0f, w2 = 0.0f;

    void clear() { w1 = w2 = 0.0f; }

    void run (const float* in, float* out, int n)
    {
        float s1 = w1, s2 = w2;
        for (int i = 0; i < n; ++i)
        {
            const float w = in[i] - a1 * s1 - a2 * s2;
            out[i] = b0 * w + b1 * s1 + b2 * s2;
            s2 = s1;
            s1 = w;
        }
        w1 = s1;
        w2 = s2;
    }
};

// The split first-order allpass around the tank: numerator before, denominator after.
struct SplitAllpass
{
    FirstOrderSection numerator;   // a x[n] + x[n-1]
    FirstOrderSection denominator; // x[n] - a y[n-1]
};

SplitAllpass designSplitAllpass (float cornerHz, float rateHz);
FirstOrderSection designShelf (float freqHz, float lowGainLin, float highGainLin, float rateHz);
Biquad designPeaking (float freqHz, float q, float gainDb, float rateHz);

// Copies coefficients only, so a running filter keeps its state.
inline void setCoefficients (FirstOrderSection& dst, const FirstOrderSection& src)
{
    dst.a1 = src.a1;
    dst.b0 = src.b0;
    dst.b1 = src.b1;
}

inline void setCoefficients (Biquad& dst, const Biquad& src)
{
    dst.a1 = src.a1;
    dst.a2 = src.a2;
    dst.b0 = src.b0;
    dst.b1 = src.b1;
    dst.b2 = src.b2;
}

// One step of a one-pole glide towards `aim`. A step that no longer changes `value` in float,
// or one that ends within kGlideLanding of `aim` (-140 dB for a gain), lands on `aim`: every
// smoothed value settles exactly where its parameter says, instead of stopping a few units in
// the last place short or creeping towards zero through the subnormals.
constexpr float kGlideLanding = 1.0e-7f;

inline float glide (float value, float aim, float coef)
{
    const float next = value + (aim - value) * coef;
    return (next == value || std::abs (aim - next) < kGlideLanding) ? aim : next;
}

// One-pole coefficient for a time constant in milliseconds at a given rate.
float smoothingCoef (float timeMs, float rateHz);
// One-pole coefficient for a corner frequency at a given rate.
float onePoleCoef (float cornerHz, float rateHz);

} // namespace corvane
