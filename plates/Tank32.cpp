#include "Tank32.h"

#include "CpuFeatures.h"
#include "DecayUpdate.h"
#include "PlateEngine.h"
#include "PortableMath.h"
#include "Tank16.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include "Intrinsics.h"
#define CORVANE_AVX_PATHS 1
#endif

namespace corvane
{

namespace
{
constexpr int kLines = 32;
constexpr int kFirstModulatedLine = 16;
// The diffusion stage group g of four lines (k / 4) hears: later groups hear more diffused input.
int stageFeeding (int line, const Tank32Table& table) { return line / 4 + table.inputStageOffset; }

// The last diffusion stage that feeds a line.
int lastStageUsed (const Tank32Table& table) { return stageFeeding (kLines - 1, table); }

// Single lines: samples from line k's input to where its diffused input joins it, the running
// sum of stage g + 2 of its own side (the odd lines use the right chain's sum).
int injectionDepth (const TankState& t, int k)
{
    const int g = k / 4;
    return (k % 2 == 0) ? t.diffusionSumL[g + 2] : t.diffusionSumR[g + 2];
}

// The diffusion stage whose length stage s uses: stage 0 reuses stage 2's; d[0] only enters the
// running sums.
int lengthIndexOfStage (int s) { return s == 0 ? 2 : s; }

// Farthest a modulated read reaches past its base length (ModDepth 100 %), with the
// interpolator's second sample.
int modulationReach (const PlateEngine& e) { return (int) (128.0f * e.internalRate / e.hostRate) + 2; }

// Memory each line can need at this internal rate (Size 200 %, full modulation, one block of
// reading ahead of the write), so the lines use only that much and stay in the caches. Lines
// below the first input line never read their entry segment. Runs inside the type's
// initialisation, right after the engine's clear, so the lines are still all zero.
void limitLineMemory (PlateEngine& e, const Tank32Table& table)
{
    const float saved = e.sizeFactor;
    e.sizeFactor = 2.0f;
    tank32Size (e, table);
    e.sizeFactor = saved;

    const TankState& t = e.tank;
    const int n = e.current->frame.blockSamples;
    const int block = 2 * n + 4;
    const int reach = modulationReach (e);
    const bool split = table.lineForm == LineForm::split;
    for (int k = 0; k < kLines; ++k)
    {
        e.entrySegments[k].setActiveLength (split && k >= table.firstInputLine ? t.entryLength[k] + block : 1, true);
        const int main = k < kFirstModulatedLine ? t.mainLength[k] : (int) t.mainLengthMod[k] + reach;
        e.mainSegments[k].setActiveLength (main + block, true);
    }
    for (int s = 0; s < kDiffusionStages; ++s)
    {
        const int j = lengthIndexOfStage (s);
        const bool used = s <= lastStageUsed (table);
        e.diffusionLines[s].setActiveLength (used ? std::max (t.diffusionDelayL[j], n + 1) + block : 1, true);
        e.diffusionLines[kDiffusionStages + s].setActiveLength (used ? std::max (t.diffusionDelayR[j], n + 1) + block : 1, true);
    }
}

// Columns of samples: a plain float, or GCC vectors of four (SSE) or eight (AVX) floats. The
// same element-wise operations on every width, so every path gives the same bits.
typedef float Floats4 __attribute__ ((vector_size (16)));
typedef float Floats8 __attribute__ ((vector_size (32)));
typedef float Floats16 __attribute__ ((vector_size (64)));

// Helpers fill their result through a reference: a function returning an eight-float vector
// outside an AVX function would change the calling convention.
template <typename V>
inline __attribute__ ((always_inline)) void broadcast (V& v, float x)
{
    if constexpr (std::is_same_v<V, float>)
        v = x;
    else
        for (int i = 0; i < (int) (sizeof (V) / sizeof (float)); ++i)
            v[i] = x;
}

// Unaligned forms of the vectors for loads and stores.
typedef float Floats4u __attribute__ ((vector_size (16), aligned (4), may_alias));
typedef float Floats8u __attribute__ ((vector_size (32), aligned (4), may_alias));
typedef float Floats16u __attribute__ ((vector_size (64), aligned (4), may_alias));

template <typename V>
inline __attribute__ ((always_inline)) void loadColumn (V& v, const float* p)
{
    if constexpr (std::is_same_v<V, float>)
        v = *p;
    else if constexpr (sizeof (V) == 16)
        v = *(const Floats4u*) p;
    else if constexpr (sizeof (V) == 32)
        v = *(const Floats8u*) p;
    else
        v = *(const Floats16u*) p;
}

template <typename V>
inline __attribute__ ((always_inline)) void storeColumn (float* p, const V& v)
{
    if constexpr (std::is_same_v<V, float>)
        *p = v;
    else if constexpr (sizeof (V) == 16)
        *(Floats4u*) p = v;
    else if constexpr (sizeof (V) == 32)
        *(Floats8u*) p = v;
    else
        *(Floats16u*) p = v;
}

// (a, b) -> (a + b, b - a) on every pair of lines `Stride` apart.
template <int Stride, typename V>
inline __attribute__ ((always_inline)) void butterflies (V (&x)[kLines])
{
#pragma GCC unroll 32
    for (int a = 0; a < kLines; ++a)
    {
        if ((a / Stride) % 2 != 0)
            continue;
        const V u = x[a], v = x[a + Stride];
        x[a] = u + v;
        x[a + Stride] = v - u;
    }
}

// Samples [from, to): scale, the four butterfly stages over the line index
// (a, b) -> (a + b, b - a), then each pair (u, v) = (line 2r, line 2r + 1) exchanged, or rotated
// as BlockRotation does: p = cs u + sn v, q = ms u + cs v.
template <typename V, bool Rotate>
inline __attribute__ ((always_inline)) void mixRange (TankState& t, int from, int to)
{
    constexpr int step = (int) (sizeof (V) / sizeof (float));
    V scale, cs, sn, ms;
    broadcast (scale, t.mixScale);
    broadcast (cs, t.pairRotation[0]);
    broadcast (sn, t.pairRotation[1]);
    broadcast (ms, t.pairRotation[2]);
    for (int i = from; i < to; i += step)
    {
        V x[kLines];
#pragma GCC unroll 32
        for (int k = 0; k < kLines; ++k)
        {
            loadColumn (x[k], t.line[k].s + i);
            x[k] = x[k] * scale;
        }
        butterflies<2> (x);
        butterflies<4> (x);
        butterflies<8> (x);
        butterflies<16> (x);
#pragma GCC unroll 16
        for (int r = 0; r < kLines / 2; ++r)
        {
            const V u = x[2 * r], v = x[2 * r + 1];
            if (Rotate)
            {
                storeColumn (t.line[2 * r].s + i, V (cs * u + sn * v));
                storeColumn (t.line[2 * r + 1].s + i, V (ms * u + cs * v));
            }
            else
            {
                storeColumn (t.line[2 * r].s + i, v);
                storeColumn (t.line[2 * r + 1].s + i, u);
            }
        }
    }
}

#if defined(CORVANE_AVX_PATHS)
template <bool Rotate>
__attribute__ ((target ("avx"))) int mixAvx (TankState& t, int from, int n)
{
    const int end = from + ((n - from) & ~7);
    mixRange<Floats8, Rotate> (t, from, end);
    _mm256_zeroupper();
    return end;
}

// Sixteen samples a step with AVX-512, whose 32 registers hold all 32 columns.
template <bool Rotate>
__attribute__ ((target ("avx512f"))) int mixAvx512 (TankState& t, int n)
{
    const int end = n & ~15;
    mixRange<Floats16, Rotate> (t, 0, end);
    _mm256_zeroupper();
    return end;
}
#endif

template <bool Rotate>
void mixLines (TankState& t, int n, MixForm form)
{
    int i = 0;
    if (form == MixForm::fastest)
    {
#if defined(CORVANE_AVX_PATHS)
        if (avx512Paths())
            i = mixAvx512<Rotate> (t, n);
        if (cpuFeatures().avx)
            i = mixAvx<Rotate> (t, i, n);
#endif
        const int end = i + ((n - i) & ~3);
        mixRange<Floats4, Rotate> (t, i, end);
        i = end;
    }
    mixRange<float, Rotate> (t, i, n);
}

// All three damping stages on every line (both kernels), then the two output taps, scaled.
void dampAndTap (PlateEngine& e, const Tank32Table& table, int n)
{
    TankState& t = e.tank;
    tank16DampLines (t, n, true, DampingForm::fastest, kLines);
    const float gain = t.outputGain;
    const float* tapL = t.line[table.outputLineLeft].s;
    const float* tapR = t.line[table.outputLineRight].s;
    for (int i = 0; i < n; ++i)
    {
        e.tankOutL[i] = tapL[i] * gain;
        e.tankOutR[i] = tapR[i] * gain;
    }
}

// Lines 16..31, already written this block, read with the delay gliding over the block to
// its base plus the modulation offset.
void readModulatedLines (PlateEngine& e, const float* offsets, int n)
{
    TankState& t = e.tank;
    for (int first = kFirstModulatedLine; first < kLines; first += 8)
    {
        DelayLine* lines[8];
        float* out[8];
        float delays[8];
        for (int j = 0; j < 8; ++j)
        {
            lines[j] = &e.mainSegments[first + j];
            out[j] = t.line[first + j].s;
            delays[j] = t.mainLengthMod[first + j] + offsets[first - kFirstModulatedLine + j];
        }
        DelayLine::readModulatedBlock8 (lines, out, n, delays, 1.0f, 1.0f / (float) n);
    }
}
} // namespace

void tank32Mix (TankState& t, int n, PairCoupling coupling, MixForm form)
{
    if (coupling == PairCoupling::rotate)
        mixLines<true> (t, n, form);
    else
        mixLines<false> (t, n, form);
}

void tank32Constants (PlateEngine& e, const Tank32Table& table)
{
    TankState& t = e.tank;
    t.mixScale = table.mixScale;
    t.diffusionGain1 = table.diffusionGain1;
    t.diffusionGain2 = table.diffusionGain2;
    t.earlyTapGain = 0.0f; // no 32-line type has early taps
    for (int s = 0; s < 3; ++s)
    {
        t.dampCornerHz[s] = table.dampCornerHz[s];
        t.dampCoef[s] = onePoleCoef (table.dampCornerHz[s], e.internalRate);
    }
    // Stored as a BlockRotation by theta: cs = cos, sn = -sin, ms = sin.
    const double theta = table.pairRotationRadians;
    t.pairRotation[0] = portable::cos (theta);
    t.pairRotation[1] = -portable::sin (theta);
    t.pairRotation[2] = portable::sin (theta);
    limitLineMemory (e, table);
}

void tank32Size (PlateEngine& e, const Tank32Table& table)
{
    TankState& t = e.tank;
    const float fs = e.internalRate;
    const float x = e.sizeFactor;
    float sizeScale;
    if (table.sizeScaleInSinglePrecision)
        sizeScale = std::min (table.sizeScaleBase + table.sizeScaleSlope * x, table.sizeScaleLimit) * fs / 48000.0f;
    else
        sizeScale = (float) (std::min ((double) table.sizeScaleBase + (double) table.sizeScaleSlope * x, (double) table.sizeScaleLimit)
                             * fs / 48000.0);
    const float q = portable::pow (table.ratioBase, 0.032258064f);

    t.totalLength = 0.0f;
    for (int k = 0; k < kLines; ++k)
    {
        t.lineLength[k] = table.topLength * portable::pow (q, k - 31) * sizeScale;
        t.lineLengthInt[k] = (int) std::floor (t.lineLength[k]);
        t.totalLength += t.lineLength[k];
    }

    // The left chain follows lines 0, s, 2s ..., the right chain the line after each; both
    // continue past the eighth stage with the left chain's ratio.
    const int stride = table.diffusionLineStride;
    float a[kDiffusionStages], b[kDiffusionStages];
    for (int j = 0; j < 8; ++j)
    {
        a[j] = table.diffusionScale * t.lineLength[stride * j];
        b[j] = table.diffusionScale * t.lineLength[stride * j + 1];
    }
    const float rho = a[7] / a[6];
    a[8] = a[7] * rho;
    a[9] = a[8] * rho;
    b[8] = b[7] * rho;
    b[9] = b[8] * rho;

    int* sumL = t.diffusionSumL;
    int* sumR = t.diffusionSumR;
    for (int j = 0; j < kDiffusionStages; ++j)
    {
        t.diffusionDelayL[j] = std::max (1, (int) std::floor (a[j]));
        t.diffusionDelayR[j] = std::max (1, (int) std::floor (b[j]));
        sumL[j] = t.diffusionDelayL[j] + (j > 0 ? sumL[j - 1] : 0);
        sumR[j] = t.diffusionDelayR[j] + (j > 0 ? sumR[j - 1] : 0);
    }

    // Split lines: all four lines of a group take their entry length from the left sum, offset
    // by 0, 1, 0, 3 samples; the modulated lines' main length comes from their own side's sum.
    // Every loop carries one block of latency besides, taken off the main segment.
    // Single lines: mainLength is the fixed read (the block latency taken off the integer
    // length) and mainLengthMod the base of the modulated read (the whole length, so those loops
    // run one block longer than nominal).
    constexpr float kEntryOffset[4] = { 0.0f, 1.0f, 0.0f, 3.0f };
    const int n = e.current != nullptr ? e.current->frame.blockSamples : 32;
    const int reach = modulationReach (e);
    const bool split = table.lineForm == LineForm::split;
    for (int k = 0; k < kLines; ++k)
    {
        const int g = k / 4;
        const bool even = (k % 2) == 0;
        t.tapLength[k] = (float) (even ? sumL[g + 2] : sumR[g + 2]);
        if (split)
        {
            t.entryLength[k] = (int) std::floor ((float) sumL[g + 2] + kEntryOffset[k % 4]);
            t.mainLength[k] = t.lineLengthInt[k] - t.entryLength[k] - 32;
            t.mainLengthMod[k] = t.lineLength[k] - t.tapLength[k] - 32.0f;
        }
        else
        {
            t.lineLengthInt[k] -= 32;
            t.entryLength[k] = 0;
            t.mainLength[k] = t.lineLengthInt[k];
            t.mainLengthMod[k] = t.lineLength[k];
        }

        // A read never reaches back onto the block just written: past the memory (hosts above
        // 192 kHz at large sizes) a line reads as far back as it has, and a line too short for
        // its entry delay (the smallest sizes at low rates) reads its main segment at once.
        if (split && k >= table.firstInputLine)
            t.entryLength[k] = std::min (t.entryLength[k], e.entrySegments[k].activeCapacity() - n);
        t.mainLength[k] = std::clamp (t.mainLength[k], 0, e.mainSegments[k].activeCapacity() - n);
        t.mainLengthMod[k] = std::min (t.mainLengthMod[k], (float) (e.mainSegments[k].activeCapacity() - n - reach));
    }

    tank32Decay (e, table);
}

float tank32RingSeconds (const PlateEngine& e, const Tank32Table& table)
{
    return familyRingSeconds (e, table, kLines);
}

void tank32Decay (PlateEngine& e, const Tank32Table& table)
{
    applyDecayTables (e, table, kLines);
}

void tank32Step (PlateEngine& e, const Tank32Table& table, const float* inL, const float* inR, bool)
{
    TankState& t = e.tank;
    const int n = e.current->frame.blockSamples;
    // Modulation: four smoothed depths, four LFOs in quadrature pairs for the sixteen modulated reads.
    const float c = e.blockSmoothingCoef;
    for (int i = 0; i < 4; ++i)
        t.modDepthSmoothed[i] = glide (t.modDepthSmoothed[i], e.lfoDepths[i], c);
    const float depthA = t.modDepthSmoothed[0], depthB = t.modDepthSmoothed[1];
    const float depthC = t.modDepthSmoothed[2], depthD = t.modDepthSmoothed[3];
    float s0, c0, s1, c1, s2, c2, s3, c3;
    e.lfos[0].tick (s0, c0);
    e.lfos[1].tick (s1, c1);
    e.lfos[2].tick (s2, c2);
    e.lfos[3].tick (s3, c3);
    const float m[16] = { depthA * s0,  depthB * s1,  depthA * c0,  depthB * c1,
                          -depthA * s0, -depthB * s1, -depthA * c0, -depthB * c1,
                          depthC * s2,  depthD * s3,  depthC * c2,  depthD * c3,
                          -depthC * s2, -depthD * s3, -depthC * c2, -depthD * c3 };

    // Input diffusion, up to the last stage a line hears. A loop delay under one sample would
    // read ahead of the block, so stages keep n + 1; past the memory (hosts above 192 kHz) a
    // stage loops over the whole line instead of wrapping onto a shorter delay.
    const float* xL = inL;
    const float* xR = inR;
    for (int s = 0; s <= lastStageUsed (table); ++s)
    {
        const int j = lengthIndexOfStage (s);
        const float g = s < 3 ? t.diffusionGain1 : t.diffusionGain2;
        DelayLine& left = e.diffusionLines[s];
        DelayLine& right = e.diffusionLines[kDiffusionStages + s];
        const int delayL = std::clamp (t.diffusionDelayL[j], n + 1, left.activeCapacity());
        const int delayR = std::clamp (t.diffusionDelayR[j], n + 1, right.activeCapacity());
        DelayLine::allpassBlockPair (left, right, xL, xR, t.chainL[s].s, t.chainR[s].s, n, delayL, delayR, g);
        left.advance (n);
        right.advance (n);
        xL = t.chainL[s].s;
        xR = t.chainR[s].s;
    }

    // Even lines hear the left chain, odd lines the right; lines below the first input line
    // take no input.
    auto chainFor = [&t, &table] (int k) {
        const int stage = stageFeeding (k, table);
        return (k % 2) == 0 ? t.chainL[stage].s : t.chainR[stage].s;
    };

    if (table.lineForm == LineForm::split)
    {
        // Entry segments, the input added at their ends; the first lines pass on unchanged.
        for (int k = table.firstInputLine; k < kLines; ++k)
        {
            DelayLine& seg = e.entrySegments[k];
            seg.exchangeBlock (t.line[k].s, n, t.entryLength[k], chainFor (k));
            seg.advance (n);
        }
        dampAndTap (e, table, n);
        for (int k = 0; k < kFirstModulatedLine; ++k)
            e.mainSegments[k].exchangeBlock (t.line[k].s, n, t.mainLength[k], nullptr);
        for (int k = kFirstModulatedLine; k < kLines; ++k)
            e.mainSegments[k].writeBlock (t.line[k].s, n);
        readModulatedLines (e, m, n);
    }
    else
    {
        // The previous block enters every line, then the diffused input joins part-way along
        // and travels the rest of the line before it is read out.
        for (int k = 0; k < kLines; ++k)
            e.mainSegments[k].writeBlock (t.line[k].s, n);
        for (int k = table.firstInputLine; k < kLines; ++k)
            e.mainSegments[k].addBlock (chainFor (k), n, injectionDepth (t, k));
        for (int k = 0; k < kFirstModulatedLine; ++k)
            e.mainSegments[k].readBlock (t.line[k].s, n, t.mainLength[k], 1.0f);
        readModulatedLines (e, m, n);
        dampAndTap (e, table, n);
    }
    for (int k = 0; k < kLines; ++k)
        e.mainSegments[k].advance (n);

    tank32Mix (t, n, table.coupling);
}

} // namespace corvane
