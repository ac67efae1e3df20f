// Chrome: medium attack, bright. The default type and the first of the split 16-line family.

#include "PlateType.h"
#include "SplitTank.h"

namespace corvane
{

constexpr SplitTankTable kChromeTank = {
    15989.0f,        // topLength
    116.70803f,      // ratioBase
    -32.0f,          // lengthOffsetSamples
    0.5f, 0.5f,      // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    0.75f, 0.618f,   // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 360.0f, 3600.0f, 8617.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    1,               // firstInputPair: lines 0 and 1 are the output taps and take no input
    1, 0,            // outputLineLeft, outputLineRight
    // lowSeconds
    { { 0.1f, 1.0f, 2.0f, 3.1f, 4.5f, 6.0f, 8.0f, 9.3f, 10.5f, 12.0f, 14.0f,
        15.4f, 16.8f, 18.2f, 19.6f, 21.0f, 22.4f, 23.8f, 25.2f, 26.6f, 28.0f,
        29.4f, 30.8f, 32.2f, 33.6f, 35.0f, 36.4f, 37.8f, 39.2f, 40.6f, 42.0f } },
    // high1Seconds
    { { 0.8f, 0.82f, 0.85f, 0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 1.2f, 1.3f, 1.5f,
        1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f,
        1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f } },
    // high2Seconds
    { { 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f,
        0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f,
        0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f } },
    // toneLowBelow
    { { 0.25f, 0.63f, 0.91f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    // toneLowAbove
    { { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    // toneHighAbove
    { { 1.0f, 1.1f, 1.15f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f,
        1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f,
        1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f } },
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
};
} // namespace

constexpr PlateTypeDef kChromeType = SplitTankRoutines<kChromeTank>::makeType (kChrome, "Chrome", kChromeFrame);

} // namespace corvane
