// Steel: medium attack, dark. Chrome's split lines made longer, input into every line pair,
// the taps the other way round and a dark output tone.

#include "ChromeTables.h"
#include "PlateType.h"
#include "PlateTypes.h"
#include "SplitTank.h"

namespace corvane
{

constexpr Tank16Table kSteelTank = {
    23981.0f,        // topLength
    175.04379f,      // ratioBase (23981 / 175.04379 = 137, as Chrome)
    0.0f,            // lengthOffsetSamples: the loops keep their block of latency here ...
    0.5, 0.5,        // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    0.618f, 0.618f,  // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 360.0f, 3600.0f, 8617.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    0, 2,            // firstInputPair, inputStageOffset: pair j hears stage 2 + j, the taps stage 2
    0, 1,            // outputLineLeft, outputLineRight
    -32.0f,          // mainLengthOffsetSamples: ... and lose it in the main segments
    false,           // thirdDampingAtHighRate
    kChromeLowSeconds,
    kChromeHigh1Seconds,
    kChromeHigh2Seconds,
    kChromeToneLowBelow,
    kChromeToneLowAbove,
    DecayTable::filled (0.25f), // toneHighAbove: everything above 4 kHz at a quarter
};

namespace
{
constexpr FrameProfile kSteelFrame = {
    1.25f,    // wetScale
    3183.0f,  // inputAllpassFreqHz
    27, 18,   // dispersion sections left, right
    27, 18,   // ... in the high-rate kernel
    false,    // exchangeAfterDispersion
    100.0f,   // dispersionFreqHz
    300.0f, 4000.0f, // tone corners
    32,       // blockSamples
    1, 2,     // conversion stages: normal, high rate
    false,    // monoInput
    {}, {},   // no host-rate stages but the soft clip
};
} // namespace

constexpr PlateTypeDef kSteelType = SplitTankRoutines<kSteelTank>::makeType (kSteel, "Steel", kSteelFrame);

} // namespace corvane
