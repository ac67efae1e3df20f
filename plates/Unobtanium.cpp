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
    t.lowSeconds = DecayTable::withHead (DecayTable::proportional (1.25f), { 0.1f });
    t.high1Seconds = DecayTable::startingWith ({ 0.8f, 0.82f, 0.85f, 0.9f, 1.0f, 1.1f, 1.15f, 1.2f, 1.25f, 1.3f }, 1.5f);
    t.high2Seconds = DecayTable::startingWith ({ 0.67f, 0.7f, 0.75f, 0.8f }, 0.9f);
    // Unlike Copper the output keeps part of what is above the high tone corner.
    t.toneHighAbove = DecayTable::filled (0.8f);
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
