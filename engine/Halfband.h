#pragma once

#include "AlignedArray.h"
#include "Filters.h"

namespace corvane
{

// First-order allpass in the polyphase branches. `dn` is a tiny offset whose sign flips after
// every block, which keeps the recursion out of subnormal numbers without flush-to-zero.
struct AllpassSection
{
    float coef = 0.0f;
    float w1 = 0.0f;
    float dn = 1.0e-15f;
};

// Shared layout of the two polyphase IIR halfband resamplers: 4 sections per branch.
struct HalfbandBase
{
    static constexpr int kStages = 4;
    static constexpr int kOrder = 8;

    AllpassSection sections[12]; // 0..5 branch A, 6..11 branch B; four of each used
    float previous = 0.0f;
    WorkBuffer scratchA, scratchB;

    HalfbandBase();
    void clear();

protected:
    // Runs branch A over a and branch B over b, in place, and flips the offsets.
    void runBranches (float* a, float* b, int n);
};

struct HalfbandDecimator : HalfbandBase
{
    // in: 2n samples, out: n samples (n <= 64).
    void run (const float* in, float* out, int n);
};

struct HalfbandInterpolator : HalfbandBase
{
    // in: n samples, out: 2n samples (n <= 64); in place is fine.
    void run (const float* in, float* out, int n);
};

// Left and right resamplers of one stage run together: the four branch recursions (A and B of
// each channel) share one vector, so each sample costs one vector step per section.
// Same arithmetic as running each resampler on its own. In place is fine.
void runDecimatorPair (HalfbandDecimator& left, HalfbandDecimator& right, float* l, float* r, int n);
void runInterpolatorPair (HalfbandInterpolator& left, HalfbandInterpolator& right, float* l, float* r, int n);

// The same over `blocks` consecutive frame blocks of `n` outputs (decimator) or inputs
// (interpolator) each in one pass; the offsets flip after every block, as with one call per
// block. The decimator runs in place; the interpolator's output may start exactly n * blocks
// samples before its input, or not overlap it at all.
void runDecimatorPairBlocks (HalfbandDecimator& left, HalfbandDecimator& right, float* l, float* r, int n, int blocks);
// With `tone`, its shelves run on the input first, in the same pass: their recursions overlap
// with the resampler's instead of taking a pass of their own.
void runInterpolatorPairBlocks (HalfbandInterpolator& left, HalfbandInterpolator& right, const float* inL,
                                const float* inR, float* outL, float* outR, int n, int blocks,
                                ToneShelves* tone = nullptr);

} // namespace corvane
