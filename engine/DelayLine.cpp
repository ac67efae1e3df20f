#include "DelayLine.h"

#include <algorithm>
#include <array>

namespace corvane
{

namespace
{
constexpr std::array<float, 256> makeAllpassTable()
{
    std::array<float, 256> t {};
    for (int i = 0; i < 256; ++i)
    {
        const float f = (float) i / 256.0f;
        const float c = (1.0f - f) / (1.0f + f);
        t[(std::size_t) i] = c > 0.99f ? 0.99f : c;
    }
    return t;
}

constexpr std::array<float, 256> kAllpassTable = makeAllpassTable();
constexpr int kMaxCapacity = 1 << 24;
} // namespace

float DelayLine::allpassCoef (int i)
{
    return kAllpassTable[(std::size_t) std::clamp (i, 0, 255)];
}

void DelayLine::setCapacity (int requestedLength)
{
    // Smallest power of two not below the request, in integers: a float log2 of an exact
    // power can land just above the integer and double the line.
    const int wanted = std::clamp (requestedLength, 1, kMaxCapacity);
    int cap = 1;
    while (cap < wanted)
        cap <<= 1;
    if (cap == capacity_)
        return;

    buffer.allocate ((std::size_t) cap);
    capacity_ = cap;
    mask = cap - 1;
    writeIndex = 0;
    std::fill (tapState, tapState + kTaps, 0.0f);
    std::fill (rampDelay_, rampDelay_ + kTaps, 100.0f);
}

void DelayLine::clear()
{
    buffer.zero();
    std::fill (tapState, tapState + kTaps, 0.0f);
}

void DelayLine::writeBlock (const float* in, int n)
{
    float* b = buffer.data();
    // Contiguous runs between wraps, so the copy stays a plain loop.
    int i = 0;
    while (i < n)
    {
        const int pos = (writeIndex - i) & mask;
        const int run = std::min (n - i, pos + 1);
        for (int j = 0; j < run; ++j)
            b[pos - j] = in[i + j];
        i += run;
    }
}

void DelayLine::readBlock (float* out, int n, int delaySamples, float gain) const
{
    const float* b = buffer.data();
    int i = 0;
    while (i < n)
    {
        const int pos = (writeIndex + delaySamples - i) & mask;
        const int run = std::min (n - i, pos + 1);
        for (int j = 0; j < run; ++j)
            out[i + j] = gain * b[pos - j];
        i += run;
    }
}

void DelayLine::allpassBlock (const float* in, float* out, int n, int delaySamples, float gain)
{
    const int lead = delaySamples - n;
    if (lead >= n && n <= kMaxBlock)
    {
        // The loop is at least a block long, so nothing read here was written in this block:
        // read, filter and write as three straight passes the compiler vectorises.
        alignas (16) float v[kMaxBlock];
        alignas (16) float w[kMaxBlock];
        readBlock (v, n, lead, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            const float x = in[i];
            const float y = v[i] - gain * x;
            out[i] = y;
            w[i] = x + gain * y;
        }
        writeBlock (w, n);
        return;
    }

    float* b = buffer.data();
    for (int i = 0; i < n; ++i)
    {
        const float v = b[(writeIndex + lead - i) & mask];
        const float y = v - gain * in[i];
        out[i] = y;
        b[(writeIndex - i) & mask] = in[i] + gain * y;
    }
}

void DelayLine::readModulatedBlock (float* out, int n, float targetDelay, float gain, float invN)
{
    // A negative or non-finite delay would index outside the coefficient table.
    const float maxDelay = (float) (capacity_ - 2);
    float target = targetDelay > 0.0f ? targetDelay : 0.0f;
    target = target < maxDelay ? target : maxDelay;

    const float* b = buffer.data();
    const float start = rampDelay_[0];
    const float step = (target - start) * invN;
    float y = tapState[0];
    for (int i = 0; i < n; ++i)
    {
        const float d = start + (float) (i + 1) * step;
        const int k = (int) d;
        const float f = d - (float) k;
        const float eta = kAllpassTable[(std::size_t) ((int) (f * 256.0f) & 255)];
        const int p = writeIndex - i;
        y = (b[(k + p) & mask] - y) * eta + b[(k + p + 1) & mask];
        out[i] = gain * y;
    }
    tapState[0] = y;
    rampDelay_[0] = target;
}

} // namespace corvane
