// Radium: parallel stereo, medium attack, bright. Adamantium's full-rate network with Chrome's
// lengths and a true stereo input: each input feeds its own chain through its own pre-delay.

#include "AdamantiumTables.h"
#include "PlateType.h"
#include "PlateTypes.h"
#include "SplitTank.h"

namespace corvane
{

constexpr Tank16Table kRadiumTank = {
    15989.0f,        // topLength
    116.70803f,      // ratioBase
    -64.0f,          // lengthOffsetSamples: the loops' block latency is 64 samples here
    0.5, 0.5,        // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    0.75f, 0.618f,   // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 200.0f, 3600.0f, 8000.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    1, 1,            // firstInputPair, inputStageOffset: lines 0 and 1 are the output taps and
                     // take no input; pair 1 + j hears stage 2 + j
    0, 1,            // outputLineLeft, outputLineRight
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
constexpr FrameProfile kRadiumFrame = {
    1.5f,     // wetScale
    25.0f,    // inputAllpassFreqHz
    30, 18,   // dispersion sections left, right
    27, 18,   // ... in the high-rate kernel
    false,    // exchangeAfterDispersion
    180.0f,   // dispersionFreqHz
    300.0f, 8000.0f, // tone corners
    64,       // blockSamples
    0, 1,     // conversion stages: the tank runs at the host rate, or at half of it above 50 kHz
    false,    // monoInput: true stereo
    kFullRateStages, kFullRateStages,
};
} // namespace

constexpr PlateTypeDef kRadiumType = SplitTankRoutines<kRadiumTank>::makeType (kRadium, "Radium", kRadiumFrame);

} // namespace corvane
