// Cobalt: soft attack, dark, resonant. The first of the single-line family: Chrome's lengths
// and mixing, the input joining each line part-way along, and a peak at 230 Hz on the wet signal.

#include "ChromeTables.h"
#include "PlateType.h"
#include "PlateTypes.h"
#include "SingleLineTank.h"

namespace corvane
{

constexpr Tank16Table kCobaltTank = {
    15989.0f,        // topLength
    116.70803f,      // ratioBase
    -32.0f,          // lengthOffsetSamples
    0.5, 0.5,        // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    0.75f, 0.618f,   // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 770.0f, 3600.0f, 9000.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    1, 1,            // firstInputPair, inputStageOffset: lines 0 and 1 are the output taps and
                     // take no input; pair 1 + j hears stage 2 + j
    1, 0,            // outputLineLeft, outputLineRight
    0.0f,            // mainLengthOffsetSamples (split lines only)
    true,            // thirdDampingAtHighRate
    DecayTable::withHead (kChromeLowSeconds, { 0.1f, 0.7f, 1.8f }),
    DecayTable::startingWith ({ 1.2f, 1.25f, 1.3f, 1.35f, 1.4f, 1.45f, 1.5f, 1.5f, 1.52f, 1.55f }, 1.6f),
    DecayTable::filled (0.67f),
    DecayTable::startingWith ({ 0.0f, 0.4f, 0.8f }, 1.0f), // toneLowBelow: thin for short decays
    DecayTable::filled (1.0f),
    DecayTable::filled (0.5f),
};

namespace
{
constexpr HostRateStages kCobaltPeak = { 230.0f, 0.5f, 4.0f, 0.0f, 1.0f };

constexpr FrameProfile kCobaltFrame = {
    1.5f,     // wetScale
    3183.0f,  // inputAllpassFreqHz
    27, 18,   // dispersion sections left, right
    27, 18,   // ... in the high-rate kernel
    false,    // exchangeAfterDispersion
    100.0f,   // dispersionFreqHz
    400.0f, 3600.0f, // tone corners
    32,       // blockSamples
    1, 2,     // conversion stages: normal, high rate
    false,    // monoInput
    kCobaltPeak, kCobaltPeak, // the peak in both kernels
};
} // namespace

constexpr PlateTypeDef kCobaltType = SingleLineTankRoutines<kCobaltTank>::makeType (kCobalt, "Cobalt", kCobaltFrame);

} // namespace corvane
