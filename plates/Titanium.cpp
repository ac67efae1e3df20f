// Titanium: mono input, soft attack, darker, big bass decay. Osmium's single-line form at the
// full host rate in 64-sample blocks, with Chrome's lengths and no resonant peak.

#include "AdamantiumTables.h"
#include "PlateType.h"
#include "PlateTypes.h"
#include "SingleLineTank.h"

namespace corvane
{

constexpr Tank16Table kTitaniumTank = {
    15989.0f,        // topLength
    116.70803f,      // ratioBase
    -64.0f,          // lengthOffsetSamples: the loops' block latency is 64 samples here
    0.5, 0.5,        // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    0.75f, 0.618f,   // diffusionGain1, diffusionGain2
    0.35355339f,     // mixScale
    { 100.0f, 2200.0f, 8000.0f },
    0.0f,            // earlyTapGain
    1.25f, 115800.0f,
    1, 1,            // firstInputPair, inputStageOffset: lines 0 and 1 are the output taps and
                     // take no input; pair 1 + j hears stage 2 + j
    1, 0,            // outputLineLeft, outputLineRight
    0.0f,            // mainLengthOffsetSamples (split lines only)
    true,            // thirdDampingAtHighRate
    DecayTable::withHead (DecayTable::proportional (1.27f), { 0.5f }), // the bass outlasts the setting
    DecayTable::startingWith ({ 1.086f, 1.16f, 1.42f, 1.42f, 1.56f }, 1.577f),
    DecayTable::startingWith ({ 1.1f, 1.2f }, 1.3f),
    DecayTable::startingWith ({ 0.0f, 0.8f, 1.0f }, 1.5f),
    DecayTable::filled (1.0f),
    DecayTable::filled (0.5f),
};

namespace
{
constexpr FrameProfile kTitaniumFrame = {
    1.5f,     // wetScale
    25.0f,    // inputAllpassFreqHz
    27, 18,   // dispersion sections left, right
    27, 18,   // ... in the high-rate kernel
    false,    // exchangeAfterDispersion
    220.0f,   // dispersionFreqHz
    100.0f, 3500.0f, // tone corners
    64,       // blockSamples
    0, 1,     // conversion stages: the tank runs at the host rate, or at half of it above 50 kHz
    true,     // monoInput
    kFullRateStages, kFullRateStages,
};
} // namespace

constexpr PlateTypeDef kTitaniumType = SingleLineTankRoutines<kTitaniumTank>::makeType (kTitanium, "Titanium", kTitaniumFrame);

} // namespace corvane
