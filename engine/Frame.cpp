// The block processing frame shared by every plate type: per host sample the dry/wet mix and
// the exchange with the frame block; per batch of frame blocks conversion to the internal rate,
// pre-delay and the type's tank block by block, dispersion, tone, conversion back and the
// host-rate output stages.

#include "CpuFeatures.h"
#include "Dispersion.h"
#include "PlateEngine.h"
#include "Saturation.h"
#include "StereoLanes.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>

namespace corvane
{

namespace
{
// A non-finite input sample is silence: passed on, it would sound through the dry path and
// stay in every recursion of the tank until a reset.
inline float finiteOrSilence (float x) { return x - x == 0.0f ? x : 0.0f; }

// The tank takes what any sum of its gains can carry without overflowing: a finite input near
// the float limit would otherwise become infinity inside, then NaN for good. 1e15 is 300 dB
// above full scale, so nothing audible is touched, and the dry path stays unlimited.
inline float tankInput (float x) { return std::clamp (finiteOrSilence (x), -1.0e15f, 1.0e15f); }

void passThrough (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    if (outL != inL)
        std::copy (inL, inL + n, outL);
    if (outR != inR)
        std::copy (inR, inR + n, outR);
}

// Dry/wet mix of `n` host samples against the frame's wet block, collecting the input in its
// place. Each sample is read before its output is written, so in-place calls are fine.
void mixSettled (const float* inL, const float* inR, float* outL, float* outR, int n,
                 float* ioL, float* ioR, float wet, float dry)
{
    int i = 0;
#if defined(__SSE2__)
    // Four samples read, then four written: fine for in-place calls, which stop the compiler
    // from vectorising the plain loop.
    const __m128 w = _mm_set1_ps (wet), d = _mm_set1_ps (dry);
    for (; i + 4 <= n; i += 4)
    {
        __m128 xL = _mm_loadu_ps (inL + i), xR = _mm_loadu_ps (inR + i);
        // x - x is 0 exactly when x is finite.
        xL = _mm_and_ps (xL, _mm_cmpeq_ps (_mm_sub_ps (xL, xL), _mm_setzero_ps()));
        xR = _mm_and_ps (xR, _mm_cmpeq_ps (_mm_sub_ps (xR, xR), _mm_setzero_ps()));
        const __m128 yL = _mm_add_ps (_mm_mul_ps (w, _mm_loadu_ps (ioL + i)), _mm_mul_ps (d, xL));
        const __m128 yR = _mm_add_ps (_mm_mul_ps (w, _mm_loadu_ps (ioR + i)), _mm_mul_ps (d, xR));
        _mm_storeu_ps (outL + i, yL);
        _mm_storeu_ps (outR + i, yR);
        _mm_storeu_ps (ioL + i, xL);
        _mm_storeu_ps (ioR + i, xR);
    }
#endif
    for (; i < n; ++i)
    {
        const float xL = finiteOrSilence (inL[i]), xR = finiteOrSilence (inR[i]);
        outL[i] = wet * ioL[i] + dry * xL;
        outR[i] = wet * ioR[i] + dry * xR;
        ioL[i] = xL;
        ioR[i] = xR;
    }
}
} // namespace

void PlateEngine::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    if (numSamples < 1)
        return;
    if (clearPending)
        finishClear();
    if (! ready || current == nullptr)
    {
        passThrough (inL, inR, outL, outR, numSamples);
        return;
    }

    linesWritten = true;
    const PlateTypeDef& def = *current;
    const int stages = highRate ? def.frame.conversionStagesHigh : def.frame.conversionStagesNormal;
    const int frameLength = def.frame.blockSamples << stages;
    const int maxBlocks = kMaxBatchSamples / frameLength;

    if (! gainsPrimed)
    {
        wetGain = wetScale * wetTarget;
        dryGain = dryTarget;
        gainsPrimed = true;
    }

