#pragma once

// Copper's table and frame: the first 32-line type, from which Unobtanium and Lithium are
// told as differences.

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
    1, 0,            // outputLineLeft, outputLineRight
    PairCoupling::exchange, 0.0,
    // lowSeconds
    { { 0.1f, 1.0f, 2.0f, 3.1f, 4.5f, 6.0f, 8.0f, 9.3f, 10.5f, 12.0f, 14.0f,
        15.4f, 16.8f, 18.2f, 19.6f, 21.0f, 22.4f, 23.8f, 25.2f, 26.6f, 28.0f,
        29.4f, 30.8f, 32.2f, 33.6f, 35.0f, 36.4f, 37.8f, 39.2f, 40.6f, 42.0f } },
    // high1Seconds
    { { 0.8f, 0.82f, 0.85f, 0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 1.2f, 1.3f, 1.5f,
        1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f,
        1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f } },
    // high2Seconds
    { { 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f,
        0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f,
        0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f, 0.67f } },
    // toneLowBelow
    { { 0.41f, 0.618f, 0.93f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    // toneLowAbove
    { { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    // toneHighAbove: the output keeps only what is below the high tone corner
    { { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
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
};

} // namespace corvane
