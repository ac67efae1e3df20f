// Brass: sharp attack, bright tone. Cobalt's single lines with input into every pair, one
// diffusion stage earlier, and no peak.

#include "ChromeTables.h"
#include "PlateType.h"
#include "PlateTypes.h"
#include "SingleLineTank.h"

namespace corvane
{

constexpr Tank16Table kBrassTank = {
    15989.0f,        // topLength
    116.70803f,      // ratioBase
    -32.0f,          // lengthOffsetSamples
    0.5, 0.5,        // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    0.75f, 0.618f,   // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 120.0f, 3600.0f, 9000.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    0, 1,            // firstInputPair, inputStageOffset: pair j hears stage 1 + j, the taps stage 1
    0, 1,            // outputLineLeft, outputLineRight
    0.0f,            // mainLengthOffsetSamples (split lines only)
    true,            // thirdDampingAtHighRate
    DecayTable::withHead (kChromeLowSeconds, { 0.5f, 1.0f, 2.0f }),
    kChromeHigh1Seconds,
    DecayTable::filled (0.5f),
    DecayTable::startingWith ({ 0.25f, 0.65f, 0.93f }, 1.0f),
    DecayTable::filled (1.0f),
    DecayTable::filled (0.5f),
};

namespace
{
constexpr FrameProfile kBrassFrame = {
    1.25f,    // wetScale
    3183.0f,  // inputAllpassFreqHz
    30, 20,   // dispersion sections left, right
    30, 20,   // ... in the high-rate kernel
    false,    // exchangeAfterDispersion
    150.0f,   // dispersionFreqHz
    250.0f, 3600.0f, // tone corners
    32,       // blockSamples
    1, 2,     // conversion stages: normal, high rate
    false,    // monoInput
    {}, {},   // no host-rate stages but the soft clip
};
} // namespace

constexpr PlateTypeDef kBrassType = SingleLineTankRoutines<kBrassTank>::makeType (kBrass, "Brass", kBrassFrame);

} // namespace corvane
