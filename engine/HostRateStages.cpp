// The host-rate stages a type can add after the interpolator: a resonant peak and a slow random
// amplitude modulation. The soft clip and the output scale after them are the frame's clip pass.

#include "CpuFeatures.h"
#include "Noise.h"
#include "PlateEngine.h"
#include "Saturation.h"
#include "StereoLanes.h"

namespace corvane
{

namespace
{
#if defined(__SSE2__)
// The peak filters and the noise smoothing of both channels in one pass, left and right in the
// lanes of one vector, and with `Tone` the frame's tone shelves before them, where the tank runs
// at the host rate. Each lane computes exactly what Biquad::run, OnePoleLowpass::run or
// ToneShelves::run would on its channel.
template <bool Peak, bool Noise, bool Tone>
inline __attribute__ ((always_inline)) void stagesPass (PlateEngine& e, float depth, const float* noiseL,
                                                           const float* noiseR, float* left, float* right, int n,
                                                           ToneShelves* tone)
{
    ToneShelves unused;
    ToneLanes shelves (Tone ? *tone : unused);
    Biquad& pl = e.resonanceSection[0];
    Biquad& pr = e.resonanceSection[1];
    const __m128 a1 = pairOf (pl.a1, pr.a1), a2 = pairOf (pl.a2, pr.a2);
    const __m128 b0 = pairOf (pl.b0, pr.b0), b1 = pairOf (pl.b1, pr.b1), b2 = pairOf (pl.b2, pr.b2);
    __m128 w1 = pairOf (pl.w1, pr.w1), w2 = pairOf (pl.w2, pr.w2);
    const float g = e.noiseSmoothingCoef;
    const __m128 vg = _mm_set1_ps (g), keep = _mm_set1_ps (1.0f - g), vdepth = _mm_set1_ps (depth);
    const __m128 one = _mm_set1_ps (1.0f);
    __m128 smooth = pairOf (e.noiseSmoothing[0].y, e.noiseSmoothing[1].y);
    for (int i = 0; i < n; ++i)
    {
        __m128 x = loadPair (left, right, i);
        if constexpr (Tone)
            x = shelves.step (x);
        if constexpr (Peak)
        {
            const __m128 w = _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (a1, w1)), _mm_mul_ps (a2, w2));
            x = _mm_add_ps (_mm_add_ps (_mm_mul_ps (b0, w), _mm_mul_ps (b1, w1)), _mm_mul_ps (b2, w2));
            w2 = w1;
            w1 = w;
        }
        if constexpr (Noise)
        {
            smooth = _mm_add_ps (_mm_mul_ps (keep, smooth), _mm_mul_ps (vg, loadPair (noiseL, noiseR, i)));
            x = _mm_mul_ps (x, _mm_add_ps (one, _mm_mul_ps (vdepth, smooth)));
        }
        storePair (left, right, i, x);
    }
    if constexpr (Peak)
    {
        unpackPair (w1, pl.w1, pr.w1);
        unpackPair (w2, pl.w2, pr.w2);
    }
    if constexpr (Noise)
        unpackPair (smooth, e.noiseSmoothing[0].y, e.noiseSmoothing[1].y);
    if constexpr (Tone)
        shelves.save();
}
#else

