#include "Halfband.h"

#include "CpuFeatures.h"
#include "StereoLanes.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane
{

namespace
{
constexpr float kBranchA[4] = { 0.035832789f, 0.27204013f, 0.57205719f, 0.82712477f };
constexpr float kBranchB[4] = { 0.13409014f, 0.42432487f, 0.70629215f, 0.94150311f };
} // namespace

HalfbandBase::HalfbandBase()
{
    for (int i = 0; i < kStages; ++i)
    {
        sections[i].coef = kBranchA[i];
        sections[6 + i].coef = kBranchB[i];
    }
}

void HalfbandBase::clear()
{
    for (auto& s : sections)
    {
        s.w1 = 0.0f;
        s.dn = AllpassSection {}.dn; // the offsets' sign too: a cleared resampler starts as a new one
    }
    previous = 0.0f;
    scratchA.zero();
    scratchB.zero();
}

void HalfbandBase::runBranches (float* a, float* b, int n)
{
    // Sample by sample through both branches: their eight recursions overlap in the pipeline
    // instead of waiting for each other. Same arithmetic as section by section.
    AllpassSection* sa = sections;
    AllpassSection* sb = sections + 6;
    const float ca0 = sa[0].coef, ca1 = sa[1].coef, ca2 = sa[2].coef, ca3 = sa[3].coef;
    const float cb0 = sb[0].coef, cb1 = sb[1].coef, cb2 = sb[2].coef, cb3 = sb[3].coef;
    const float da0 = sa[0].dn, da1 = sa[1].dn, da2 = sa[2].dn, da3 = sa[3].dn;
    const float db0 = sb[0].dn, db1 = sb[1].dn, db2 = sb[2].dn, db3 = sb[3].dn;
    float za0 = sa[0].w1, za1 = sa[1].w1, za2 = sa[2].w1, za3 = sa[3].w1;
    float zb0 = sb[0].w1, zb1 = sb[1].w1, zb2 = sb[2].w1, zb3 = sb[3].w1;
    for (int i = 0; i < n; ++i)
    {
        float u = a[i];
        float v = b[i];
        float w = u + da0 - ca0 * za0; u = ca0 * w + za0; za0 = w;
        float x = v + db0 - cb0 * zb0; v = cb0 * x + zb0; zb0 = x;
        w = u + da1 - ca1 * za1; u = ca1 * w + za1; za1 = w;
        x = v + db1 - cb1 * zb1; v = cb1 * x + zb1; zb1 = x;
        w = u + da2 - ca2 * za2; u = ca2 * w + za2; za2 = w;
        x = v + db2 - cb2 * zb2; v = cb2 * x + zb2; zb2 = x;
        w = u + da3 - ca3 * za3; u = ca3 * w + za3; za3 = w;
        x = v + db3 - cb3 * zb3; v = cb3 * x + zb3; zb3 = x;
        a[i] = u;
        b[i] = v;
    }
    sa[0].w1 = za0; sa[1].w1 = za1; sa[2].w1 = za2; sa[3].w1 = za3;
    sb[0].w1 = zb0; sb[1].w1 = zb1; sb[2].w1 = zb2; sb[3].w1 = zb3;
    sa[0].dn = -da0; sa[1].dn = -da1; sa[2].dn = -da2; sa[3].dn = -da3;
    sb[0].dn = -db0; sb[1].dn = -db1; sb[2].dn = -db2; sb[3].dn = -db3;
}

void HalfbandDecimator::run (const float* in, float* out, int n)
{
    float* a = scratchA.data();
    float* b = scratchB.data();
    b[0] = previous;
    for (int k = 0; k < n; ++k)
        a[k] = in[2 * k];
    for (int k = 1; k < n; ++k)
        b[k] = in[2 * k - 1];
    previous = in[2 * n - 1];
    runBranches (a, b, n);
    for (int k = 0; k < n; ++k)
        out[k] = 0.5f * (a[k] + b[k]);
}

void HalfbandInterpolator::run (const float* in, float* out, int n)
{
    float* a = scratchA.data();
    float* b = scratchB.data();
    for (int k = 0; k < n; ++k)
        a[k] = b[k] = in[k];
    runBranches (a, b, n);
    for (int k = 0; k < n; ++k)
    {
        out[2 * k] = a[k];
        out[2 * k + 1] = b[k];
    }
}

#if defined(__SSE2__)
namespace
{
// Lanes: left A, left B, right A, right B. One step runs the four sections of every lane on
// one vector; save() flips the offsets, exactly as runBranches does per resampler.
struct Lanes
{
    HalfbandBase& left;
    HalfbandBase& right;
    __m128 c[4], d[4], z[4];

    Lanes (HalfbandBase& l, HalfbandBase& r) : left (l), right (r)
    {
        for (int k = 0; k < 4; ++k)
        {
            c[k] = _mm_setr_ps (left.sections[k].coef, left.sections[6 + k].coef, right.sections[k].coef, right.sections[6 + k].coef);
            d[k] = _mm_setr_ps (left.sections[k].dn, left.sections[6 + k].dn, right.sections[k].dn, right.sections[6 + k].dn);
            z[k] = _mm_setr_ps (left.sections[k].w1, left.sections[6 + k].w1, right.sections[k].w1, right.sections[6 + k].w1);
        }
    }

    template <int K>
    inline __m128 section (__m128 u)
    {
        const __m128 w = _mm_sub_ps (_mm_add_ps (u, d[K]), _mm_mul_ps (c[K], z[K]));
        u = _mm_add_ps (_mm_mul_ps (c[K], w), z[K]);
        z[K] = w;
        return u;
    }

    inline __m128 step (__m128 u) { return section<3> (section<2> (section<1> (section<0> (u)))); }

    // Samples first .. first + n - 1 through the four sections, each section a sample behind
    // the one before: the sections of one step then wait only on the step before, not on each
    // other. input (i) gives sample i; emit (i, u) takes its output, three steps later.
    template <typename Input, typename Emit>
    inline __attribute__ ((always_inline)) void run (int first, int n, Input input, Emit emit)
    {
        if (n < 4)
        {
            for (int i = first; i < first + n; ++i)
                emit (i, step (input (i)));
            return;
        }
        __m128 p0 = section<0> (input (first));
        __m128 p1 = section<1> (p0);
        p0 = section<0> (input (first + 1));
        __m128 p2 = section<2> (p1);
        p1 = section<1> (p0);
        p0 = section<0> (input (first + 2));
        const int end = first + n;
        for (int i = first + 3; i < end; ++i)
        {
            const __m128 x = input (i);
            emit (i - 3, section<3> (p2));
            p2 = section<2> (p1);
            p1 = section<1> (p0);
            p0 = section<0> (x);
        }
        emit (end - 3, section<3> (p2));
        p2 = section<2> (p1);
        p1 = section<1> (p0);
        emit (end - 2, section<3> (p2));
        p2 = section<2> (p1);
        emit (end - 1, section<3> (p2));
    }

    // The offsets change sign after every frame block, as runBranches does per call.
    void flipOffsets()
    {
        const __m128 sign = _mm_set1_ps (-0.0f);
        for (int k = 0; k < 4; ++k)
            d[k] = _mm_xor_ps (d[k], sign);
    }

    void save()
    {
        for (int k = 0; k < 4; ++k)
        {
            alignas (16) float zs[4], ds[4];
            _mm_store_ps (zs, z[k]);
            _mm_store_ps (ds, d[k]);
            left.sections[k].w1 = zs[0];
            left.sections[6 + k].w1 = zs[1];
            right.sections[k].w1 = zs[2];
            right.sections[6 + k].w1 = zs[3];
            left.sections[k].dn = ds[0];
            left.sections[6 + k].dn = ds[1];
            right.sections[k].dn = ds[2];
            right.sections[6 + k].dn = ds[3];
        }
    }
};

// [x[1], x[0], y[1], y[0]]: two neighbouring samples of each channel, the later one first.
inline __m128 laterFirst (const float* x, const float* y)
{
    const __m128 pair = _mm_unpacklo_ps (_mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) x)),
                                         _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) y)));
    return _mm_shuffle_ps (pair, pair, _MM_SHUFFLE (1, 3, 0, 2)); // x0 y0 x1 y1 -> x1 x0 y1 y0
}
} // namespace
#endif

