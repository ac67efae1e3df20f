/*
 * Supplies the block-wise stages that the 16-line tank families share, with their state held in
 * the engine's tank. On setup the table's constants come first, then the line and diffusion
 * lengths, then the decay gains that go with them. For each block a family moves the modulation
 * on, runs the input through the diffusion chains, reads its own delay lines, and then calls the
 * damping, output tap, mix and output stages here. The mix leaves its result in the line buffers,
 * where the next block picks it up as feedback. Damping and mixing choose a vector path at run
 * time.
 */
#include "Tank16.h"

#include "CpuFeatures.h"
#include "DecayUpdate.h"
#include "PlateEngine.h"
#include "PortableMath.h"
#include "TankState.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include "Intrinsics.h"
// The AVX code relies on the per-function target attribute, so it is built only for GNU-style
// compilers on x86-64; other builds use the SSE2 or the plain loops.
#define CORVANE_AVX_PATHS 1
#endif

namespace corvane
{

namespace
{
constexpr int kLines = kTank16Lines;
// Three damping stages per line: a low shelf at corner 1 setting the low and mid decay, then
// two high shelves whose ratios bring the upper bands to their own decay times.
void dampScalar (TankState& t, int n, bool thirdStage, int lines)
{
    // Each stage is built on a one-pole low-pass, y = (1 - g) * y + g * x, whose corner is set by
    // g.
    const float g1 = t.dampCoef[0], g2 = t.dampCoef[1], g3 = t.dampCoef[2];
    const float k1 = 1.0f - g1, k2 = 1.0f - g2, k3 = 1.0f - g3;
    for (int line = 0; line < lines; ++line)
    {
        float* p = t.line[line].s;
        const float mid = t.midDecayGain[line], low = t.lowDecayGain[line];
        const float r1 = t.shelf1Ratio[line], r2 = t.shelf2Ratio[line];
        float y1 = t.dampState[0][line], y2 = t.dampState[1][line], y3 = t.dampState[2][line];
        for (int i = 0; i < n; ++i)
        {
            float x = p[i];
            y1 = k1 * y1 + g1 * x;
            // y1 is the band below corner 1 and x - y1 the rest, each with its own gain. With low
            // 0.9, mid 0.8 and r1 0.5, a constant input of 1 settles at 0.9 and passes the later
            // stages unchanged, while content far above both corners comes out near 0.8 * 0.5 =
            // 0.4.
            x = (x - y1) * mid + y1 * low;
            y2 = k2 * y2 + g2 * x;
            // The part below the corner passes at unity and only the remainder is scaled, so this
            // stage leaves the decay set by the first one alone at low frequencies.
            x = y2 + (x - y2) * r1;
            if (thirdStage)
            {
                y3 = k3 * y3 + g3 * x;
                x = y3 + (x - y3) * r2;
            }
            p[i] = x;
        }
        // The filters carry on from here in the next block; resetting them would put a step at
        // each block edge. Without the third stage y3 goes back as it came.
        t.dampState[0][line] = y1;
        t.dampState[1][line] = y2;
        t.dampState[2][line] = y3;
    }
}

#if defined(__SSE2__)
// The same arithmetic on four lines at once: 4x4 tiles of (line, sample) are transposed so each
// vector holds one sample of four lines, whose recursions then run side by side. Bit-identical
// to the scalar version; about four times faster, as the per-line recursions cannot vectorise.
template <bool ThirdStage>
void dampSse (TankState& t, int n, int lines)
{
    const __m128 g1 = _mm_set1_ps (t.dampCoef[0]), g2 = _mm_set1_ps (t.dampCoef[1]), g3 = _mm_set1_ps (t.dampCoef[2]);
    const __m128 k1 = _mm_set1_ps (1.0f - t.dampCoef[0]), k2 = _mm_set1_ps (1.0f - t.dampCoef[1]),
                 k3 = _mm_set1_ps (1.0f - t.dampCoef[2]);
    // Lines go in groups of four and samples in steps of four, so both counts must be multiples of
    // four; a remainder would be processed as a full tile.
    for (int first = 0; first < lines; first += 4)
    {
        float* p0 = t.line[first].s;
        float* p1 = t.line[first + 1].s;
        float* p2 = t.line[first + 2].s;
        float* p3 = t.line[first + 3].s;
        // These are aligned loads: the gain, ratio and state arrays must sit on 16-byte
        // boundaries, as must the line buffers below.
        const __m128 mid = _mm_load_ps (t.midDecayGain + first), low = _mm_load_ps (t.lowDecayGain + first);
        const __m128 r1 = _mm_load_ps (t.shelf1Ratio + first), r2 = _mm_load_ps (t.shelf2Ratio + first);
        __m128 y1 = _mm_load_ps (t.dampState[0] + first);
        __m128 y2 = _mm_load_ps (t.dampState[1] + first);
        __m128 y3 = _mm_load_ps (t.dampState[2] + first);
        for (int i = 0; i < n; i += 4)
        {
            __m128 c0 = _mm_load_ps (p0 + i), c1 = _mm_load_ps (p1 + i), c2 = _mm_load_ps (p2 + i), c3 = _mm_load_ps (p3 + i);
            _MM_TRANSPOSE4_PS (c0, c1, c2, c3);
            // After the transpose c0 to c3 are four successive samples in time. They must be taken
            // in this order, as y1, y2 and y3 pass from one to the next.
            __m128* c[4] = { &c0, &c1, &c2, &c3 };
            for (__m128* cm : c)
            {
                __m128 x = *cm;
                y1 = _mm_add_ps (_mm_mul_ps (k1, y1), _mm_mul_ps (g1, x));
                x = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (x, y1), mid), _mm_mul_ps (y1, low));
                y2 = _mm_add_ps (_mm_mul_ps (k2, y2), _mm_mul_ps (g2, x));
                x = _mm_add_ps (y2, _mm_mul_ps (_mm_sub_ps (x, y2), r1));
                if (ThirdStage)
                {
                    y3 = _mm_add_ps (_mm_mul_ps (k3, y3), _mm_mul_ps (g3, x));
                    x = _mm_add_ps (y3, _mm_mul_ps (_mm_sub_ps (x, y3), r2));
                }
                *cm = x;
            }
            // A 4x4 transpose undoes itself, so the same macro turns the samples back into rows
            // that belong to one line each.
            _MM_TRANSPOSE4_PS (c0, c1, c2, c3);
            _mm_store_ps (p0 + i, c0);
            _mm_store_ps (p1 + i, c1);
            _mm_store_ps (p2 + i, c2);
            _mm_store_ps (p3 + i, c3);
        }
        _mm_store_ps (t.dampState[0] + first, y1);
        _mm_store_ps (t.dampState[1] + first, y2);
        _mm_store_ps (t.dampState[2] + first, y3);
    }
}
#endif