    // The wet output of a frame block plays during the block after it, and no block's input
    // depends on the tank's output, so every block this call completes is known up front: they
    // run as one batch, each stage in one pass over all of them.
    int k = 0;
    while (k < numSamples)
    {
        const int remaining = numSamples - k;
        // A position past the end (left by a longer block before a rate change) ends the block
        // after one sample.
        const int toBlockEnd = std::max (1, frameLength - ioPosition);
        if (remaining < toBlockEnd)
        {
            mixWithWet (inL + k, inR + k, outL + k, outR + k, remaining, ioBufferL.data() + ioPosition,
                        ioBufferR.data() + ioPosition);
            ioPosition += remaining;
            return;
        }

        // Completes the current block against the last wet block ...
        mixWithWet (inL + k, inR + k, outL + k, outR + k, toBlockEnd, ioBufferL.data() + ioPosition,
                    ioBufferR.data() + ioPosition);
        k += toBlockEnd;
        ioPosition = 0;

        // ... then runs it with the whole blocks that follow, each of which plays the wet
        // output of the one before it.
        const int following = std::min ((numSamples - k) / frameLength, maxBlocks - 1);
        runFrameBlocks (def, stages, inL + k, inR + k, following + 1);
        const int played = following * frameLength;
        float* wetL = batchL.data();
        float* wetR = batchR.data();
        std::copy (wetL + played, wetL + played + frameLength, ioBufferL.data());
        std::copy (wetR + played, wetR + played + frameLength, ioBufferR.data());
        // This leaves the inputs in place of wet samples that are not needed again.
        mixWithWet (inL + k, inR + k, outL + k, outR + k, played, wetL, wetR);
        k += played;
    }
}

void PlateEngine::mixWithWet (const float* inL, const float* inR, float* outL, float* outR, int n, float* ioL, float* ioR)
{
    if (n < 1)
        return;
    const float wetAim = wetScale * wetTarget;
    const float dryAim = dryTarget;
    const float c = hostSmoothingCoef;

    // Once both gains have landed on their aims they stay there, so the loop needs no
    // recursion; the result is the same sample for sample.
    const bool settled = wetGain == wetAim && dryGain == dryAim;
    if (settled)
    {
        mixSettled (inL, inR, outL, outR, n, ioL, ioR, wetGain, dryGain);
        return;
    }
    float wet = wetGain, dry = dryGain;
    for (int i = 0; i < n; ++i)
    {
        const float xL = finiteOrSilence (inL[i]), xR = finiteOrSilence (inR[i]);
        wet = glide (wet, wetAim, c);
        dry = glide (dry, dryAim, c);
        outL[i] = wet * ioL[i] + dry * xL;
        outR[i] = wet * ioR[i] + dry * xR;
        ioL[i] = xL;
        ioR[i] = xR;
    }
    wetGain = wet;
    dryGain = dry;
}

