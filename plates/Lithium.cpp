// Lithium: soft attack, high modal density, dark. Copper's damping, tone, tables and frame with
// Unobtanium's lengths, much shorter diffusion chains, a narrower Size range, no input into the
// first group, exchanged output taps, and each line pair rotated by 22.5 degrees after the
// mixing instead of exchanged, so the even and odd groups trade only part of their energy.

#include "Copper.h"
#include "PlateType.h"

namespace corvane
{

namespace
{
constexpr Tank32Table lithiumTank()
{
    Tank32Table t = kCopperTank;
    t.topLength = 29567.0f;        // Unobtanium's lengths
    t.ratioBase = 123.71129608f;
    t.sizeScaleBase = 2.0f;        // sizeScale 2..4 x fs / 48000 over the Size range
    t.sizeScaleSlope = 1.0f;
    t.sizeScaleInSinglePrecision = true;
    t.diffusionLineStride = 2;     // the chains follow every second line: much shorter stages
    t.firstInputLine = 4;
    t.outputLineLeft = 0;
    t.outputLineRight = 1;
    t.coupling = PairCoupling::rotate;
    t.pairRotationRadians = 0.39269908169872414; // pi / 8
    return t;
}
} // namespace

constexpr Tank32Table kLithiumTank = lithiumTank();
constexpr PlateTypeDef kLithiumType = Tank32Routines<kLithiumTank>::makeType (kLithium, "Lithium", kCopperFrame);

} // namespace corvane
