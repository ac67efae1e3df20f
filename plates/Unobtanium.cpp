// Unobtanium: soft attack, high modal density, somewhat longer decay at high frequencies.
// Copper's tank with shorter lines, lighter early diffusion, no input into the first group, a
// higher top damping corner and decay tables that keep the top octaves ringing longer.

#include "Copper.h"
#include "PlateType.h"

namespace corvane
{

namespace
{
constexpr Tank32Table unobtaniumTank()
{
    Tank32Table t = kCopperTank;
    t.topLength = 29567.0f;
    t.ratioBase = 123.71129608f; // line 0 stays 239 x sizeScale
    t.diffusionGain1 = 0.618f;
    t.dampCornerHz[2] = 9000.0f;
    t.firstInputLine = 4; // lines 0..3 pass on unchanged; chain stage 2 feeds no line
    t.lowSeconds = { { 0.1f, 1.25f, 2.5f, 3.75f, 5.0f, 6.25f, 7.5f, 8.75f, 10.0f, 11.25f, 12.5f,
                       13.75f, 15.0f, 16.25f, 17.5f, 18.75f, 20.0f, 21.25f, 22.5f, 23.75f, 25.0f,
                       26.25f, 27.5f, 28.75f, 30.0f, 31.25f, 32.5f, 33.75f, 35.0f, 36.25f, 37.5f } };
    t.high1Seconds = { { 0.8f, 0.82f, 0.85f, 0.9f, 1.0f, 1.1f, 1.15f, 1.2f, 1.25f, 1.3f, 1.5f,
                         1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f,
                         1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f } };
    t.high2Seconds = { { 0.67f, 0.7f, 0.75f, 0.8f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f,
                         0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f,
                         0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f } };
    // Unlike Copper the output keeps part of what is above the high tone corner.
    t.toneHighAbove = { { 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f,
                          0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f,
                          0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f } };
    return t;
}

constexpr FrameProfile unobtaniumFrame()
{
    FrameProfile f = kCopperFrame;
    f.dispersionFreqHz = 100.0f;
    f.toneHighCornerHz = 3900.0f;
    return f;
}
} // namespace

constexpr Tank32Table kUnobtaniumTank = unobtaniumTank();
constexpr PlateTypeDef kUnobtaniumType =
    Tank32Routines<kUnobtaniumTank>::makeType (kUnobtanium, "Unobtanium", unobtaniumFrame());

} // namespace corvane