#if defined(CORVANE_AVX_PATHS)
// The four-line path on eight lines at once, for CPUs with AVX: lines k and k + 4 share the two
// halves of a vector, each half transposed as in dampSse. Built for AVX alone (no FMA), and
// every lane does exactly the scalar arithmetic, so the output is the same on every CPU; half
// the steps of the four-line path, and both groups' recursions overlap.
// Rows [line k | line k + 4] <-> columns [sample j of lines 0..3 | of lines 4..7].
__attribute__ ((target ("avx"))) inline void transposeHalves (__m256 (&c)[4])
{
    // Unpack and shuffle stay within each 128-bit half, so this is two separate 4x4 transposes.
    // With rows a, b, c, d, the low half of t0 is a0 b0 a1 b1 and that of t2 is c0 d0 c1 d1; their
    // lower pairs join to a0 b0 c0 d0, which is sample 0 of four lines.
    const __m256 t0 = _mm256_unpacklo_ps (c[0], c[1]), t1 = _mm256_unpackhi_ps (c[0], c[1]);
    const __m256 t2 = _mm256_unpacklo_ps (c[2], c[3]), t3 = _mm256_unpackhi_ps (c[2], c[3]);
    c[0] = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    c[1] = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    c[2] = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    c[3] = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
}

// The compiler may use AVX instructions anywhere in this function, so it must be reached only
// after the CPU check in tank16DampLines. It needs lines in multiples of eight and n in multiples
// of four.
template <bool ThirdStage>
__attribute__ ((target ("avx"))) void dampAvx (TankState& t, int n, int lines)
{
    const __m256 g1 = _mm256_set1_ps (t.dampCoef[0]), g2 = _mm256_set1_ps (t.dampCoef[1]), g3 = _mm256_set1_ps (t.dampCoef[2]);
    const __m256 k1 = _mm256_set1_ps (1.0f - t.dampCoef[0]), k2 = _mm256_set1_ps (1.0f - t.dampCoef[1]),
                 k3 = _mm256_set1_ps (1.0f - t.dampCoef[2]);
    for (int first = 0; first < lines; first += 8)
    {
        float* p[8];
        for (int k = 0; k < 8; ++k)
            p[k] = t.line[first + k].s;
        // Unaligned loads, so the arrays need no 32-byte alignment for this path.
        const __m256 mid = _mm256_loadu_ps (t.midDecayGain + first), low = _mm256_loadu_ps (t.lowDecayGain + first);
        const __m256 r1 = _mm256_loadu_ps (t.shelf1Ratio + first), r2 = _mm256_loadu_ps (t.shelf2Ratio + first);
        __m256 y1 = _mm256_loadu_ps (t.dampState[0] + first);
        __m256 y2 = _mm256_loadu_ps (t.dampState[1] + first);
        __m256 y3 = _mm256_loadu_ps (t.dampState[2] + first);
        for (int i = 0; i < n; i += 4)
        {
            __m256 c[4];
            // Line k fills the lower half and line k + 4 the upper. After the transpose lanes 0 to
            // 7 are therefore lines first to first + 7 in order, matching the gain and state
            // vectors loaded above.
            for (int k = 0; k < 4; ++k)
                c[k] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_load_ps (p[k] + i)), _mm_load_ps (p[k + 4] + i), 1);
            transposeHalves (c);
            for (__m256& cm : c)
            {
                __m256 x = cm;
                y1 = _mm256_add_ps (_mm256_mul_ps (k1, y1), _mm256_mul_ps (g1, x));
                x = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (x, y1), mid), _mm256_mul_ps (y1, low));
                y2 = _mm256_add_ps (_mm256_mul_ps (k2, y2), _mm256_mul_ps (g2, x));
                x = _mm256_add_ps (y2, _mm256_mul_ps (_mm256_sub_ps (x, y2), r1));
                if (ThirdStage)
                {
                    y3 = _mm256_add_ps (_mm256_mul_ps (k3, y3), _mm256_mul_ps (g3, x));
                    x = _mm256_add_ps (y3, _mm256_mul_ps (_mm256_sub_ps (x, y3), r2));
                }
                cm = x;
            }
            transposeHalves (c);
            for (int k = 0; k < 4; ++k)
            {
                _mm_store_ps (p[k] + i, _mm256_castps256_ps128 (c[k]));
                _mm_store_ps (p[k + 4] + i, _mm256_extractf128_ps (c[k], 1));
            }
        }
        _mm256_storeu_ps (t.dampState[0] + first, y1);
        _mm256_storeu_ps (t.dampState[1] + first, y2);
        _mm256_storeu_ps (t.dampState[2] + first, y3);
    }
    // Clears the upper register halves, so that SSE code running afterwards does not pay for a
    // mixed state.
    _mm256_zeroupper();
}

