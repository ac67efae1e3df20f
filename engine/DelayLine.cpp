#include "DelayLine.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include "Intrinsics.h"
#endif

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

    buffer.allocate ((std::size_t) cap + kOriginOffset);
    origin = buffer.data() + kOriginOffset;
    capacity_ = cap;
    mask = cap - 1;
    writeIndex = 0;
    std::fill (tapState, tapState + kTaps, 0.0f);
    std::fill (rampDelay_, rampDelay_ + kTaps, kFreshRampDelay);
}

void DelayLine::setActiveLength (int length, bool cleared)
{
    if (sizing)
    {
        longestAsked = std::max (longestAsked, length);
        return;
    }
    int active = 1;
    while (active < length && active < capacity_)
        active <<= 1;
    // Memory outside the active part is kept zero, so clear() need not touch it and a later,
    // longer active part starts silent.
    const int previous = mask + 1;
    if (active < previous && ! cleared)
        std::fill (origin + active, origin + previous, 0.0f);
    mask = active - 1;
    writeIndex &= mask;
}

void DelayLine::beginSizing()
{
    sizing = true;
    longestAsked = 1;
    sizingMask = mask;
    mask = kMaxCapacity - 1;
}

int DelayLine::endSizing()
{
    sizing = false;
    mask = sizingMask;
    return longestAsked;
}

void DelayLine::clear()
{
    clearMemory (0, mask + 1);
    clearReadState();
}

void DelayLine::clearReadState()
{
    std::fill (tapState, tapState + kTaps, 0.0f);
    // The first modulated read glides from where a new line's would, not from where the
    // line stood before: what follows a clear must not depend on what came before it.
    std::fill (rampDelay_, rampDelay_ + kTaps, kFreshRampDelay);
}

int DelayLine::clearMemory (int from, int count)
{
    const int active = mask + 1;
    const int to = from + std::min (count, active - std::min (from, active));
    if (origin != nullptr && to > from)
        std::fill (origin + from, origin + to, 0.0f);
    return std::max (to, from);
}

#if defined(__SSE2__)
namespace
{
// The memory runs backwards in time; these move four samples and reverse their order.
inline __m128 loadReversed (const float* p) { const __m128 v = _mm_loadu_ps (p); return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }
inline void storeReversed (float* p, __m128 v) { _mm_storeu_ps (p, _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3))); }
} // namespace
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define CORVANE_AVX2_BLOCKS 1
namespace
{
// Eight samples a step on CPUs with AVX2, for the block moves that are most of the tank's
// memory traffic; plain moves, adds and multiplies, so the same bits as the four-sample steps.
__attribute__ ((target ("avx2"))) inline __m256 reversed8 (__m256 v)
{
    return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0));
}

__attribute__ ((target ("avx2"))) void writeReversed8 (float* b, int top, const float* in, int n)
{
    for (int i = 0; i < n; i += 8)
        _mm256_storeu_ps (b + top - i - 7, reversed8 (_mm256_loadu_ps (in + i)));
}

__attribute__ ((target ("avx2"))) void exchange8 (float* b, int readTop, int writeTop, float* io, const float* add, int n)
{
    for (int i = 0; i < n; i += 8)
    {
        const __m256 x = _mm256_loadu_ps (io + i);
        const __m256 delayed = reversed8 (_mm256_loadu_ps (b + readTop - i - 7));
        _mm256_storeu_ps (b + writeTop - i - 7, reversed8 (x));
        _mm256_storeu_ps (io + i, add != nullptr ? _mm256_add_ps (delayed, _mm256_loadu_ps (add + i)) : delayed);
    }
}

// Sixteen samples a step where the AVX-512 paths run; the same moves and adds.
__attribute__ ((target ("avx512f"))) inline __m512 reversed16 (__m512 v)
{
    return _mm512_permutexvar_ps (_mm512_setr_epi32 (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), v);
}

