#include "Saturation.h"

#include <cmath>

#include "CpuFeatures.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include "Intrinsics.h"
#define CORVANE_AVX_SOFTCLIP 1
#endif

namespace corvane
{

#if defined(CORVANE_AVX_SOFTCLIP)
namespace
{
// Eight at a time on CPUs with AVX: the same correctly rounded operations as below.
__attribute__ ((target ("avx"))) int softClipAvx (const float* in, float* out, int n, float scale)
{
    const __m256 hi = _mm256_set1_ps (1.0e15f), lo = _mm256_set1_ps (-1.0e15f);
    const __m256 one = _mm256_set1_ps (1.0f), half = _mm256_set1_ps (0.5f), three = _mm256_set1_ps (3.0f);
    const __m256 vscale = _mm256_set1_ps (scale);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m256 x = _mm256_loadu_ps (in + i);
        x = _mm256_min_ps (x, hi); // NaN takes the second operand, as in the SSE form
        x = _mm256_max_ps (x, lo);
        const __m256 s = _mm256_add_ps (_mm256_mul_ps (x, x), one);
        __m256 b = _mm256_div_ps (one, _mm256_sqrt_ps (s));
        b = _mm256_mul_ps (_mm256_mul_ps (half, b), _mm256_sub_ps (three, _mm256_mul_ps (_mm256_mul_ps (s, b), b)));
        _mm256_storeu_ps (out + i, _mm256_mul_ps (_mm256_mul_ps (b, x), vscale));
    }
    _mm256_zeroupper();
    return i;
}

// Sixteen at a time with AVX-512, the same operations again.
__attribute__ ((target ("avx512f"))) int softClipAvx512 (const float* in, float* out, int n, float scale)
{
    const __m512 hi = _mm512_set1_ps (1.0e15f), lo = _mm512_set1_ps (-1.0e15f);
    const __m512 one = _mm512_set1_ps (1.0f), half = _mm512_set1_ps (0.5f), three = _mm512_set1_ps (3.0f);
    const __m512 vscale = _mm512_set1_ps (scale);
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        __m512 x = _mm512_loadu_ps (in + i);
        x = _mm512_min_ps (x, hi); // NaN takes the second operand, as in the SSE form
        x = _mm512_max_ps (x, lo);
        const __m512 s = _mm512_add_ps (_mm512_mul_ps (x, x), one);
        __m512 b = _mm512_div_ps (one, _mm512_sqrt_ps (s));
        b = _mm512_mul_ps (_mm512_mul_ps (half, b), _mm512_sub_ps (three, _mm512_mul_ps (_mm512_mul_ps (s, b), b)));
        _mm512_storeu_ps (out + i, _mm512_mul_ps (_mm512_mul_ps (b, x), vscale));
    }
    _mm256_zeroupper();
    return i;
}
} // namespace
#endif

void softClip (const float* in, float* out, int n, float scale)
{
    // Scaling by 1 changes no clipped value, so every call scales.
    int i = 0;
#if defined(CORVANE_AVX_SOFTCLIP)
    if (avx512Paths())
        i = softClipAvx512 (in, out, n, scale);
    if (cpuFeatures().avx)
        i += softClipAvx (in + i, out + i, n - i, scale);
#endif
#if defined(__SSE2__)
    // std::sqrt keeps its errno path and so never vectorises; the instructions below are the
    // same correctly rounded operations, four at a time.
    const __m128 hi = _mm_set1_ps (1.0e15f), lo = _mm_set1_ps (-1.0e15f);
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f), three = _mm_set1_ps (3.0f);
    const __m128 vscale = _mm_set1_ps (scale);
    for (; i + 4 <= n; i += 4)
    {
        __m128 x = _mm_loadu_ps (in + i);
        x = _mm_min_ps (x, hi); // NaN takes the second operand: +1e15, then -1e15 below
        x = _mm_max_ps (x, lo);
        const __m128 s = _mm_add_ps (_mm_mul_ps (x, x), one);
        __m128 b = _mm_div_ps (one, _mm_sqrt_ps (s));
        b = _mm_mul_ps (_mm_mul_ps (half, b), _mm_sub_ps (three, _mm_mul_ps (_mm_mul_ps (s, b), b)));
        _mm_storeu_ps (out + i, _mm_mul_ps (_mm_mul_ps (b, x), vscale));
    }
#endif
    for (; i < n; ++i)
    {
        float x = in[i];
        x = x < 1.0e15f ? x : 1.0e15f;
        x = x > -1.0e15f ? x : -1.0e15f;
        const float s = x * x + 1.0f;
        // A correctly rounded estimate stands in for the hardware one: the same output on
        // every x86-64 CPU.
        float b = 1.0f / std::sqrt (s);
        b = 0.5f * b * (3.0f - s * b * b);
        out[i] = b * x * scale;
    }
}

} // namespace corvane