// Sixteen lines in one vector on CPUs with AVX-512: lines k, k + 4, k + 8 and k + 12 share the
// four quarters of a vector, each quarter transposed as in dampSse, so after the transpose the
// lanes are the lines in order. Built for AVX-512F alone (no FMA), every lane the scalar
// arithmetic. The 32 lines of the larger family run as two such groups side by side.
__attribute__ ((target ("avx512f"))) inline void transposeQuarters (__m512 (&c)[4])
{
    // The same steps as transposeHalves, here on four independent 128-bit quarters.
    const __m512 t0 = _mm512_unpacklo_ps (c[0], c[1]), t1 = _mm512_unpackhi_ps (c[0], c[1]);
    const __m512 t2 = _mm512_unpacklo_ps (c[2], c[3]), t3 = _mm512_unpackhi_ps (c[2], c[3]);
    c[0] = _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    c[1] = _mm512_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    c[2] = _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    c[3] = _mm512_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
}

// One group's three stages on one sample vector of its sixteen lines.
template <int Groups>
struct DampLanes
{
    // The coefficients are common to the groups, while gains, ratios and filter states are kept
    // per group of sixteen lines.
    __m512 g[3], k[3];
    __m512 mid[Groups], low[Groups], r1[Groups], r2[Groups], y1[Groups], y2[Groups], y3[Groups];

    // Each of the three stage functions advances its own filter state, so each must be called
    // exactly once per sample and in sample order. They touch different states, which is what lets
    // the caller overlap them.
    __attribute__ ((target ("avx512f"))) inline __m512 first (int j, __m512 x)
    {
        y1[j] = _mm512_add_ps (_mm512_mul_ps (k[0], y1[j]), _mm512_mul_ps (g[0], x));
        return _mm512_add_ps (_mm512_mul_ps (_mm512_sub_ps (x, y1[j]), mid[j]), _mm512_mul_ps (y1[j], low[j]));
    }

