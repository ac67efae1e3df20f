// Osmium: mono input, soft attack, super dark, resonant, long bass decay. Cobalt's single lines
// over a wider Size range, very low damping and tone corners, a 100 Hz peak and a slow random
// amplitude modulation of the wet signal (normal-rate kernel only).

#include "PlateType.h"
#include "PlateTypes.h"
#include "SingleLineTank.h"

namespace corvane
{

constexpr Tank16Table kOsmiumTank = {
    15989.0f,        // topLength
    107.30872f,      // ratioBase
    -32.0f,          // lengthOffsetSamples
    0.5, 0.9,        // sizeScaleBase, sizeScaleSlope: 0.5 to 2.3 over Size 0..200 %
    0.117f,          // diffusionScale
    0.75f, 0.618f,   // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 100.0f, 2900.0f, 8000.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    1, 1,            // firstInputPair, inputStageOffset: lines 0 and 1 are the output taps and
                     // take no input; pair 1 + j hears stage 2 + j
    1, 0,            // outputLineLeft, outputLineRight
    0.0f,            // mainLengthOffsetSamples (split lines only)
    true,            // thirdDampingAtHighRate
    DecayTable::rising ({ 0.1f, 1.0f, 3.0f, 6.0f, 8.0f }, 2.0f), // the bass rings twice as long
    DecayTable::startingWith ({ 0.5f, 0.75f }, 0.8f),
    DecayTable::filled (0.5f),
    DecayTable::startingWith ({ 0.0f, 0.8f, 1.0f }, 1.5f), // toneLowBelow: lifted from 3 s on
    DecayTable::filled (1.0f),
    DecayTable::filled (0.67f),
};

namespace
{
// Peak, then the random amplitude modulation, soft clip and a -3 dB scale.
constexpr HostRateStages kOsmiumNormalStages = { 100.0f, 2.0f, 6.0f, -0.1f, 0.70709997f };

constexpr FrameProfile kOsmiumFrame = {
    1.5f,     // wetScale
    25.0f,    // inputAllpassFreqHz
    27, 18,   // dispersion sections left, right
    27, 18,   // ... in the high-rate kernel
    false,    // exchangeAfterDispersion
    110.0f,   // dispersionFreqHz
    100.0f, 6600.0f, // tone corners
    32,       // blockSamples
    1, 2,     // conversion stages: normal, high rate
    true,     // monoInput
    kOsmiumNormalStages,
    {},       // the high-rate kernel has the soft clip alone
};
} // namespace

constexpr PlateTypeDef kOsmiumType = SingleLineTankRoutines<kOsmiumTank>::makeType (kOsmium, "Osmium", kOsmiumFrame);

} // namespace corvane