void PlateEngine::runFrameBlocks (const PlateTypeDef& def, int stages, const float* nextL, const float* nextR, int blocks)
{
    const int tankLength = def.frame.blockSamples;
    const int hostLength = tankLength << stages;
    const int total = blocks * hostLength;
    float* a = batchL.data();
    float* b = batchR.data();

    // Block 0 was collected in the frame's buffer, the others come straight from the host.
    // The input offset alternates per block and keeps the recursions out of subnormals.
    for (int j = 0; j < blocks; ++j)
    {
        const float* xL = j == 0 ? ioBufferL.data() : nextL + (j - 1) * hostLength;
        const float* xR = j == 0 ? ioBufferR.data() : nextR + (j - 1) * hostLength;
        float* l = a + j * hostLength;
        float* r = b + j * hostLength;
        const float dnL = denormalOffset[0], dnR = denormalOffset[1];
        for (int i = 0; i < hostLength; ++i)
        {
            l[i] = tankInput (xL[i]) + dnL;
            r[i] = tankInput (xR[i]) + dnR;
        }
        denormalOffset[0] = -dnL;
        denormalOffset[1] = -dnR;
        inputAllpassNumerator[0].run (l, l, hostLength);
        inputAllpassNumerator[1].run (r, r, hostLength);
    }

    // Down to the internal rate; stage 0 is the one next to the tank.
    int length = hostLength;
    for (int s = stages - 1; s >= 0; --s)
    {
        length /= 2;
        runDecimatorPairBlocks (decimators[2 * s], decimators[2 * s + 1], a, b, length, blocks);
    }

    const int internal = blocks * tankLength;
    if (def.frame.monoInput)
        for (int i = 0; i < internal; ++i)
            a[i] = b[i] = 0.5f * a[i] + 0.5f * b[i];

    // The tank's output goes to the end of the batch, where the interpolators can expand it in
    // place towards the front.
    float* l = a + total - internal;
    float* r = b + total - internal;
    for (int j = 0; j < blocks; ++j)
    {
        runTankBlock (def, a + j * tankLength, b + j * tankLength);
        std::copy (tankOutL.data(), tankOutL.data() + tankLength, l + j * tankLength);
        std::copy (tankOutR.data(), tankOutR.data() + tankLength, r + j * tankLength);
    }

    const FrameProfile& frame = def.frame;
    for (int done = 0; done < internal; done += kMaxCascadeRun)
        runAllpassCascadePair (l + done, r + done, std::min (kMaxCascadeRun, internal - done), dispersionState.data(),
                               dispersionState.data() + 256,
                               highRate ? frame.dispersionSectionsLeftHigh : frame.dispersionSectionsLeft,
                               highRate ? frame.dispersionSectionsRightHigh : frame.dispersionSectionsRight, dispersionCoef);
    if (frame.exchangeAfterDispersion)
        std::swap (l, r);

    ToneShelves tone;
    tone.gLow = toneLowCoef;
    tone.gHigh = toneHighCoef;
    tone.below = toneLowBelow;
    tone.above = toneLowAbove;
    tone.highAbove = toneHighAbove;
    tone.lowL = toneLow[0].y;
    tone.lowR = toneLow[1].y;
    tone.highL = toneHigh[0].y;
    tone.highR = toneHigh[1].y;
    // Without conversion stages the tone runs at the host rate: with the host-rate stages'
    // pass where the type has one, else on its own.
    const HostRateStages& typeStages = highRate ? frame.stagesHigh : frame.stagesNormal;
    const bool toneWithStages = stages == 0 && typeStages.any();
    if (stages == 0 && ! toneWithStages)
        tone.run (l, r, internal);

    // The tone rides on the first interpolator's pass.
    length = internal;
    for (int s = 0; s < stages; ++s)
    {
        runInterpolatorPairBlocks (interpolators[2 * s], interpolators[2 * s + 1], l, r, l - length, r - length,
                                   length / blocks, blocks, s == 0 ? &tone : nullptr);
        l -= length;
        r -= length;
        length *= 2;
    }
    // Block by block: the noise fills a left block, then a right one.
    if (typeStages.any())
        for (int j = 0; j < blocks; ++j)
            hostRateStages (typeStages, l + j * hostLength, r + j * hostLength, hostLength, toneWithStages ? &tone : nullptr);
    // The clip stays a pass of its own, where eight values share a square root and a division:
    // inside the two-lane recursions every two would need their own, and that costs more there
    // than this whole pass.
    softClip (l, l, total, typeStages.outputScale);
    softClip (r, r, total, typeStages.outputScale);
    toneLow[0].y = tone.lowL;
    toneLow[1].y = tone.lowR;
    toneHigh[0].y = tone.highL;
    toneHigh[1].y = tone.highR;

    outputStages (l, r, a, b, total);
}

void PlateEngine::runTankBlock (const PlateTypeDef& def, const float* inL, const float* inR)
{
    const int tankLength = def.frame.blockSamples;

    // Pre-delay: a delay of 0 would return the block just written.
    float* tankInL = work[2].data();
    float* tankInR = work[3].data();
    const int maxDelay = preDelayLine[0].activeCapacity() - tankLength;
    const float delayF = preDelaySamples < (float) maxDelay ? preDelaySamples : (float) maxDelay;
    const int delay = std::max ((int) delayF, 0);
    preDelayLine[0].writeBlock (inL, tankLength);
    preDelayLine[1].writeBlock (inR, tankLength);
    preDelayLine[0].readBlock (tankInL, tankLength, delay, 1.0f);
    preDelayLine[1].readBlock (tankInR, tankLength, delay, 1.0f);
    preDelayLine[0].advance (tankLength);
    preDelayLine[1].advance (tankLength);

    if (def.tankStep != nullptr)
    {
        def.tankStep (*this, tankInL, tankInR, highRate);
    }
    else // no tank: the frame alone, as tests and benchmarks use it
    {
        std::copy (tankInL, tankInL + tankLength, tankOutL.data());
        std::copy (tankInR, tankInR + tankLength, tankOutR.data());
    }
}