    __attribute__ ((target ("avx512f"))) inline __m512 second (int j, __m512 x)
    {
        y2[j] = _mm512_add_ps (_mm512_mul_ps (k[1], y2[j]), _mm512_mul_ps (g[1], x));
        return _mm512_add_ps (y2[j], _mm512_mul_ps (_mm512_sub_ps (x, y2[j]), r1[j]));
    }

    __attribute__ ((target ("avx512f"))) inline __m512 third (int j, __m512 x)
    {
        y3[j] = _mm512_add_ps (_mm512_mul_ps (k[2], y3[j]), _mm512_mul_ps (g[2], x));
        return _mm512_add_ps (y3[j], _mm512_mul_ps (_mm512_sub_ps (x, y3[j]), r2[j]));
    }
};

// Groups is 1 for 16 lines and 2 for 32. The work is done on a transposed copy: lines to columns,
// the three stages along the columns, then back.
template <bool ThirdStage, int Groups>
__attribute__ ((target ("avx512f"))) void dampAvx512 (TankState& t, int n)
{
    DampLanes<Groups> d;
    for (int stage = 0; stage < 3; ++stage)
    {
        d.g[stage] = _mm512_set1_ps (t.dampCoef[stage]);
        d.k[stage] = _mm512_set1_ps (1.0f - t.dampCoef[stage]);
    }
    for (int j = 0; j < Groups; ++j)
    {
        const int first = 16 * j;
        d.mid[j] = _mm512_loadu_ps (t.midDecayGain + first);
        d.low[j] = _mm512_loadu_ps (t.lowDecayGain + first);
        d.r1[j] = _mm512_loadu_ps (t.shelf1Ratio + first);
        d.r2[j] = _mm512_loadu_ps (t.shelf2Ratio + first);
        d.y1[j] = _mm512_loadu_ps (t.dampState[0] + first);
        d.y2[j] = _mm512_loadu_ps (t.dampState[1] + first);
        d.y3[j] = _mm512_loadu_ps (t.dampState[2] + first);
    }

    // Sample-major copies of the lines: column i holds sample i of the group's sixteen lines.
    alignas (64) __m512 column[Groups][kMaxTankBlock];
    for (int i = 0; i < n; i += 4)
        for (int j = 0; j < Groups; ++j)
        {
            __m512 c[4];
            for (int k = 0; k < 4; ++k)
            {
                const float* p = t.line[16 * j + k].s + i;
                __m512 v = _mm512_zextps128_ps512 (_mm_load_ps (p));
                v = _mm512_insertf32x4 (v, _mm_load_ps (p + 4 * kMaxTankBlock), 1);
                v = _mm512_insertf32x4 (v, _mm_load_ps (p + 8 * kMaxTankBlock), 2);
                c[k] = _mm512_insertf32x4 (v, _mm_load_ps (p + 12 * kMaxTankBlock), 3);
            }
            transposeQuarters (c);
            for (int k = 0; k < 4; ++k)
                column[j][i + k] = c[k];
        }

    // Each stage a sample behind the one before, so one step's three recursions wait only on
    // the step before, not on each other. n is at least 4.
    __m512 afterFirst[Groups], afterSecond[Groups];
    // Fills the pipeline: sample 0 passes two stages and sample 1 the first, so the loop below can
    // start with sample 2.
    for (int j = 0; j < Groups; ++j)
    {
        afterFirst[j] = d.first (j, column[j][0]);
        afterSecond[j] = d.second (j, afterFirst[j]);
        afterFirst[j] = d.first (j, column[j][1]);
    }
    for (int i = 2; i < n; ++i)
        for (int j = 0; j < Groups; ++j)
        {
            // The stages run last to first because each uses up the value that the next statement
            // overwrites. At i = 2, sample 0 leaves the third stage, sample 1 takes the second and
            // sample 2 enters the first. Column i - 2 has been read by then, so the result can go
            // back in place.
            column[j][i - 2] = ThirdStage ? d.third (j, afterSecond[j]) : afterSecond[j];
            afterSecond[j] = d.second (j, afterFirst[j]);
            afterFirst[j] = d.first (j, column[j][i]);
        }
    // Drains the two samples still under way. With n = 4 the loop has written columns 0 and 1, and
    // samples 2 and 3 finish here.
    for (int j = 0; j < Groups; ++j)
    {
        column[j][n - 2] = ThirdStage ? d.third (j, afterSecond[j]) : afterSecond[j];
        afterSecond[j] = d.second (j, afterFirst[j]);
        column[j][n - 1] = ThirdStage ? d.third (j, afterSecond[j]) : afterSecond[j];
    }

    for (int i = 0; i < n; i += 4)
        for (int j = 0; j < Groups; ++j)
        {
            __m512 c[4] = { column[j][i], column[j][i + 1], column[j][i + 2], column[j][i + 3] };
            transposeQuarters (c);
            for (int k = 0; k < 4; ++k)
            {
                float* p = t.line[16 * j + k].s + i;
                _mm_store_ps (p, _mm512_castps512_ps128 (c[k]));
                _mm_store_ps (p + 4 * kMaxTankBlock, _mm512_extractf32x4_ps (c[k], 1));
                _mm_store_ps (p + 8 * kMaxTankBlock, _mm512_extractf32x4_ps (c[k], 2));
                _mm_store_ps (p + 12 * kMaxTankBlock, _mm512_extractf32x4_ps (c[k], 3));
            }
        }
    for (int j = 0; j < Groups; ++j)
    {
        const int first = 16 * j;
        // The states now stand after sample n - 1 in each stage, just as the scalar loop would
        // leave them, so blocks may switch between the paths.
        _mm512_storeu_ps (t.dampState[0] + first, d.y1[j]);
        _mm512_storeu_ps (t.dampState[1] + first, d.y2[j]);
        _mm512_storeu_ps (t.dampState[2] + first, d.y3[j]);
    }
    _mm256_zeroupper();
}