__attribute__ ((target ("avx512f"))) void exchange16 (float* b, int readTop, int writeTop, float* io, const float* add, int n)
{
    for (int i = 0; i < n; i += 16)
    {
        const __m512 x = _mm512_loadu_ps (io + i);
        const __m512 delayed = reversed16 (_mm512_loadu_ps (b + readTop - i - 15));
        _mm512_storeu_ps (b + writeTop - i - 15, reversed16 (x));
        _mm512_storeu_ps (io + i, add != nullptr ? _mm512_add_ps (delayed, _mm512_loadu_ps (add + i)) : delayed);
    }
}

__attribute__ ((target ("avx512f"))) void writeReversed16 (float* b, int top, const float* in, int n)
{
    for (int i = 0; i < n; i += 16)
        _mm512_storeu_ps (b + top - i - 15, reversed16 (_mm512_loadu_ps (in + i)));
}

__attribute__ ((target ("avx512f"))) void addReversed16 (float* b, int top, const float* in, int n)
{
    for (int i = 0; i < n; i += 16)
    {
        float* p = b + top - i - 15;
        _mm512_storeu_ps (p, _mm512_add_ps (_mm512_loadu_ps (p), reversed16 (_mm512_loadu_ps (in + i))));
    }
}

__attribute__ ((target ("avx512f"))) void readReversed16 (const float* b, int top, float* out, int n, float gain)
{
    const __m512 g = _mm512_set1_ps (gain);
    for (int i = 0; i < n; i += 16)
        _mm512_storeu_ps (out + i, _mm512_mul_ps (g, reversed16 (_mm512_loadu_ps (b + top - i - 15))));
}

__attribute__ ((target ("avx512f"))) void allpassPair16 (float* ba, float* bb, int readA, int writeA, int readB, int writeB,
                                                          const float* inA, const float* inB, float* outA, float* outB,
                                                          int n, float gain)
{
    const __m512 g = _mm512_set1_ps (gain);
    for (int i = 0; i < n; i += 16)
    {
        const __m512 xa = _mm512_loadu_ps (inA + i), xb = _mm512_loadu_ps (inB + i);
        const __m512 ya = _mm512_sub_ps (reversed16 (_mm512_loadu_ps (ba + readA - i - 15)), _mm512_mul_ps (g, xa));
        const __m512 yb = _mm512_sub_ps (reversed16 (_mm512_loadu_ps (bb + readB - i - 15)), _mm512_mul_ps (g, xb));
        _mm512_storeu_ps (outA + i, ya);
        _mm512_storeu_ps (outB + i, yb);
        _mm512_storeu_ps (ba + writeA - i - 15, reversed16 (_mm512_add_ps (xa, _mm512_mul_ps (g, ya))));
        _mm512_storeu_ps (bb + writeB - i - 15, reversed16 (_mm512_add_ps (xb, _mm512_mul_ps (g, yb))));
    }
}

__attribute__ ((target ("avx2"))) void allpassPair8 (float* ba, float* bb, int readA, int writeA, int readB, int writeB,
                                                       const float* inA, const float* inB, float* outA, float* outB,
                                                       int n, float gain)
{
    const __m256 g = _mm256_set1_ps (gain);
    for (int i = 0; i < n; i += 8)
    {
        const __m256 xa = _mm256_loadu_ps (inA + i), xb = _mm256_loadu_ps (inB + i);
        const __m256 ya = _mm256_sub_ps (reversed8 (_mm256_loadu_ps (ba + readA - i - 7)), _mm256_mul_ps (g, xa));
        const __m256 yb = _mm256_sub_ps (reversed8 (_mm256_loadu_ps (bb + readB - i - 7)), _mm256_mul_ps (g, xb));
        _mm256_storeu_ps (outA + i, ya);
        _mm256_storeu_ps (outB + i, yb);
        _mm256_storeu_ps (ba + writeA - i - 7, reversed8 (_mm256_add_ps (xa, _mm256_mul_ps (g, ya))));
        _mm256_storeu_ps (bb + writeB - i - 7, reversed8 (_mm256_add_ps (xb, _mm256_mul_ps (g, yb))));
    }
}

