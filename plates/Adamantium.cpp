// Adamantium: mono input, medium attack, bright, airy. The split 16-line network at the full
// host rate in 64-sample blocks, with the channels exchanged after the dispersion.

#include "AdamantiumTables.h"
#include "PlateType.h"
#include "PlateTypes.h"
#include "SplitTank.h"

namespace corvane
{

constexpr Tank16Table kAdamantiumTank = {
    16547.0f,        // topLength
    120.78102f,      // ratioBase
    -64.0f,          // lengthOffsetSamples: the loops' block latency is 64 samples here
    0.5, 0.5,        // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    0.69999999f, 0.618f, // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 200.0f, 3600.0f, 8000.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    1, 1,            // firstInputPair, inputStageOffset: lines 0 and 1 are the output taps and
                     // take no input; pair 1 + j hears stage 2 + j
    0, 1,            // outputLineLeft, outputLineRight (before the exchange)
    0.0f,            // mainLengthOffsetSamples
    false,           // thirdDampingAtHighRate
    kChromeLowSeconds,
    kAdamantiumHigh1Seconds,
    kAdamantiumHigh2Seconds,
    kChromeToneLowBelow,
    kChromeToneLowAbove,
    kAdamantiumToneHighAbove,
};

namespace
{
constexpr FrameProfile kAdamantiumFrame = {
    1.5f,     // wetScale
    25.0f,    // inputAllpassFreqHz
    30, 18,   // dispersion sections left, right
    27, 18,   // ... in the high-rate kernel
    true,     // exchangeAfterDispersion
    180.0f,   // dispersionFreqHz
    300.0f, 8000.0f, // tone corners
    64,       // blockSamples
    0, 1,     // conversion stages: the tank runs at the host rate, or at half of it above 50 kHz
    true,     // monoInput
    kFullRateStages, kFullRateStages,
};
} // namespace

constexpr PlateTypeDef kAdamantiumType = SplitTankRoutines<kAdamantiumTank>::makeType (kAdamantium, "Adamantium", kAdamantiumFrame);

} // namespace corvane