#endif

// Even lines and odd lines each through the same 8x8 Hadamard butterflies (strides 8, 4, 2
// over the line index), then every pair exchanged. The scaling rides on the first stage and
// the exchange on the last.
#if defined(CORVANE_AVX_PATHS)
// The mix below, eight samples a step on CPUs with AVX; the same operations per sample.
__attribute__ ((target ("avx"))) int mixAvx (TankState& t, int n, float scale)
{
    const __m256 sc = _mm256_set1_ps (scale);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        // The sixteen inputs are read before anything is stored, because each result depends on
        // eight lines and lands in place of another line's input.
        __m256 x[kLines];
        for (int k = 0; k < kLines; ++k)
            x[k] = _mm256_loadu_ps (t.line[k].s + i);
        for (int a = 0; a < 8; ++a)
        {
            const __m256 u = _mm256_mul_ps (x[a], sc), v = _mm256_mul_ps (x[a + 8], sc);
            x[a] = _mm256_add_ps (u, v);
            x[a + 8] = _mm256_sub_ps (v, u);
        }
        for (int a = 0; a < kLines; ++a)
        {
            // Skips the indices that are already the upper partner of a pair: a runs over 0 to 3
            // and 8 to 11, each joined with a + 4.
            if ((a / 4) % 2 != 0)
                continue;
            const __m256 u = x[a], v = x[a + 4];
            x[a] = _mm256_add_ps (u, v);
            x[a + 4] = _mm256_sub_ps (v, u);
        }
        for (int q = 0; q < kLines; q += 4)
        {
            const __m256 x0 = x[q], x1 = x[q + 1], x2 = x[q + 2], x3 = x[q + 3];
            // The stride-2 butterfly and the exchange in one: sums and differences of odd lines go
            // to even lines and the other way round, so the signal changes between the even and
            // odd sets on each pass.
            _mm256_storeu_ps (t.line[q].s + i, _mm256_add_ps (x1, x3));
            _mm256_storeu_ps (t.line[q + 1].s + i, _mm256_add_ps (x0, x2));
            _mm256_storeu_ps (t.line[q + 2].s + i, _mm256_sub_ps (x3, x1));
            _mm256_storeu_ps (t.line[q + 3].s + i, _mm256_sub_ps (x2, x0));
        }
    }
    _mm256_zeroupper();
    // Tells the caller how many samples are done; up to seven are left over.
    return i;
}
#endif

