#pragma once

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace corvane
{

// x / sqrt(1 + x^2) with one Newton step on the reciprocal square root, times `scale`;
// |out| <= |scale|. Inputs are limited to +-1e15 first so x^2 + 1 stays finite (an infinite
// square would turn the Newton step into NaN); NaN becomes 1e15 and so 1.
void softClip (const float* in, float* out, int n, float scale = 1.0f);

#if defined(__SSE2__)
// softClip on four values: std::sqrt keeps its errno path and so never vectorises; these are
// the same correctly rounded operations.
inline __m128 softClipLanes (__m128 x)
{
    const __m128 one = _mm_set1_ps (1.0f);
    x = _mm_min_ps (x, _mm_set1_ps (1.0e15f)); // NaN takes the second operand: +1e15, then -1e15 below
    x = _mm_max_ps (x, _mm_set1_ps (-1.0e15f));
    const __m128 s = _mm_add_ps (_mm_mul_ps (x, x), one);
    __m128 b = _mm_div_ps (one, _mm_sqrt_ps (s));
    b = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.5f), b), _mm_sub_ps (_mm_set1_ps (3.0f), _mm_mul_ps (_mm_mul_ps (s, b), b)));
    return _mm_mul_ps (b, x);
}
#endif

} // namespace corvane