// The first pass of the modulated reads for eight lines in one vector: positions and
// coefficients exactly as the four-line pass computes them. Returns whether some pair of
// neighbours straddles the wrap of its line.
__attribute__ ((target ("avx2"))) bool modulatedPositions8 (const float* start, const float* step, const int* w,
                                                              const int* m, int n, std::int32_t (*pos)[8], __m128 (*eta)[2])
{
    const __m256 vStart = _mm256_loadu_ps (start), vStep = _mm256_loadu_ps (step);
    const __m256i vWrite = _mm256_loadu_si256 ((const __m256i*) w), vMask = _mm256_loadu_si256 ((const __m256i*) m);
    const __m256i byteMask = _mm256_set1_epi32 (255);
    const __m256 one = _mm256_set1_ps (1.0f), cap = _mm256_set1_ps (0.99f);
    __m256i wraps = _mm256_setzero_si256();
    __m256 count = one;
    for (int i = 0; i < n; ++i)
    {
        const __m256 d = _mm256_add_ps (vStart, _mm256_mul_ps (count, vStep));
        count = _mm256_add_ps (count, one);
        const __m256i k = _mm256_cvttps_epi32 (d);
        const __m256 f = _mm256_sub_ps (d, _mm256_cvtepi32_ps (k));
        const __m256i idx = _mm256_and_si256 (_mm256_cvttps_epi32 (_mm256_mul_ps (f, _mm256_set1_ps (256.0f))), byteMask);
        const __m256 fi = _mm256_mul_ps (_mm256_cvtepi32_ps (idx), _mm256_set1_ps (1.0f / 256.0f));
        _mm256_storeu_ps ((float*) eta[i], _mm256_min_ps (_mm256_div_ps (_mm256_sub_ps (one, fi), _mm256_add_ps (one, fi)), cap));
        const __m256i p0 = _mm256_and_si256 (_mm256_add_epi32 (k, _mm256_sub_epi32 (vWrite, _mm256_set1_epi32 (i))), vMask);
        wraps = _mm256_or_si256 (wraps, _mm256_cmpeq_epi32 (p0, vMask));
        _mm256_storeu_si256 ((__m256i*) pos[i], p0);
    }
    return _mm256_movemask_epi8 (wraps) != 0;
}

// The same first pass with AVX-512 on two samples at once: lanes 0..7 sample i, lanes 8..15
// sample i + 1, every lane computing what the eight-lane pass does; rows i and i + 1 of `pos`
// and `eta` lie next to each other, so each is one store. `n` is even.
__attribute__ ((target ("avx512f"))) bool modulatedPositions16 (const float* start, const float* step, const int* w,
                                                                  const int* m, int n, std::int32_t (*pos)[8], __m128 (*eta)[2])
{
    const __m512 vStart = _mm512_castpd_ps (_mm512_broadcast_f64x4 (_mm256_castps_pd (_mm256_loadu_ps (start))));
    const __m512 vStep = _mm512_castpd_ps (_mm512_broadcast_f64x4 (_mm256_castps_pd (_mm256_loadu_ps (step))));
    const __m512i vWrite = _mm512_broadcast_i64x4 (_mm256_loadu_si256 ((const __m256i*) w));
    const __m512i vMask = _mm512_broadcast_i64x4 (_mm256_loadu_si256 ((const __m256i*) m));
    const __m512i byteMask = _mm512_set1_epi32 (255);
    const __m512 one = _mm512_set1_ps (1.0f), two = _mm512_set1_ps (2.0f), cap = _mm512_set1_ps (0.99f);
    const __m512i pair = _mm512_setr_epi32 (0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    __mmask16 wraps = 0;
    __m512 count = _mm512_add_ps (one, _mm512_cvtepi32_ps (pair)); // i + 1 and i + 2, exact as floats
    for (int i = 0; i < n; i += 2)
    {
        const __m512 d = _mm512_add_ps (vStart, _mm512_mul_ps (count, vStep));
        count = _mm512_add_ps (count, two);
        const __m512i k = _mm512_cvttps_epi32 (d);
        const __m512 f = _mm512_sub_ps (d, _mm512_cvtepi32_ps (k));
        const __m512i idx = _mm512_and_si512 (_mm512_cvttps_epi32 (_mm512_mul_ps (f, _mm512_set1_ps (256.0f))), byteMask);
        const __m512 fi = _mm512_mul_ps (_mm512_cvtepi32_ps (idx), _mm512_set1_ps (1.0f / 256.0f));
        _mm512_storeu_ps ((float*) eta[i], _mm512_min_ps (_mm512_div_ps (_mm512_sub_ps (one, fi), _mm512_add_ps (one, fi)), cap));
        const __m512i offset = _mm512_add_epi32 (_mm512_set1_epi32 (i), pair);
        const __m512i p0 = _mm512_and_si512 (_mm512_add_epi32 (k, _mm512_sub_epi32 (vWrite, offset)), vMask);
        wraps |= _mm512_cmpeq_epi32_mask (p0, vMask);
        _mm512_storeu_si512 ((void*) pos[i], p0);
    }
    _mm256_zeroupper();
    return wraps != 0;
}
} // namespace
#endif