void mix (TankState& t, int n, float scale)
{
    // The loops share i, each taking over where the wider one stopped. With AVX and n = 30, the
    // first does 24 samples, the SSE loop 4 and the scalar loop 2.
    int i = 0;
#if defined(CORVANE_AVX_PATHS)
    if (cpuFeatures().avx)
        i = mixAvx (t, n, scale);
#endif
#if defined(__SSE2__)
    // Four samples of all sixteen lines at a time, every stage in registers: one load and one
    // store per line instead of three of each.
    const __m128 sc = _mm_set1_ps (scale);
    // i is a multiple of four on entry, with or without the AVX pass, which keeps the aligned
    // loads and stores valid.
    for (; i + 4 <= n; i += 4)
    {
        __m128 x[kLines];
        for (int k = 0; k < kLines; ++k)
            x[k] = _mm_load_ps (t.line[k].s + i);
        for (int a = 0; a < 8; ++a)
        {
            const __m128 u = _mm_mul_ps (x[a], sc), v = _mm_mul_ps (x[a + 8], sc);
            x[a] = _mm_add_ps (u, v);
            x[a + 8] = _mm_sub_ps (v, u);
        }
        for (int a = 0; a < kLines; ++a)
        {
            if ((a / 4) % 2 != 0)
                continue;
            const __m128 u = x[a], v = x[a + 4];
            x[a] = _mm_add_ps (u, v);
            x[a + 4] = _mm_sub_ps (v, u);
        }
        for (int q = 0; q < kLines; q += 4)
        {
            const __m128 x0 = x[q], x1 = x[q + 1], x2 = x[q + 2], x3 = x[q + 3];
            _mm_store_ps (t.line[q].s + i, _mm_add_ps (x1, x3));
            _mm_store_ps (t.line[q + 1].s + i, _mm_add_ps (x0, x2));
            _mm_store_ps (t.line[q + 2].s + i, _mm_sub_ps (x3, x1));
            _mm_store_ps (t.line[q + 3].s + i, _mm_sub_ps (x2, x0));
        }
    }
#endif
    for (; i < n; ++i)
    {
        float x[kLines];
        for (int k = 0; k < kLines; ++k)
            x[k] = t.line[k].s[i];
        for (int a = 0; a < 8; ++a)
        {
            const float u = x[a] * scale, v = x[a + 8] * scale;
            x[a] = u + v;
            x[a + 8] = v - u;
        }
        for (int a = 0; a < kLines; ++a)
        {
            if ((a / 4) % 2 != 0)
                continue;
            const float u = x[a], v = x[a + 4];
            x[a] = u + v;
            x[a + 4] = v - u;
        }
        for (int q = 0; q < kLines; q += 4)
        {
            t.line[q].s[i] = x[q + 1] + x[q + 3];
            t.line[q + 1].s[i] = x[q] + x[q + 2];
            t.line[q + 2].s[i] = x[q + 3] - x[q + 1];
            t.line[q + 3].s[i] = x[q + 2] - x[q];
        }
    }
}
} // namespace

// Answers for the running CPU, not just for the build; without the AVX paths compiled in it is
// false.
bool tank16HasEightLineDamping()
{
#if defined(CORVANE_AVX_PATHS)
    return cpuFeatures().avx;
#else
    return false;
#endif
}

bool tank16HasSixteenLineDamping()
{
#if defined(CORVANE_AVX_PATHS)
    return avx512Paths();
#else
    return false;
#endif
}

// Takes the widest path that the requested form, the CPU and the block allow, and steps down to
// narrower ones otherwise. A request for a form the CPU lacks is therefore met by a narrower one
// instead of failing.
void tank16DampLines (TankState& t, int n, bool thirdStage, DampingForm form, int lines)
{
#if defined(CORVANE_AVX_PATHS)
    // The overlapped stages step through samples in fours and need at least one such step, and the
    // group count is a template argument, so only 16 or 32 lines fit.
    if ((form == DampingForm::sixteenLines || form == DampingForm::fastest) && tank16HasSixteenLineDamping()
        && n >= 4 && (n & 3) == 0 && (lines == 16 || lines == 32))
    {
        if (lines == 16)
            thirdStage ? dampAvx512<true, 1> (t, n) : dampAvx512<false, 1> (t, n);
        else
            thirdStage ? dampAvx512<true, 2> (t, n) : dampAvx512<false, 2> (t, n);
        return;
    }
    // Without this a sixteen-line request that was turned down would miss the eight-line test and
    // drop straight to four lines.
    if (form == DampingForm::sixteenLines)
        form = DampingForm::eightLines;
    if ((form == DampingForm::eightLines || form == DampingForm::fastest) && cpuFeatures().avx && (n & 3) == 0)
    {
        if (thirdStage)
            dampAvx<true> (t, n, lines);
        else
            dampAvx<false> (t, n, lines);
        return;
    }
#endif
#if defined(__SSE2__)
    // An eight-line request on a CPU without AVX ends here too; with SSE2 built in, only the plain
    // form goes on to the scalar loop.
    if (form != DampingForm::plain)
    {
        if (thirdStage)
            dampSse<true> (t, n, lines);
        else
            dampSse<false> (t, n, lines);
        return;
    }
#endif
    dampScalar (t, n, thirdStage, lines);
}

