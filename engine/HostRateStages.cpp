// The host-rate stages a type can add after the interpolator: a resonant peak, a slow random
// amplitude modulation, the soft clip and an output scale.

#include "Noise.h"
#include "PlateEngine.h"
#include "Saturation.h"

namespace corvane
{

namespace
{
// The peak filters and the noise smoothing of both channels in one pass: four short
// recursions side by side instead of one after another, and with `Tone` the frame's tone
// shelves before them, where the tank runs at the host rate. Each computes exactly what its own
// Biquad::run, OnePoleLowpass::run or ToneShelves::run would.
template <bool Peak, bool Noise, bool Tone>
void peakAndModulation (PlateEngine& e, float depth, const float* noiseL, const float* noiseR, float* left, float* right, int n,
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
    const float kLow = 1.0f - ts.gLow, kHigh = 1.0f - ts.gHigh;
    const float gl = ts.gLow, gh = ts.gHigh, be = ts.below, ab = ts.above, hab = ts.highAbove;
    float lL = ts.lowL, lR = ts.lowR, hL = ts.highL, hR = ts.highR;
    for (int i = 0; i < n; ++i)
    {
        float xl = left[i], xr = right[i];
        if constexpr (Tone)
        {
            lL = kLow * lL + gl * xl;
            lR = kLow * lR + gl * xr;
            xl = (xl - lL) * ab + lL * be;
            xr = (xr - lR) * ab + lR * be;
            hL = kHigh * hL + gh * xl;
            hR = kHigh * hR + gh * xr;
            xl = hL + (xl - hL) * hab;
            xr = hR + (xr - hR) * hab;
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

template <bool Tone>
void peakAndModulationWith (bool peak, bool noise, PlateEngine& e, float depth, const float* noiseL, const float* noiseR,
                            float* left, float* right, int n, ToneShelves* tone)
{
    if (peak && noise)
        peakAndModulation<true, true, Tone> (e, depth, noiseL, noiseR, left, right, n, tone);
    else if (peak)
        peakAndModulation<true, false, Tone> (e, depth, noiseL, noiseR, left, right, n, tone);
    else if (noise)
        peakAndModulation<false, true, Tone> (e, depth, noiseL, noiseR, left, right, n, tone);
    else if (Tone)
        tone->run (left, right, n);
}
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
    if (tone != nullptr)
        peakAndModulationWith<true> (peak, noise, *this, depth, noiseL, noiseR, left, right, n, tone);
    else
        peakAndModulationWith<false> (peak, noise, *this, depth, noiseL, noiseR, left, right, n, nullptr);

    softClip (left, left, n);
    softClip (right, right, n);

    if (stages.outputScale != 1.0f)
        for (int i = 0; i < n; ++i)
        {
            left[i] *= stages.outputScale;
            right[i] *= stages.outputScale;
        }
}

} // namespace corvane