void DelayLine::writeBlock (const float* in, int n)
{
    float* b = origin;
#if defined(__SSE2__)
    const int top = writeIndex & mask;
    if (top >= n - 1 && (n & 3) == 0) // no wrap inside the block
    {
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
        {
            writeReversed16 (b, top, in, n);
            return;
        }
        if (cpuFeatures().avx2 && (n & 7) == 0)
        {
            writeReversed8 (b, top, in, n);
            return;
        }
#endif
        for (int i = 0; i < n; i += 4)
            storeReversed (b + top - i - 3, _mm_loadu_ps (in + i));
        return;
    }
#endif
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

void DelayLine::addBlock (const float* in, int n, int delaySamples)
{
    float* b = origin;
    const int top = (writeIndex + delaySamples) & mask;
#if defined(__SSE2__)
    if (top >= n - 1 && (n & 3) == 0)
    {
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
        {
            addReversed16 (b, top, in, n);
            return;
        }
#endif
        for (int i = 0; i < n; i += 4)
            storeReversed (b + top - i - 3, _mm_add_ps (loadReversed (b + top - i - 3), _mm_loadu_ps (in + i)));
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        b[(top - i) & mask] += in[i];
}

void DelayLine::readBlock (float* out, int n, int delaySamples, float gain) const
{
    const float* b = origin;
#if defined(__SSE2__)
    const int top = (writeIndex + delaySamples) & mask;
    if (top >= n - 1 && (n & 3) == 0)
    {
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
        {
            readReversed16 (b, top, out, n, gain);
            return;
        }
#endif
        const __m128 g = _mm_set1_ps (gain);
        for (int i = 0; i < n; i += 4)
            _mm_storeu_ps (out + i, _mm_mul_ps (g, loadReversed (b + top - i - 3)));
        return;
    }
#endif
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

void DelayLine::exchangeBlock (float* io, int n, int delaySamples, const float* add)
{
#if defined(__SSE2__)
    const int writeTop = writeIndex & mask;
    const int readTop = (writeIndex + delaySamples) & mask;
    // A delay of at least a block, and at least a block short of the line: the block read is
    // all older than the block written, as in the three-pass form.
    if (delaySamples >= n && delaySamples <= mask + 1 - n && writeTop >= n - 1 && readTop >= n - 1 && (n & 3) == 0)
    {
        float* b = origin;
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
        {
            exchange16 (b, readTop, writeTop, io, add, n);
            return;
        }
        if (cpuFeatures().avx2 && (n & 7) == 0)
        {
            exchange8 (b, readTop, writeTop, io, add, n);
            return;
        }
#endif
        for (int i = 0; i < n; i += 4)
        {
            const __m128 x = _mm_loadu_ps (io + i);
            const __m128 delayed = loadReversed (b + readTop - i - 3); // gain 1: x * 1 is x
            storeReversed (b + writeTop - i - 3, x);
            _mm_storeu_ps (io + i, add != nullptr ? _mm_add_ps (delayed, _mm_loadu_ps (add + i)) : delayed);
        }
        return;
    }
#endif
    writeBlock (io, n);
    readBlock (io, n, delaySamples, 1.0f);
    if (add != nullptr)
        for (int i = 0; i < n; ++i)
            io[i] += add[i];
}

void DelayLine::allpassBlock (const float* in, float* out, int n, int delaySamples, float gain)
{
    const int lead = delaySamples - n;
#if defined(__SSE2__)
    // Loop at least a block long and neither range wrapping: one pass, four samples a step.
    const int readTop = (writeIndex + lead) & mask;
    const int writeTop = writeIndex & mask;
    if (lead >= n && readTop >= n - 1 && writeTop >= n - 1 && (n & 3) == 0)
    {
        float* b = origin;
        const __m128 g = _mm_set1_ps (gain);
        for (int i = 0; i < n; i += 4)
        {
            const __m128 x = _mm_loadu_ps (in + i);
            const __m128 y = _mm_sub_ps (loadReversed (b + readTop - i - 3), _mm_mul_ps (g, x));
            _mm_storeu_ps (out + i, y);
            storeReversed (b + writeTop - i - 3, _mm_add_ps (x, _mm_mul_ps (g, y)));
        }
        return;
    }
#endif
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

    float* b = origin;
    for (int i = 0; i < n; ++i)
    {
        const float v = b[(writeIndex + lead - i) & mask];
        const float y = v - gain * in[i];
        out[i] = y;
        b[(writeIndex - i) & mask] = in[i] + gain * y;
    }
}

void DelayLine::allpassBlockPair (DelayLine& a, DelayLine& b, const float* inA, const float* inB, float* outA,
                                  float* outB, int n, int delayA, int delayB, float gain)
{
#if defined(__SSE2__)
    const int leadA = delayA - n, leadB = delayB - n;
    const int readA = (a.writeIndex + leadA) & a.mask, writeA = a.writeIndex & a.mask;
    const int readB = (b.writeIndex + leadB) & b.mask, writeB = b.writeIndex & b.mask;
    if (leadA >= n && leadB >= n && readA >= n - 1 && writeA >= n - 1 && readB >= n - 1 && writeB >= n - 1
        && (n & 3) == 0)
    {
        float* ba = a.origin;
        float* bb = b.origin;
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
        {
            allpassPair16 (ba, bb, readA, writeA, readB, writeB, inA, inB, outA, outB, n, gain);
            return;
        }
        if (cpuFeatures().avx2 && (n & 7) == 0)
        {
            allpassPair8 (ba, bb, readA, writeA, readB, writeB, inA, inB, outA, outB, n, gain);
            return;
        }
#endif
        const __m128 g = _mm_set1_ps (gain);
        for (int i = 0; i < n; i += 4)
        {
            const __m128 xa = _mm_loadu_ps (inA + i), xb = _mm_loadu_ps (inB + i);
            const __m128 ya = _mm_sub_ps (loadReversed (ba + readA - i - 3), _mm_mul_ps (g, xa));
            const __m128 yb = _mm_sub_ps (loadReversed (bb + readB - i - 3), _mm_mul_ps (g, xb));
            _mm_storeu_ps (outA + i, ya);
            _mm_storeu_ps (outB + i, yb);
            storeReversed (ba + writeA - i - 3, _mm_add_ps (xa, _mm_mul_ps (g, ya)));
            storeReversed (bb + writeB - i - 3, _mm_add_ps (xb, _mm_mul_ps (g, yb)));
        }
        return;
    }
#endif
    a.allpassBlock (inA, outA, n, delayA, gain);
    b.allpassBlock (inB, outB, n, delayB, gain);
}

float DelayLine::clampDelay (float targetDelay) const
{
    // A negative or non-finite delay would index outside the coefficient table.
    const float maxDelay = (float) (mask - 1);
    const float target = targetDelay > 0.0f ? targetDelay : 0.0f;
    return target < maxDelay ? target : maxDelay;
}

#if defined(__SSE2__)
namespace
{
// A delay that holds still over the block (no modulation): every sample has the same fraction,
// and sample i's neighbours are x[top - i] and x[top - i + 1], so each line's samples come in
// four at a time and one transpose turns them into the recursion's vectors, instead of two
// neighbours fetched per line and sample. The same arithmetic as the gliding form. Returns
// false, having changed nothing, where the gliding form would.
template <int G>
inline __attribute__ ((always_inline)) bool steadyReads (const float* const b[], const int w[], const int m[], const float start[],
                                                         __m128 (*ys)[G], __m128 vy[G], int n)
{
    const float* top[4 * G];
    alignas (16) float eta[4 * G], edge[4 * G];
    for (int l = 0; l < 4 * G; ++l)
    {
        const int k = (int) start[l];
        const float f = start[l] - (float) k;
        const int t = (k + w[l]) & m[l];
        if (t < n - 1 || t == m[l])
            return false;
        eta[l] = kAllpassTable[(std::size_t) ((int) (f * 256.0f) & 255)];
        top[l] = b[l] + t;
        edge[l] = top[l][1];
    }
    __m128 e[G], x1[G];
    for (int g = 0; g < G; ++g)
    {
        e[g] = _mm_load_ps (eta + 4 * g);
        x1[g] = _mm_load_ps (edge + 4 * g);
    }
    for (int i = 0; i < n; i += 4)
    {
        for (int g = 0; g < G; ++g)
        {
            // Row l holds line l's samples i + 3 .. i; after the transpose r3 is sample i.
            const float* const* tg = top + 4 * g;
            __m128 r0 = _mm_loadu_ps (tg[0] - i - 3), r1 = _mm_loadu_ps (tg[1] - i - 3);
            __m128 r2 = _mm_loadu_ps (tg[2] - i - 3), r3 = _mm_loadu_ps (tg[3] - i - 3);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            // Sample i + j's neighbours are x[j + 1] and x[j].
            const __m128 x[5] = { x1[g], r3, r2, r1, r0 };
            __m128 v = vy[g];
            for (int j = 0; j < 4; ++j)
            {
                v = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (x[j + 1], v), e[g]), x[j]);
                ys[i + j][g] = v;
            }
            vy[g] = v;
            x1[g] = r0;
        }
    }
    return true;
}

// The delay gliding over the block: first every position and coefficient of the block as
// vectors, then the recursions with each line's two neighbouring samples fetched in one 64-bit
// load.
template <int G>
inline __attribute__ ((always_inline)) bool glidingReads (const float* const b[], const int w[], const int m[], const float start[],
                                                          const float step[], __m128 (*ys)[G], __m128 vy[G], int n)
{
    alignas (16) std::int32_t pos[kMaxBlock][4 * G];
    alignas (16) __m128 eta[kMaxBlock][G];
    const __m128i byteMask = _mm_set1_epi32 (255);
    const __m128 one = _mm_set1_ps (1.0f), cap = _mm_set1_ps (0.99f);
    __m128i wraps = _mm_setzero_si128();
    bool positionsDone = false;
#if defined(CORVANE_AVX2_BLOCKS)
    if constexpr (G == 2)
    {
        if (avx512Paths() && (n & 1) == 0)
        {
            if (modulatedPositions16 (start, step, w, m, n, pos, eta))
                return false;
            positionsDone = true;
        }
        else if (cpuFeatures().avx2)
        {
            if (modulatedPositions8 (start, step, w, m, n, pos, eta))
                return false;
            positionsDone = true;
        }
    }
#endif
    for (int g = 0; g < G && ! positionsDone; ++g)
    {
        const __m128 vStart = _mm_loadu_ps (start + 4 * g), vStep = _mm_loadu_ps (step + 4 * g);
        const __m128i vWrite = _mm_loadu_si128 ((const __m128i*) (w + 4 * g));
        const __m128i vMask = _mm_loadu_si128 ((const __m128i*) (m + 4 * g));
        __m128 count = one; // i + 1, exact as a float
        for (int i = 0; i < n; ++i)
        {
            const __m128 d = _mm_add_ps (vStart, _mm_mul_ps (count, vStep));
            count = _mm_add_ps (count, one);
            const __m128i k = _mm_cvttps_epi32 (d);
            const __m128 f = _mm_sub_ps (d, _mm_cvtepi32_ps (k));
            // The table entry computed in place: the same correctly rounded float operations
            // that built the table, so the same value, without four scalar lookups.
            const __m128i idx = _mm_and_si128 (_mm_cvttps_epi32 (_mm_mul_ps (f, _mm_set1_ps (256.0f))), byteMask);
            const __m128 fi = _mm_mul_ps (_mm_cvtepi32_ps (idx), _mm_set1_ps (1.0f / 256.0f));
            eta[i][g] = _mm_min_ps (_mm_div_ps (_mm_sub_ps (one, fi), _mm_add_ps (one, fi)), cap);
            const __m128i p0 = _mm_and_si128 (_mm_add_epi32 (k, _mm_sub_epi32 (vWrite, _mm_set1_epi32 (i))), vMask);
            wraps = _mm_or_si128 (wraps, _mm_cmpeq_epi32 (p0, vMask)); // the neighbour would be at 0
            _mm_store_si128 ((__m128i*) (pos[i] + 4 * g), p0);
        }
    }
    if (_mm_movemask_epi8 (wraps) != 0)
        return false;

    for (int i = 0; i < n; ++i)
    {
        for (int g = 0; g < G; ++g)
        {
            // [x0, x1] of each line, then regrouped into an x0 vector and an x1 vector.
            const float* const* bg = b + 4 * g;
            const std::int32_t* p = pos[i] + 4 * g;
            const __m128 q0 = _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (bg[0] + p[0])));
            const __m128 q1 = _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (bg[1] + p[1])));
            const __m128 q2 = _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (bg[2] + p[2])));
            const __m128 q3 = _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (bg[3] + p[3])));
            const __m128 lo = _mm_unpacklo_ps (q0, q1), hi = _mm_unpacklo_ps (q2, q3);
            const __m128 x0 = _mm_movelh_ps (lo, hi), x1 = _mm_movehl_ps (hi, lo);
            vy[g] = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (x0, vy[g]), eta[i][g]), x1);
            ys[i][g] = vy[g];
        }
    }
    return true;
}