void tank16Constants (PlateEngine& e, const Tank16Table& table)
{
    TankState& t = e.tank;
    t.mixScale = table.mixScale;
    t.diffusionGain1 = table.diffusionGain1;
    t.diffusionGain2 = table.diffusionGain2;
    t.earlyTapGain = table.earlyTapGain;
    for (int s = 0; s < 3; ++s)
    {
        t.dampCornerHz[s] = table.dampCornerHz[s];
        // The coefficient depends on the internal rate, so that must be set before this runs, and
        // a change of rate needs another run.
        t.dampCoef[s] = onePoleCoef (table.dampCornerHz[s], e.internalRate);
    }
}

void tank16Lengths (PlateEngine& e, const Tank16Table& table)
{
    TankState& t = e.tank;
    const float fs = e.internalRate;
    const float x = e.sizeFactor;
    // Table lengths are in samples at 48 kHz. With base and slope both 0.5, size 1 at 48 kHz gives
    // a scale of 1, size 2 gives 1.5, and size 1 at 96 kHz gives 2.
    const float sizeScale = (float) ((table.sizeScaleBase + table.sizeScaleSlope * x) * fs / 48000.0);
    // The exponent is 1/31, so q is the ratio between neighbouring lines and 31 such steps would
    // span ratioBase.
    const float q = portable::pow (table.ratioBase, 0.032258064f);

    t.totalLength = 0.0f;
    for (int k = 0; k < kLines; ++k)
    {
        t.lineLength[k] = table.topLength * portable::pow (q, k - 15) * sizeScale + table.lengthOffsetSamples;
        // Whole samples serve the fixed reads; the fractional length is kept for the modulated
        // ones.
        t.lineLengthInt[k] = (int) std::floor (t.lineLength[k]);
        t.totalLength += t.lineLength[k];
    }

    // The left chain follows the even lines, the right chain the odd ones; both continue past
    // line 15 with the left chain's ratio.
    float a[kDiffusionStages], b[kDiffusionStages];
    for (int j = 0; j < 8; ++j)
    {
        a[j] = table.diffusionScale * t.lineLength[2 * j];
        b[j] = table.diffusionScale * t.lineLength[2 * j + 1];
    }
    // Taken from the finished delays, so a length offset in the table is reflected in it; with no
    // offset it equals q squared, as the chain uses every other line.
    const float rho = a[7] / a[6];
    a[8] = a[7] * rho;
    a[9] = a[8] * rho;
    b[8] = b[7] * rho;
    b[9] = b[8] * rho;

    for (int j = 0; j < kDiffusionStages; ++j)
    {
        // Tiny lengths still give one whole sample, so no stage ends up with a zero or negative
        // delay.
        t.diffusionDelayL[j] = std::max (1, (int) std::floor (a[j]));
        t.diffusionDelayR[j] = std::max (1, (int) std::floor (b[j]));
        // The running sum includes stage j itself: delays 3, 4, 5 give 3, 7, 12. The families use
        // the sum at pair + 2 as the point where the input joins a line, so these must be up to
        // date before they place it.
        t.diffusionSumL[j] = t.diffusionDelayL[j] + (j > 0 ? t.diffusionSumL[j - 1] : 0);
        t.diffusionSumR[j] = t.diffusionDelayR[j] + (j > 0 ? t.diffusionSumR[j - 1] : 0);
    }
}

// Call it with the delays worked out for the largest size, as both families do by setting
// sizeFactor to 2 first; a later, larger setting would find too little memory. The margin covers
// the block read and written around the delay.
void tank16LimitDiffusionMemory (PlateEngine& e, int marginSamples, bool cleared)
{
    const TankState& t = e.tank;
    int longest = 0;
    for (int j = 0; j < kDiffusionStages; ++j)
        longest = std::max ({ longest, t.diffusionDelayL[j], t.diffusionDelayR[j] });
    for (auto& line : e.diffusionLines)
        line.setActiveLength (longest + marginSamples, cleared);
}

void tank16FitDiffusionToMemory (PlateEngine& e)
{
    TankState& t = e.tank;
    // One line stands for each side, as tank16LimitDiffusionMemory asks the same length of them
    // all. The right chain's lines begin at index kDiffusionStages.
    const int left = e.diffusionLines[0].activeCapacity(), right = e.diffusionLines[kDiffusionStages].activeCapacity();
    for (int j = 0; j < kDiffusionStages; ++j)
    {
        t.diffusionDelayL[j] = std::min (t.diffusionDelayL[j], left);
        t.diffusionDelayR[j] = std::min (t.diffusionDelayR[j], right);
    }
}

