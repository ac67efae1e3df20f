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

// Whole blocks of 32 and 64 samples: written from the end down, no block crosses the start.
constexpr int kLengthStep = DelayLine::kMirrorLength;
int roundedLength (int length)
{
    return (std::clamp (length, DelayLine::kMinLength, kMaxCapacity) + kLengthStep - 1) / kLengthStep * kLengthStep;
}
} // namespace

float DelayLine::allpassCoef (int i)
{
    return kAllpassTable[(std::size_t) std::clamp (i, 0, 255)];
}

void DelayLine::setCapacity (int requestedLength)
{
    const int cap = roundedLength (requestedLength);
    if (cap == capacity_)
        return;

    buffer.allocate ((std::size_t) cap + kOriginOffset);
    origin = buffer.data() + kOriginOffset;
    capacity_ = cap;
    length = cap;
    writeIndex = cap - 1;
    mirrored = 0;
    std::fill (tapState, tapState + kTaps, 0.0f);
    std::fill (rampDelay_, rampDelay_ + kTaps, kFreshRampDelay);
}

void DelayLine::setActiveLength (int wanted, bool cleared)
{
    if (sizing)
    {
        longestAsked = std::max (longestAsked, wanted);
        return;
    }
    const int active = std::min (roundedLength (wanted), capacity_);
    // Memory outside the active part is kept zero, so clear() need not touch it and a later,
    // longer active part starts silent.
    if (active < length && ! cleared)
        std::fill (origin + active, origin + length, 0.0f);
    length = active;
    writeIndex = active > 0 ? writeIndex % active : 0;
    // A new type may write blocks of another length: the first write copies as much as it needs.
    mirrored = 0;
}

void DelayLine::beginSizing()
{
    sizing = true;
    longestAsked = 1;
    sizingLength = length;
    length = kMaxCapacity;
}

int DelayLine::endSizing()
{
    sizing = false;
    length = sizingLength;
    return longestAsked;
}

void DelayLine::clear()
{
    clearMemory (0, length);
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
    const int to = from + std::min (count, length - std::min (from, length));
    if (origin != nullptr && to > from)
    {
        std::fill (origin + from, origin + to, 0.0f);
        const int mirrored = std::max (from, length - kMirrorLength);
        if (to > mirrored)
            std::fill (origin + mirrored - length, origin + to - length, 0.0f);
    }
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
// coefficients exactly as the four-line pass computes them.
__attribute__ ((target ("avx2"))) void modulatedPositions8 (const float* start, const float* step, const int* w,
                                                              const int* len, int n, std::int32_t (*pos)[8], __m128 (*eta)[2])
{
    const __m256 vStart = _mm256_loadu_ps (start), vStep = _mm256_loadu_ps (step);
    const __m256i vWrite = _mm256_loadu_si256 ((const __m256i*) w), vLength = _mm256_loadu_si256 ((const __m256i*) len);
    const __m256i vLimit = _mm256_sub_epi32 (vLength, _mm256_set1_epi32 (2));
    const __m256i byteMask = _mm256_set1_epi32 (255);
    const __m256 one = _mm256_set1_ps (1.0f), cap = _mm256_set1_ps (0.99f);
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
        __m256i p0 = _mm256_add_epi32 (k, _mm256_sub_epi32 (vWrite, _mm256_set1_epi32 (i)));
        p0 = _mm256_sub_epi32 (p0, _mm256_and_si256 (_mm256_cmpgt_epi32 (p0, vLimit), vLength));
        _mm256_storeu_si256 ((__m256i*) pos[i], p0);
    }
}