// The interpolated reads of readModulatedBlock4 for G groups of four lines, the recursions of
// the groups side by side. Returns false, having changed nothing, when some pair of neighbours
// straddles the wrap of its line; the caller then takes the plain path.
template <int G>
inline __attribute__ ((always_inline)) bool modulatedReadsVectorised (const float* const b[], const int w[], const int m[], const float start[],
                               const float step[], float y[], float* const out[], int n, float gain)
{
    alignas (16) __m128 ys[kMaxBlock][G];
    __m128 vy[G];
    for (int g = 0; g < G; ++g)
        vy[g] = _mm_loadu_ps (y + 4 * g);

    bool steady = true;
    for (int l = 0; l < 4 * G; ++l)
        steady = steady && step[l] == 0.0f;
    if (steady)
    {
        if (! steadyReads<G> (b, w, m, start, ys, vy, n))
            return false;
    }
    else if (! glidingReads<G> (b, w, m, start, step, ys, vy, n))
        return false;

    for (int g = 0; g < G; ++g)
        _mm_storeu_ps (y + 4 * g, vy[g]);

    const __m128 gv = _mm_set1_ps (gain);
    for (int g = 0; g < G; ++g)
        for (int i = 0; i < n; i += 4)
        {
            __m128 r0 = ys[i][g], r1 = ys[i + 1][g], r2 = ys[i + 2][g], r3 = ys[i + 3][g];
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (out[4 * g] + i, _mm_mul_ps (gv, r0));
            _mm_storeu_ps (out[4 * g + 1] + i, _mm_mul_ps (gv, r1));
            _mm_storeu_ps (out[4 * g + 2] + i, _mm_mul_ps (gv, r2));
            _mm_storeu_ps (out[4 * g + 3] + i, _mm_mul_ps (gv, r3));
        }
    return true;
}

