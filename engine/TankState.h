#pragma once

#include "AlignedArray.h"

#include <cstdint>

namespace corvane
{

constexpr int kMaxTankLines = 32;
constexpr int kMaxTankBlock = 64; // internal samples per block of the 64-sample types
constexpr int kDiffusionStages = 10;

struct alignas (kCacheLineBytes) TankBlock
{
    float s[kMaxTankBlock];
};

// Per-line values and block signals shared by the tank families; each family documents
// which entries it uses. Lengths are in internal-rate samples.
struct TankState
{
    // Signals
    TankBlock line[kMaxTankLines];      // one block per line, the feedback state between blocks
    TankBlock chainL[kDiffusionStages]; // diffusion stage outputs
    TankBlock chainR[kDiffusionStages];
    TankBlock earlyL, earlyR, outL, outR, scratch;
    alignas (kCacheLineBytes) float dampState[3][kMaxTankLines];

    // Lengths (size update)
    float lineLength[kMaxTankLines];
    int lineLengthInt[kMaxTankLines];
    int entryLength[kMaxTankLines];
    int mainLength[kMaxTankLines];
    float mainLengthMod[kMaxTankLines];
    float tapLength[kMaxTankLines];
    int diffusionDelayL[kDiffusionStages];
    int diffusionDelayR[kDiffusionStages];
    int diffusionSumL[kDiffusionStages]; // running sums of the delays: where each stage's output stands
    int diffusionSumR[kDiffusionStages];
    // Single-line family: where the diffused input joins line k, from its input.
    int injectionDepth[kMaxTankLines];
    float totalLength;

    // Gains (decay update)
    alignas (16) float lowDecayGain[kMaxTankLines];
    alignas (16) float midDecayGain[kMaxTankLines];
    alignas (16) float shelf1Ratio[kMaxTankLines];
    alignas (16) float shelf2Ratio[kMaxTankLines];
    float outputGain;

    // Constants (type initialisation)
    float mixScale;
    float earlyTapGain;
    float diffusionGain1; // stages 0..2
    float diffusionGain2; // stages 3..9
    float dampCornerHz[3];
    float dampCoef[3];

    // Modulation
    float modDepthSmoothed[4]; // modDepthA..D
    float modOffset[8];

    // Coupling of each even/odd line pair after the mixing, for the 32-line types that rotate
    // instead of exchanging: cs, sn, ms of a BlockRotation.
    float pairRotation[3];
};

} // namespace corvane