namespace
{
// Output allpass, width crossover and matrix, and the two equaliser shelves, fused into one
// pass: their eight short recursions run side by side instead of one after another.
// Each stage computes exactly what its own block run would. Each sample is read before its
// output is written, so the output may replace the input.
inline __attribute__ ((always_inline)) void runOutputStages (PlateEngine& e, const float* l, const float* r, float* outL,
                                                             float* outR, int n)
{
    FirstOrderSection& apL = e.outputAllpassDenominator[0];
    FirstOrderSection& apR = e.outputAllpassDenominator[1];
    FirstOrderSection& loL = e.eqLowSection[0];
    FirstOrderSection& loR = e.eqLowSection[1];
    FirstOrderSection& hiL = e.eqHighSection[0];
    FirstOrderSection& hiR = e.eqHighSection[1];
    float sApL = apL.s, sApR = apR.s, sLoL = loL.s, sLoR = loR.s, sHiL = hiL.s, sHiR = hiR.s;
    float crossL = e.widthLowpass[0].y, crossR = e.widthLowpass[1].y;
    const float gw = e.widthCoef, kw = 1.0f - gw;
    const float dLo = e.widthDirectLow, xLo = e.widthCrossLow, dHi = e.widthDirectHigh, xHi = e.widthCrossHigh;

#if defined(__SSE2__)
    {
        // Left and right in lanes 0 and 1 of one vector; the width matrix swaps them.
        const __m128 apB0 = pairOf (apL.b0, apR.b0), apB1 = pairOf (apL.b1, apR.b1);
        const __m128 apA1 = pairOf (apL.a1, apR.a1);
        const __m128 loB0 = pairOf (loL.b0, loR.b0), loB1 = pairOf (loL.b1, loR.b1);
        const __m128 loA1 = pairOf (loL.a1, loR.a1);
        const __m128 hiB0 = pairOf (hiL.b0, hiR.b0), hiB1 = pairOf (hiL.b1, hiR.b1);
        const __m128 hiA1 = pairOf (hiL.a1, hiR.a1);
        const __m128 vgw = _mm_set1_ps (gw), vkw = _mm_set1_ps (kw);
        const __m128 vdLo = _mm_set1_ps (dLo), vxLo = _mm_set1_ps (xLo), vdHi = _mm_set1_ps (dHi), vxHi = _mm_set1_ps (xHi);
        __m128 sAp = pairOf (sApL, sApR), sLo = pairOf (sLoL, sLoR), sHi = pairOf (sHiL, sHiR);
        __m128 cross = pairOf (crossL, crossR);

        // Three pieces, each a step behind the one before: the allpass and crossover on sample
        // i, the width and low shelf on i - 1, the high shelf on i - 2. A step's pieces then
        // depend only on the step before, not on each other, and their recursions overlap.
        __m128 lowBand = cross, highBand = cross, lowShelved = cross;
        auto crossover = [&] (int i) {
            const __m128 x = loadPair (l, r, i);
            const __m128 a = _mm_add_ps (_mm_mul_ps (apB0, x), sAp);
            sAp = _mm_sub_ps (_mm_mul_ps (apB1, x), _mm_mul_ps (apA1, a));
            cross = _mm_add_ps (_mm_mul_ps (vkw, cross), _mm_mul_ps (vgw, a));
            lowBand = cross;
            highBand = _mm_sub_ps (a, cross);
        };
        auto widthAndLowShelf = [&] {
            const __m128 crossSwap = _mm_shuffle_ps (lowBand, lowBand, _MM_SHUFFLE (3, 2, 0, 1));
            const __m128 highSwap = _mm_shuffle_ps (highBand, highBand, _MM_SHUFFLE (3, 2, 0, 1));
            const __m128 w = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (vdLo, lowBand), _mm_mul_ps (vxLo, crossSwap)),
                                                     _mm_mul_ps (vdHi, highBand)),
                                          _mm_mul_ps (vxHi, highSwap));
            const __m128 e = _mm_add_ps (_mm_mul_ps (loB0, w), sLo);
            sLo = _mm_sub_ps (_mm_mul_ps (loB1, w), _mm_mul_ps (loA1, e));
            lowShelved = e;
        };
        auto highShelf = [&] (int i) {
            const __m128 h = _mm_add_ps (_mm_mul_ps (hiB0, lowShelved), sHi);
            sHi = _mm_sub_ps (_mm_mul_ps (hiB1, lowShelved), _mm_mul_ps (hiA1, h));
            storePair (outL, outR, i, h);
        };
        // Sample i is read before output i - 2 is written, so the output may replace the input.
        if (n > 0)
        {
            crossover (0);
            if (n > 1)
            {
                widthAndLowShelf();
                crossover (1);
            }
            for (int i = 2; i < n; ++i)
            {
                highShelf (i - 2);
                widthAndLowShelf();
                crossover (i);
            }
            if (n > 1)
                highShelf (n - 2);
            widthAndLowShelf();
            highShelf (n - 1);
        }
        unpackPair (sAp, sApL, sApR);
        unpackPair (sLo, sLoL, sLoR);
        unpackPair (sHi, sHiL, sHiR);
        unpackPair (cross, crossL, crossR);
    }