#if defined(CORVANE_AVX2_BLOCKS)
// The eight-line form in the three-operand encoding, with its first pass in eight lanes.
__attribute__ ((target ("avx2"))) bool modulatedReadsVex8 (const float* const b[], const int w[], const int m[],
                                                             const float start[], const float step[], float y[],
                                                             float* const out[], int n, float gain)
{
    return modulatedReadsVectorised<2> (b, w, m, start, step, y, out, n, gain);
}
#endif
} // namespace
#endif

template <int N>
struct DelayLine::GroupedRamp
{
    float start[N], step[N], target[N], y[N];
    const float* b[N];
    int w[N], m[N];

    GroupedRamp (DelayLine* const lines[N], const float targetDelay[N], float invN)
    {
        for (int l = 0; l < N; ++l)
        {
            const DelayLine& line = *lines[l];
            target[l] = line.clampDelay (targetDelay[l]);
            start[l] = line.rampDelay_[0];
            step[l] = (target[l] - start[l]) * invN;
            y[l] = line.tapState[0];
            b[l] = line.origin;
            w[l] = line.writeIndex;
            m[l] = line.mask;
        }
    }

    // The next block's reads sit about a block below this one's end, at the target delay: ask
    // for their n + 2 samples now. Only the modulated reads do this; measured, they gain from
    // it, while the plain block moves ran faster without.
    void fetchNext (int n) const
    {
        for (int l = 0; l < N; ++l)
        {
            const int first = ((w[l] + (int) target[l] + 1) & m[l]) - n;
            for (int j = 0; j < n + 2; j += 16)
                __builtin_prefetch (b[l] + ((first - j) & m[l]), 0, 3);
            __builtin_prefetch (b[l] + ((first - n - 1) & m[l]), 0, 3);
        }
    }