#if defined(__SSE2__)
namespace
{
// Packing, sections and the branch sum in one pass over `blocks` frame blocks of `n` outputs
// each. Output k lands at or below input 2k - 1, which has already been read, so in place is fine.
inline __attribute__ ((always_inline)) void decimatePair (HalfbandBase& left, HalfbandBase& right, float* l, float* r,
                                                          int n, int blocks)
{
    Lanes lanes (left, right);
    const float previousL = left.previous, previousR = right.previous;
    const int total = n * blocks;
    left.previous = l[2 * total - 1];
    right.previous = r[2 * total - 1];
    const __m128 half = _mm_set1_ps (0.5f);
    auto input = [&] (int k) {
        return k > 0 ? laterFirst (l + 2 * k - 1, r + 2 * k - 1) : _mm_setr_ps (l[0], previousL, r[0], previousR);
    };
    auto emit = [&] (int k, __m128 u) {
        // 0.5 (a + b) per channel: add lane pairs, then scale.
        const __m128 v = _mm_mul_ps (half, _mm_add_ps (u, _mm_shuffle_ps (u, u, _MM_SHUFFLE (2, 3, 0, 1))));
        _mm_store_ss (l + k, v);
        _mm_store_ss (r + k, _mm_movehl_ps (v, v));
    };
    for (int k = 0; k < total; k += n)
    {
        lanes.run (k, n, input, emit);
        lanes.flipOffsets();
    }
    lanes.save();
}

// Input k is read before outputs 2k and 2k + 1 are written; with the output starting `n * blocks`
// samples before the input those never reach an input not yet read, so that overlap is fine.
template <bool WithTone>
inline __attribute__ ((always_inline)) void interpolatePair (HalfbandBase& left, HalfbandBase& right, const float* inL,
                                                             const float* inR, float* outL, float* outR, int n, int blocks,
                                                             ToneShelves* tone)
{
    Lanes lanes (left, right);
    ToneShelves unused;
    ToneLanes shelves (WithTone ? *tone : unused);
    const int total = n * blocks;
    // The tone's high shelf takes sample k while its low shelf already takes k + 1, so their
    // recursions overlap too.
    __m128 lowShelved = _mm_setzero_ps();
    if (WithTone)
        lowShelved = shelves.lowShelf (loadPair (inL, inR, 0));
    auto input = [&] (int k) {
        __m128 x;
        if (WithTone)
        {
            x = shelves.highShelf (lowShelved);
            if (k + 1 < total)
                lowShelved = shelves.lowShelf (loadPair (inL, inR, k + 1));
        }
        else
            x = loadPair (inL, inR, k);
        return _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 0, 0));
    };
    auto emit = [&] (int k, __m128 u) {
        _mm_storel_pi ((__m64*) (outL + 2 * k), u);
        _mm_storeh_pi ((__m64*) (outR + 2 * k), u);
    };
    for (int k = 0; k < total; k += n)
    {
        lanes.run (k, n, input, emit);
        lanes.flipOffsets();
    }
    lanes.save();
    if (WithTone)
        shelves.save();
}