// The same first pass with AVX-512 on two samples at once: lanes 0..7 sample i, lanes 8..15
// sample i + 1, every lane computing what the eight-lane pass does; rows i and i + 1 of `pos`
// and `eta` lie next to each other, so each is one store. `n` is even.
__attribute__ ((target ("avx512f"))) void modulatedPositions16 (const float* start, const float* step, const int* w,
                                                                  const int* len, int n, std::int32_t (*pos)[8], __m128 (*eta)[2])
{
    const __m512 vStart = _mm512_castpd_ps (_mm512_broadcast_f64x4 (_mm256_castps_pd (_mm256_loadu_ps (start))));
    const __m512 vStep = _mm512_castpd_ps (_mm512_broadcast_f64x4 (_mm256_castps_pd (_mm256_loadu_ps (step))));
    const __m512i vWrite = _mm512_broadcast_i64x4 (_mm256_loadu_si256 ((const __m256i*) w));
    const __m512i vLength = _mm512_broadcast_i64x4 (_mm256_loadu_si256 ((const __m256i*) len));
    const __m512i vLimit = _mm512_sub_epi32 (vLength, _mm512_set1_epi32 (2));
    const __m512i byteMask = _mm512_set1_epi32 (255);
    const __m512 one = _mm512_set1_ps (1.0f), two = _mm512_set1_ps (2.0f), cap = _mm512_set1_ps (0.99f);
    const __m512i pair = _mm512_setr_epi32 (0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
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
        __m512i p0 = _mm512_add_epi32 (k, _mm512_sub_epi32 (vWrite, offset));
        p0 = _mm512_mask_sub_epi32 (p0, _mm512_cmpgt_epi32_mask (p0, vLimit), p0, vLength);
        _mm512_storeu_si512 ((void*) pos[i], p0);
    }
    _mm256_zeroupper();
}
} // namespace
#endif

namespace
{
// A few samples between places a line apart, so never overlapping: inline, where a library
// call would cost more than the move.
inline void copySamples (const float* from, float* to, int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (to + i, _mm_loadu_ps (from + i));
#endif
    for (; i < count; ++i)
        to[i] = from[i];
}
} // namespace

void DelayLine::mirrorRun (int lowest, int top)
{
    float* b = origin;
    if (lowest < 0) // the part below the start, into the end it stands for
        copySamples (b + lowest, b + lowest + length, std::min (top + 1, 0) - lowest);
    const int from = std::max (lowest, length - mirrored);
    if (top >= from) // the end, into its copy below the start
        copySamples (b + from, b + from - length, top + 1 - from);
}

void DelayLine::copyEnd()
{
    copySamples (origin + length - mirrored, origin - mirrored, mirrored);
}

void DelayLine::put (int position, float value)
{
    origin[position] = value;
    if (position >= length - mirrored)
        origin[position - length] = value;
}

bool DelayLine::widenMirrorFor (int n)
{
    if (! contiguous (n))
        return false;
    if (n > mirrored)
    {
        mirrored = n;
        copyEnd();
    }
    return true;
}

void DelayLine::writeBlock (const float* in, int n)
{
    float* b = origin;
    const int top = writeIndex;
#if defined(__SSE2__)
    if (writesInOneRun (n))
    {
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
            writeReversed16 (b, top, in, n);
        else if (cpuFeatures().avx2 && (n & 7) == 0)
            writeReversed8 (b, top, in, n);
        else
#endif
            for (int i = 0; i < n; i += 4)
                storeReversed (b + top - i - 3, _mm_loadu_ps (in + i));
        mirrorWritten (top, n);
        return;
    }
#endif
    for (int i = 0, p = top; i < n; ++i, p = previous (p))
        put (p, in[i]);
}

void DelayLine::addBlock (const float* in, int n, int delaySamples)
{
    float* b = origin;
    const int top = readTop (delaySamples);
#if defined(__SSE2__)
    if (writesInOneRun (n))
    {
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
            addReversed16 (b, top, in, n);
        else
#endif
            for (int i = 0; i < n; i += 4)
                storeReversed (b + top - i - 3, _mm_add_ps (loadReversed (b + top - i - 3), _mm_loadu_ps (in + i)));
        mirrorWritten (top, n);
        return;
    }
#endif
    for (int i = 0, p = top; i < n; ++i, p = previous (p))
        put (p, b[p] + in[i]);
}

void DelayLine::readBlock (float* out, int n, int delaySamples, float gain) const
{
    const float* b = origin;
    const int top = readTop (delaySamples);
#if defined(__SSE2__)
    if (readsInOneRun (n))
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
    for (int i = 0, p = top; i < n; ++i, p = previous (p))
        out[i] = gain * b[p];
}

