#pragma once

// Left and right in lanes 0 and 1 of one SSE vector, lanes 2 and 3 zero: the recursions of a
// stereo pass then cost one vector operation where the plain code has two, with the same IEEE
// operations in each lane.

#if defined(__SSE2__)

#include <xmmintrin.h>

#include "Filters.h"

namespace corvane
{

// GCC's plain vector of four floats: __m128 without its may_alias attribute, which a template
// argument would drop with a warning. The two convert freely.
typedef float Float4 __attribute__ ((vector_size (16)));

// [l[i], r[i], 0, 0]
inline __m128 loadPair (const float* l, const float* r, int i)
{
    return _mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i));
}

inline void storePair (float* l, float* r, int i, __m128 x)
{
    _mm_store_ss (l + i, x);
    _mm_store_ss (r + i, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));
}

// [a, b, 0, 0]
inline __m128 pairOf (float a, float b) { return _mm_setr_ps (a, b, 0.0f, 0.0f); }

// Lanes 0 and 1 into a and b.
inline void unpackPair (__m128 x, float& a, float& b)
{
    alignas (16) float v[4];
    _mm_store_ps (v, x);
    a = v[0];
    b = v[1];
}

// The tone shelves on a pair: ToneShelfStep with GCC's vector operators, which are the
// plain SSE instructions.
struct ToneLanes
{
    ToneShelves& tone;
    ToneShelfStep<Float4> shelves;
    Float4 low, high;

    explicit ToneLanes (ToneShelves& t)
        : tone (t),
          shelves { _mm_set1_ps (t.gLow), _mm_set1_ps (1.0f - t.gLow), _mm_set1_ps (t.gHigh), _mm_set1_ps (1.0f - t.gHigh),
                    _mm_set1_ps (t.below), _mm_set1_ps (t.above), _mm_set1_ps (t.highAbove) },
          low (pairOf (t.lowL, t.lowR)),
          high (pairOf (t.highL, t.highR))
    {
    }

    __m128 step (__m128 x) { return shelves (x, low, high); }
    __m128 lowShelf (__m128 x) { return shelves.lowShelf (x, low); }
    __m128 highShelf (__m128 x) { return shelves.highShelf (x, high); }

    void save()
    {
        unpackPair (low, tone.lowL, tone.lowR);
        unpackPair (high, tone.highL, tone.highR);
    }
};

} // namespace corvane

#endif