inline __attribute__ ((always_inline)) void interpolatePair (HalfbandBase& left, HalfbandBase& right, const float* inL,
                                                             const float* inR, float* outL, float* outR, int n, int blocks,
                                                             ToneShelves* tone)
{
    if (tone != nullptr)
        interpolatePair<true> (left, right, inL, inR, outL, outR, n, blocks, tone);
    else
        interpolatePair<false> (left, right, inL, inR, outL, outR, n, blocks, nullptr);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CORVANE_VEX_RESAMPLERS 1
// The same code in the three-operand AVX encoding, which saves the register copies the
// two-operand SSE forms need; the same operations, so the same bits.
__attribute__ ((target ("avx"))) void decimatePairVex (HalfbandBase& left, HalfbandBase& right, float* l, float* r,
                                                       int n, int blocks)
{
    decimatePair (left, right, l, r, n, blocks);
}

__attribute__ ((target ("avx"))) void interpolatePairVex (HalfbandBase& left, HalfbandBase& right, const float* inL,
                                                         const float* inR, float* outL, float* outR, int n, int blocks,
                                                         ToneShelves* tone)
{
    interpolatePair (left, right, inL, inR, outL, outR, n, blocks, tone);
}
#endif
} // namespace
#endif

void runDecimatorPairBlocks (HalfbandDecimator& left, HalfbandDecimator& right, float* l, float* r, int n, int blocks)
{
    if (n < 1 || blocks < 1)
        return;
#if defined(CORVANE_VEX_RESAMPLERS)
    if (cpuFeatures().avx)
    {
        decimatePairVex (left, right, l, r, n, blocks);
        return;
    }
#endif
#if defined(__SSE2__)
    decimatePair (left, right, l, r, n, blocks);
#else
    for (int b = 0; b < blocks; ++b)
    {
        left.run (l + 2 * n * b, l + n * b, n);
        right.run (r + 2 * n * b, r + n * b, n);
    }
#endif
}

void runInterpolatorPairBlocks (HalfbandInterpolator& left, HalfbandInterpolator& right, const float* inL,
                                const float* inR, float* outL, float* outR, int n, int blocks, ToneShelves* tone)
{
    if (n < 1 || blocks < 1)
        return;
#if defined(CORVANE_VEX_RESAMPLERS)
    if (cpuFeatures().avx)
    {
        interpolatePairVex (left, right, inL, inR, outL, outR, n, blocks, tone);
        return;
    }
#endif
#if defined(__SSE2__)
    interpolatePair (left, right, inL, inR, outL, outR, n, blocks, tone);
#else
    for (int b = 0; b < blocks; ++b)
    {
        alignas (16) float l[kMaxBlock / 2], r[kMaxBlock / 2];
        std::copy (inL + n * b, inL + n * b + n, l);
        std::copy (inR + n * b, inR + n * b + n, r);
        if (tone != nullptr)
            tone->run (l, r, n);
        left.run (l, outL + 2 * n * b, n);
        right.run (r, outR + 2 * n * b, n);
    }
#endif
}

void runDecimatorPair (HalfbandDecimator& left, HalfbandDecimator& right, float* l, float* r, int n)
{
    runDecimatorPairBlocks (left, right, l, r, n, 1);
}

void runInterpolatorPair (HalfbandInterpolator& left, HalfbandInterpolator& right, float* l, float* r, int n)
{
    // The outputs would overwrite inputs not yet read, so the input is copied first.
    alignas (16) float inL[kMaxBlock / 2], inR[kMaxBlock / 2];
    std::copy (l, l + n, inL);
    std::copy (r, r + n, inR);
    runInterpolatorPairBlocks (left, right, inL, inR, l, r, n, 1);
}

} // namespace corvane