    void store (DelayLine* const lines[N]) const
    {
        for (int l = 0; l < N; ++l)
        {
            lines[l]->tapState[0] = y[l];
            lines[l]->rampDelay_[0] = target[l];
        }
    }
};

void DelayLine::readModulatedBlock4 (DelayLine* const lines[4], float* const out[4], int n,
                                     const float targetDelay[4], float gain, float invN)
{
    GroupedRamp<4> r (lines, targetDelay, invN);
    r.fetchNext (n);
#if defined(__SSE2__)
    if (n <= kMaxBlock && (n & 3) == 0 && modulatedReadsVectorised<1> (r.b, r.w, r.m, r.start, r.step, r.y, out, n, gain))
    {
        r.store (lines);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
    {
        for (int l = 0; l < 4; ++l)
        {
            const float d = r.start[l] + (float) (i + 1) * r.step[l];
            const int k = (int) d;
            const float f = d - (float) k;
            const float eta = kAllpassTable[(std::size_t) ((int) (f * 256.0f) & 255)];
            const int p = r.w[l] - i;
            r.y[l] = (r.b[l][(k + p) & r.m[l]] - r.y[l]) * eta + r.b[l][(k + p + 1) & r.m[l]];
            out[l][i] = gain * r.y[l];
        }
    }
    r.store (lines);
}

void DelayLine::readModulatedBlock8 (DelayLine* const lines[8], float* const out[8], int n,
                                     const float targetDelay[8], float gain, float invN)
{
#if defined(__SSE2__)
    if (n <= kMaxBlock && (n & 3) == 0)
    {
        GroupedRamp<8> r (lines, targetDelay, invN);
        r.fetchNext (n);
#if defined(CORVANE_AVX2_BLOCKS)
        const bool done = cpuFeatures().avx2 ? modulatedReadsVex8 (r.b, r.w, r.m, r.start, r.step, r.y, out, n, gain)
                                             : modulatedReadsVectorised<2> (r.b, r.w, r.m, r.start, r.step, r.y, out, n, gain);
#else
        const bool done = modulatedReadsVectorised<2> (r.b, r.w, r.m, r.start, r.step, r.y, out, n, gain);
#endif
        if (done)
        {
            r.store (lines);
            return;
        }
    }
#endif
    readModulatedBlock4 (lines, out, n, targetDelay, gain, invN);
    readModulatedBlock4 (lines + 4, out + 4, n, targetDelay + 4, gain, invN);
}

void DelayLine::readModulatedBlock (float* out, int n, float targetDelay, float gain, float invN)
{
    const float target = clampDelay (targetDelay);

    const float* b = origin;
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