void DelayLine::exchangeBlock (float* io, int n, int delaySamples, const float* add)
{
#if defined(__SSE2__)
    // A delay of at least a block, and at least a block short of the line: the block read is
    // all older than the block written, as in the three-pass form.
    if (withinBlockOfEnds (delaySamples, n) && writesInOneRun (n))
    {
        float* b = origin;
        const int writeTop = writeIndex, readTop = downInto (writeIndex + delaySamples, length);
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
            exchange16 (b, readTop, writeTop, io, add, n);
        else if (cpuFeatures().avx2 && (n & 7) == 0)
            exchange8 (b, readTop, writeTop, io, add, n);
        else
#endif
            for (int i = 0; i < n; i += 4)
            {
                const __m128 x = _mm_loadu_ps (io + i);
                const __m128 delayed = loadReversed (b + readTop - i - 3); // gain 1: x * 1 is x
                storeReversed (b + writeTop - i - 3, x);
                _mm_storeu_ps (io + i, add != nullptr ? _mm_add_ps (delayed, _mm_loadu_ps (add + i)) : delayed);
            }
        mirrorWritten (writeTop, n);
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
    const int lead = clampedDelay (delaySamples) - n;
#if defined(__SSE2__)
    // Loop at least a block long: one pass, four samples a step.
    if (lead >= n && writesInOneRun (n))
    {
        float* b = origin;
        const int readTop = downInto (writeIndex + lead, length), writeTop = writeIndex;
        const __m128 g = _mm_set1_ps (gain);
        for (int i = 0; i < n; i += 4)
        {
            const __m128 x = _mm_loadu_ps (in + i);
            const __m128 y = _mm_sub_ps (loadReversed (b + readTop - i - 3), _mm_mul_ps (g, x));
            _mm_storeu_ps (out + i, y);
            storeReversed (b + writeTop - i - 3, _mm_add_ps (x, _mm_mul_ps (g, y)));
        }
        mirrorWritten (writeTop, n);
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

    // A loop shorter than the block reads what this block writes: sample by sample, in the
    // line itself, its copy brought up to date once the block is done.
    float* b = origin;
    for (int i = 0, read = wrapped (writeIndex + lead), write = writeIndex; i < n;
         ++i, read = previous (read), write = previous (write))
    {
        const float y = b[read] - gain * in[i];
        out[i] = y;
        b[write] = in[i] + gain * y;
    }
    if (writeIndex - n + 1 < 0 || writeIndex >= length - mirrored)
        copyEnd();
}

void DelayLine::allpassBlockPair (DelayLine& a, DelayLine& b, const float* inA, const float* inB, float* outA,
                                  float* outB, int n, int delayA, int delayB, float gain)
{
#if defined(__SSE2__)
    // Loops of at least a block, and at least a block short of the line; the rest as two.
    const int leadA = delayA - n, leadB = delayB - n;
    if (a.withinBlockOfEnds (leadA, n) && b.withinBlockOfEnds (leadB, n) && a.writesInOneRun (n) && b.writesInOneRun (n))
    {
        const int readA = downInto (a.writeIndex + leadA, a.length), writeA = a.writeIndex;
        const int readB = downInto (b.writeIndex + leadB, b.length), writeB = b.writeIndex;
        float* ba = a.origin;
        float* bb = b.origin;
#if defined(CORVANE_AVX2_BLOCKS)
        if (avx512Paths() && (n & 15) == 0)
            allpassPair16 (ba, bb, readA, writeA, readB, writeB, inA, inB, outA, outB, n, gain);
        else if (cpuFeatures().avx2 && (n & 7) == 0)
            allpassPair8 (ba, bb, readA, writeA, readB, writeB, inA, inB, outA, outB, n, gain);
        else
#endif
        {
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
        }
        a.mirrorWritten (writeA, n);
        b.mirrorWritten (writeB, n);
        return;
    }
#endif
    a.allpassBlock (inA, outA, n, delayA, gain);
    b.allpassBlock (inB, outB, n, delayB, gain);
}

#if defined(__SSE2__)
namespace
{
// Sample i of a read `k` samples back on a line written from `w` lies at k + w - i, less than a
// length outside the line; positions at or past the last sample go one length down, into the
// copy below the start, so both neighbours (at p and p + 1) lie in one run.
inline int modulatedTop (int kw, int len) { return kw - (len & -(int) (kw >= len - 1)); }

// A delay that holds still over the block (no modulation): every sample has the same fraction,
// and sample i's neighbours are x[top - i] and x[top - i + 1], so each line's samples come in
// four at a time and one transpose turns them into the recursion's vectors, instead of two
// neighbours fetched per line and sample. The same arithmetic as the gliding form.
template <int G>
inline __attribute__ ((always_inline)) void steadyReads (const float* const b[], const int w[], const int len[], const float start[],
                                                         __m128 (*ys)[G], __m128 vy[G], int n)
{
    const float* top[4 * G];
    alignas (16) float eta[4 * G], edge[4 * G];
    for (int l = 0; l < 4 * G; ++l)
    {
        const int k = (int) start[l];
        const float f = start[l] - (float) k;
        eta[l] = kAllpassTable[(std::size_t) ((int) (f * 256.0f) & 255)];
        top[l] = b[l] + modulatedTop (k + w[l], len[l]);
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
}

// The delay gliding over the block: first every position and coefficient of the block as
// vectors, then the recursions with each line's two neighbouring samples fetched in one 64-bit
// load.
template <int G>
inline __attribute__ ((always_inline)) void glidingReads (const float* const b[], const int w[], const int len[], const float start[],
                                                          const float step[], __m128 (*ys)[G], __m128 vy[G], int n)
{
    alignas (16) std::int32_t pos[kMaxBlock][4 * G];
    alignas (16) __m128 eta[kMaxBlock][G];
    const __m128i byteMask = _mm_set1_epi32 (255);
    const __m128 one = _mm_set1_ps (1.0f), cap = _mm_set1_ps (0.99f);
    bool positionsDone = false;
#if defined(CORVANE_AVX2_BLOCKS)
    if constexpr (G == 2)
    {
        if (avx512Paths() && (n & 1) == 0)
        {
            modulatedPositions16 (start, step, w, len, n, pos, eta);
            positionsDone = true;
        }
        else if (cpuFeatures().avx2)
        {
            modulatedPositions8 (start, step, w, len, n, pos, eta);
            positionsDone = true;
        }
    }
#endif
    for (int g = 0; g < G && ! positionsDone; ++g)
    {
        const __m128 vStart = _mm_loadu_ps (start + 4 * g), vStep = _mm_loadu_ps (step + 4 * g);
        const __m128i vWrite = _mm_loadu_si128 ((const __m128i*) (w + 4 * g));
        const __m128i vLength = _mm_loadu_si128 ((const __m128i*) (len + 4 * g));
        const __m128i vLimit = _mm_sub_epi32 (vLength, _mm_set1_epi32 (2));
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
            // modulatedTop, four lines at once.
            __m128i p0 = _mm_add_epi32 (k, _mm_sub_epi32 (vWrite, _mm_set1_epi32 (i)));
            p0 = _mm_sub_epi32 (p0, _mm_and_si128 (_mm_cmpgt_epi32 (p0, vLimit), vLength));
            _mm_store_si128 ((__m128i*) (pos[i] + 4 * g), p0);
        }
    }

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
}

// The interpolated reads of readModulatedBlock4 for G groups of four lines, the recursions of
// the groups side by side. Blocks of up to the mirrored length, in steps of four.
template <int G>
inline __attribute__ ((always_inline)) void modulatedReadsVectorised (const float* const b[], const int w[], const int len[], const float start[],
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
        steadyReads<G> (b, w, len, start, ys, vy, n);
    else
        glidingReads<G> (b, w, len, start, step, ys, vy, n);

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
}

#if defined(CORVANE_AVX2_BLOCKS)
// The eight-line form in the three-operand encoding, with its first pass in eight lanes.
__attribute__ ((target ("avx2"))) void modulatedReadsVex8 (const float* const b[], const int w[], const int len[],
                                                             const float start[], const float step[], float y[],
                                                             float* const out[], int n, float gain)
{
    modulatedReadsVectorised<2> (b, w, len, start, step, y, out, n, gain);
}
#endif
} // namespace
#endif

template <int N>
struct DelayLine::GroupedRamp
{
    float start[N], step[N], target[N], y[N];
    const float* b[N];
    int w[N], len[N];

    GroupedRamp (DelayLine* const lines[N], const float targetDelay[N], float invN)
    {
        for (int l = 0; l < N; ++l)
        {
            const DelayLine& line = *lines[l];
            target[l] = line.clampDelay (targetDelay[l]);
            // Clamped too: a line made shorter since its last read keeps its reads inside it.
            start[l] = line.clampDelay (line.rampDelay_[0]);
            step[l] = (target[l] - start[l]) * invN;
            y[l] = line.tapState[0];
            b[l] = line.origin;
            w[l] = line.writeIndex;
            len[l] = line.length;
        }
    }

    static bool readInOneRun (DelayLine* const lines[N], int n)
    {
        bool all = true;
        for (int l = 0; l < N; ++l)
            all = all && lines[l]->readsInOneRun (n);
        return all;
    }

    // The next block's reads sit about a block below this one's end, at the target delay: ask
    // for their n + 2 samples now. Only the modulated reads do this; measured, they gain from
    // it, while the plain block moves ran faster without.
    void fetchNext (int n) const
    {
        for (int l = 0; l < N; ++l)
        {
            // Near the start this reaches a little below the copy: a prefetch never faults, and
            // the address is reckoned as an integer, so no pointer points outside the line.
            const std::uintptr_t first = (std::uintptr_t) (b[l] + modulatedTop (w[l] + (int) target[l] + 1, len[l]));
            const auto at = [first] (int back) { return (const void*) (first - sizeof (float) * (std::uintptr_t) back); };
            for (int j = 0; j < n + 2; j += 16)
                __builtin_prefetch (at (n + j), 0, 3);
            __builtin_prefetch (at (2 * n + 1), 0, 3);
        }
    }

    // One line's interpolated read, sample by sample: blocks of any length.
    void readOne (int l, float* out, int n, float gain)
    {
        for (int i = 0, base = w[l]; i < n; ++i, base = base > 0 ? base - 1 : len[l] - 1)
        {
            const float d = start[l] + (float) (i + 1) * step[l];
            const int k = (int) d;
            const float f = d - (float) k;
            const float eta = kAllpassTable[(std::size_t) ((int) (f * 256.0f) & 255)];
            const int p = wrapInto (k + base, len[l]);
            y[l] = (b[l][p] - y[l]) * eta + b[l][p + 1 < len[l] ? p + 1 : 0];
            out[i] = gain * y[l];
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
    if (GroupedRamp<4>::readInOneRun (lines, n))
    {
        modulatedReadsVectorised<1> (r.b, r.w, r.len, r.start, r.step, r.y, out, n, gain);
        r.store (lines);
        return;
    }
#endif
    for (int l = 0; l < 4; ++l)
        r.readOne (l, out[l], n, gain);
    r.store (lines);
}

void DelayLine::readModulatedBlock8 (DelayLine* const lines[8], float* const out[8], int n,
                                     const float targetDelay[8], float gain, float invN)
{
#if defined(__SSE2__)
    if (GroupedRamp<8>::readInOneRun (lines, n))
    {
        GroupedRamp<8> r (lines, targetDelay, invN);
        r.fetchNext (n);
#if defined(CORVANE_AVX2_BLOCKS)
        if (cpuFeatures().avx2)
            modulatedReadsVex8 (r.b, r.w, r.len, r.start, r.step, r.y, out, n, gain);
        else
#endif
            modulatedReadsVectorised<2> (r.b, r.w, r.len, r.start, r.step, r.y, out, n, gain);
        r.store (lines);
        return;
    }
#endif
    readModulatedBlock4 (lines, out, n, targetDelay, gain, invN);
    readModulatedBlock4 (lines + 4, out + 4, n, targetDelay + 4, gain, invN);
}

void DelayLine::readModulatedBlock (float* out, int n, float targetDelay, float gain, float invN)
{
    DelayLine* const self[1] = { this };
    GroupedRamp<1> r (self, &targetDelay, invN);
    r.readOne (0, out, n, gain);
    r.store (self);
}

} // namespace corvane