// The peak filters and the noise smoothing of both channels in one pass: four short
// recursions side by side instead of one after another, and with `Tone` the frame's tone
// shelves before them. Each computes exactly what its own Biquad::run, OnePoleLowpass::run or
// ToneShelves::run would.
template <bool Peak, bool Noise, bool Tone>
void stagesPass (PlateEngine& e, float depth, const float* noiseL, const float* noiseR, float* left, float* right, int n,
                        ToneShelves* tone)
{
    Biquad& pl = e.resonanceSection[0];
    Biquad& pr = e.resonanceSection[1];
    float w1L = pl.w1, w2L = pl.w2, w1R = pr.w1, w2R = pr.w2;
    float nL = e.noiseSmoothing[0].y, nR = e.noiseSmoothing[1].y;
    const float g = e.noiseSmoothingCoef, keep = 1.0f - g;
    // The shelves' states in locals, as in ToneShelves::run: the stores through left and right
    // could alias the members.
    ToneShelves unused;
    const ToneShelves& ts = Tone ? *tone : unused;
    const ToneShelfStep<float> shelves = ts.step();
    float lL = ts.lowL, lR = ts.lowR, hL = ts.highL, hR = ts.highR;
    for (int i = 0; i < n; ++i)
    {
        float xl = left[i], xr = right[i];
        if constexpr (Tone)
        {
            xl = shelves (xl, lL, hL);
            xr = shelves (xr, lR, hR);
        }
        if constexpr (Peak)
        {
            const float wl = xl - pl.a1 * w1L - pl.a2 * w2L;
            const float wr = xr - pr.a1 * w1R - pr.a2 * w2R;
            xl = pl.b0 * wl + pl.b1 * w1L + pl.b2 * w2L;
            xr = pr.b0 * wr + pr.b1 * w1R + pr.b2 * w2R;
            w2L = w1L; w1L = wl;
            w2R = w1R; w1R = wr;
        }
        if constexpr (Noise)
        {
            nL = keep * nL + g * noiseL[i];
            nR = keep * nR + g * noiseR[i];
            xl *= 1.0f + depth * nL;
            xr *= 1.0f + depth * nR;
        }
        left[i] = xl;
        right[i] = xr;
    }
    pl.w1 = w1L; pl.w2 = w2L; pr.w1 = w1R; pr.w2 = w2R;
    e.noiseSmoothing[0].y = nL;
    e.noiseSmoothing[1].y = nR;
    if constexpr (Tone)
    {
        tone->lowL = lL;
        tone->lowR = lR;
        tone->highL = hL;
        tone->highR = hR;
    }
}

#endif

// One pass for the stages this type has; with no peak and no noise only the tone, if any.
template <bool Tone>
inline __attribute__ ((always_inline)) void stagesWith (bool peak, bool noise, PlateEngine& e, float depth,
                                                        const float* noiseL, const float* noiseR, float* left,
                                                        float* right, int n, ToneShelves* tone)
{
    if (peak && noise)
        stagesPass<true, true, Tone> (e, depth, noiseL, noiseR, left, right, n, tone);
    else if (peak)
        stagesPass<true, false, Tone> (e, depth, noiseL, noiseR, left, right, n, tone);
    else if (noise)
        stagesPass<false, true, Tone> (e, depth, noiseL, noiseR, left, right, n, tone);
    else if (Tone)
        stagesPass<false, false, Tone> (e, depth, noiseL, noiseR, left, right, n, tone);
}

inline __attribute__ ((always_inline)) void runStages (bool peak, bool noise, PlateEngine& e, float depth,
                                                       const float* noiseL, const float* noiseR, float* left,
                                                       float* right, int n, ToneShelves* tone)
{
    if (tone != nullptr)
        stagesWith<true> (peak, noise, e, depth, noiseL, noiseR, left, right, n, tone);
    else
        stagesWith<false> (peak, noise, e, depth, noiseL, noiseR, left, right, n, nullptr);
}

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define CORVANE_VEX_HOST_RATE_STAGES 1
// The same code in the three-operand AVX encoding (no register copies); the same operations.
__attribute__ ((target ("avx"))) void runStagesVex (bool peak, bool noise, PlateEngine& e, float depth,
                                                    const float* noiseL, const float* noiseR, float* left, float* right,
                                                    int n, ToneShelves* tone)
{
    runStages (peak, noise, e, depth, noiseL, noiseR, left, right, n, tone);
}
#endif
} // namespace

void PlateEngine::hostRateStages (const HostRateStages& stages, float* left, float* right, int n, ToneShelves* tone)
{
    const bool peak = stages.resonanceFreqHz > 0.0f;
    const bool noise = stages.noiseModDepth != 0.0f;
    float* noiseL = work[4].data();
    float* noiseR = work[5].data();
    if (noise)
    {
        // One generator for both channels: a left block of values, then a right one.
        runNoiseBlock (noiseSeeds[0], noiseL, n);
        runNoiseBlock (noiseSeeds[0], noiseR, n);
    }
    const float depth = stages.noiseModDepth;
#if defined(CORVANE_VEX_HOST_RATE_STAGES)
    if (cpuFeatures().avx)
        runStagesVex (peak, noise, *this, depth, noiseL, noiseR, left, right, n, tone);
    else
#endif
        runStages (peak, noise, *this, depth, noiseL, noiseR, left, right, n, tone);
}

} // namespace corvane