// The families call this at the end of their size step, after the new lengths are in place, and
// again when only the decay changes.
void tank16Decay (PlateEngine& e, const Tank16Table& table)
{
    applyDecayTables (e, table, kLines);
}

float tank16RingSeconds (const PlateEngine& e, const Tank16Table& table)
{
    return familyRingSeconds (e, table, kLines);
}

// Runs once per block: the LFOs tick here a single time, and the smoothing coefficient is the
// per-block one. A second call in the same block would speed up the modulation.
void tank16Modulate (PlateEngine& e)
{
    TankState& t = e.tank;
    const float c = e.blockSmoothingCoef;
    t.modDepthSmoothed[0] = glide (t.modDepthSmoothed[0], e.lfoDepths[0], c);
    t.modDepthSmoothed[1] = glide (t.modDepthSmoothed[1], e.lfoDepths[1], c);
    const float depthA = t.modDepthSmoothed[0], depthB = t.modDepthSmoothed[1];
    float s0, c0, s1, c1;
    e.lfos[0].tick (s0, c0);
    e.lfos[1].tick (s1, c1);
    const float m[8] = { depthA * s0, depthB * s1, depthA * c0, depthB * c1,
                         -depthA * s0, -depthB * s1, -depthA * c0, -depthB * c1 };
    std::copy (m, m + 8, t.modOffset);
}

int tank16StageFeeding (const Tank16Table& table, int k)
{
    const int pair = k / 2;
    return pair >= table.firstInputPair ? pair + table.inputStageOffset : -1;
}

void tank16Diffuse (PlateEngine& e, const Tank16Table& table, const float* inL, const float* inR, int n)
{
    TankState& t = e.tank;
    // Stage 0 reuses stage 2's length; d[0] only enters the running sums. A loop delay under
    // one sample would read ahead of the block, so stages keep n + 1.
    const float* xL = inL;
    const float* xR = inR;
    const int lastStage = tank16StageFeeding (table, kLines - 1);
    for (int s = 0; s <= lastStage; ++s)
    {
        const int j = s == 0 ? 2 : s;
        const float g = s < 3 ? t.diffusionGain1 : t.diffusionGain2;
        // The left chain's delay lines start at index 0 and the right chain's at 10.
        DelayLine::allpassBlockPair (e.diffusionLines[s], e.diffusionLines[10 + s], xL, xR, t.chainL[s].s, t.chainR[s].s, n,
                                     std::max (t.diffusionDelayL[j], n + 1), std::max (t.diffusionDelayR[j], n + 1), g);
        e.diffusionLines[s].advance (n);
        e.diffusionLines[10 + s].advance (n);
        // The stages run in series, each fed by the one before, yet each output stays in its own
        // buffer because the line pairs tap the chain at different depths.
        xL = t.chainL[s].s;
        xR = t.chainR[s].s;
    }
    // The early taps come from stage 2 whatever the table's input offset; a gain of 0, as in
    // Radium and Steel, makes them silent.
    for (int i = 0; i < n; ++i)
    {
        t.earlyL.s[i] = t.earlyTapGain * t.chainL[2].s[i];
        t.earlyR.s[i] = t.earlyTapGain * t.chainR[2].s[i];
    }
}

// Must come after the damping and before tank16Mix, which overwrites the line buffers in place.
void tank16TapOutputs (TankState& t, const Tank16Table& table, int n)
{
    std::copy (t.line[table.outputLineRight].s, t.line[table.outputLineRight].s + n, t.outR.s);
    std::copy (t.line[table.outputLineLeft].s, t.line[table.outputLineLeft].s + n, t.outL.s);
}

void tank16Mix (TankState& t, int n)
{
    mix (t, n, t.mixScale);
}

void tank16Output (PlateEngine& e, int n)
{
    const TankState& t = e.tank;
    const float gain = t.outputGain;
    for (int i = 0; i < n; ++i)
    {
        // outputGain applies to the line taps only; the early taps already carry their own gain
        // from tank16Diffuse.
        e.tankOutL[i] = t.outL.s[i] * gain + t.earlyL.s[i];
        e.tankOutR[i] = t.outR.s[i] * gain + t.earlyR.s[i];
    }
}

} // namespace corvane