#else
    for (int i = 0; i < n; ++i)
    {
        const float xl = l[i], xr = r[i];
        const float al = apL.b0 * xl + sApL;
        const float ar = apR.b0 * xr + sApR;
        sApL = apL.b1 * xl - apL.a1 * al;
        sApR = apR.b1 * xr - apR.a1 * ar;

        crossL = kw * crossL + gw * al;
        crossR = kw * crossR + gw * ar;
        const float highL = al - crossL;
        const float highR = ar - crossR;
        const float wl = dLo * crossL + xLo * crossR + dHi * highL + xHi * highR;
        const float wr = dLo * crossR + xLo * crossL + dHi * highR + xHi * highL;

        const float el = loL.b0 * wl + sLoL;
        const float er = loR.b0 * wr + sLoR;
        sLoL = loL.b1 * wl - loL.a1 * el;
        sLoR = loR.b1 * wr - loR.a1 * er;
        const float hl = hiL.b0 * el + sHiL;
        const float hr = hiR.b0 * er + sHiR;
        sHiL = hiL.b1 * el - hiL.a1 * hl;
        sHiR = hiR.b1 * er - hiR.a1 * hr;
        outL[i] = hl;
        outR[i] = hr;
    }
#endif

    apL.s = sApL; apR.s = sApR; loL.s = sLoL; loR.s = sLoR; hiL.s = sHiL; hiR.s = sHiR;
    e.widthLowpass[0].y = crossL;
    e.widthLowpass[1].y = crossR;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CORVANE_VEX_OUTPUT_STAGES 1
// The same code in the three-operand AVX encoding (no register copies); the same operations.
__attribute__ ((target ("avx"))) void runOutputStagesVex (PlateEngine& e, const float* l, const float* r, float* outL,
                                                          float* outR, int n)
{
    runOutputStages (e, l, r, outL, outR, n);
}
#endif
} // namespace

void PlateEngine::outputStages (const float* l, const float* r, float* outL, float* outR, int n)
{
#if defined(CORVANE_VEX_OUTPUT_STAGES)
    if (cpuFeatures().avx)
    {
        runOutputStagesVex (*this, l, r, outL, outR, n);
        return;
    }
#endif
    runOutputStages (*this, l, r, outL, outR, n);
}

} // namespace corvane
