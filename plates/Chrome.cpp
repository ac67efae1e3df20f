// Chrome: medium attack, bright. The default type and the first of the split 16-line family.

#include "ChromeTables.h"
#include "PlateType.h"
#include "PlateTypes.h"
#include "SplitTank.h"

namespace corvane
{

constexpr Tank16Table kChromeTank = {
    15989.0f,        // topLength
    116.70803f,      // ratioBase
    -32.0f,          // lengthOffsetSamples
    0.5, 0.5,        // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    0.75f, 0.618f,   // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 360.0f, 3600.0f, 8617.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    1, 1,            // firstInputPair, inputStageOffset: lines 0 and 1 are the output taps and
                     // take no input; pair 1 + j hears stage 2 + j
    1, 0,            // outputLineLeft, outputLineRight
    0.0f,            // mainLengthOffsetSamples
    false,           // thirdDampingAtHighRate
    kChromeLowSeconds,
    kChromeHigh1Seconds,
    kChromeHigh2Seconds,
    kChromeToneLowBelow,
    kChromeToneLowAbove,
    kChromeToneHighAbove,
};

namespace
{
constexpr FrameProfile kChromeFrame = {
    1.5f,     // wetScale
    3183.0f,  // inputAllpassFreqHz
    27, 18,   // dispersion sections left, right
    27, 18,   // ... in the high-rate kernel
    false,    // exchangeAfterDispersion
    100.0f,   // dispersionFreqHz
    300.0f, 3600.0f, // tone corners
    32,       // blockSamples
    1, 2,     // conversion stages: normal, high rate
    false,    // monoInput
    {}, {},   // no host-rate stages but the soft clip
};
} // namespace

constexpr PlateTypeDef kChromeType = SplitTankRoutines<kChromeTank>::makeType (kChrome, "Chrome", kChromeFrame);

} // namespace corvane
