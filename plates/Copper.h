#pragma once

// Copper's table and frame: the first 32-line type, from which Unobtanium and Lithium are
// told as differences.

#include "ChromeTables.h"
#include "PlateProfile.h"
#include "Tank32.h"

namespace corvane
{

inline constexpr Tank32Table kCopperTank = {
    31699.0f,        // topLength
    132.631805f,     // ratioBase: line 0 is 239 x sizeScale
    1.5f, 1.5f,      // sizeScaleBase, sizeScaleSlope
    0.117f,          // diffusionScale
    4,               // diffusionLineStride: the chains follow the first line of each group
    0.75f, 0.618f,   // diffusionGain1, diffusionGain2
    0.25f,           // mixScale
    { 300.0f, 3900.0f, 8500.0f },
    0.9f, 115800.0f, // outputGainScale, outputGainRefLength
    2,               // firstInputLine: lines 0 and 1 are the output taps and take no input
    2,               // inputStageOffset: group g hears stage g + 2, lines 2 and 3 stage 2
    1, 0,            // outputLineLeft, outputLineRight
    PairCoupling::exchange, 0.0,
    // lowSeconds (Chrome's), high1Seconds, high2Seconds
    kChromeLowSeconds,
    DecayTable::startingWith ({ 0.8f, 0.82f, 0.85f, 0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 1.2f, 1.3f, 1.5f }, 1.6f),
    DecayTable::filled (0.67f),
    // toneLowBelow, toneLowAbove, and toneHighAbove: the output keeps only what is below the
    // high tone corner
    DecayTable::startingWith ({ 0.41f, 0.618f, 0.93f }, 1.0f),
    DecayTable::filled (1.0f),
    DecayTable::filled (0.0f),
};

inline constexpr FrameProfile kCopperFrame = {
    1.0f,     // wetScale
    2128.0f,  // inputAllpassFreqHz
    20, 30,   // dispersion sections left, right
    20, 30,   // ... in the high-rate kernel
    false,    // exchangeAfterDispersion
    150.0f,   // dispersionFreqHz
    250.0f, 3600.0f, // tone corners
    32,       // blockSamples
    1, 2,     // conversion stages: normal, high rate
    false,    // monoInput
    {}, {},   // no host-rate stages but the soft clip
};

} // namespace corvane
