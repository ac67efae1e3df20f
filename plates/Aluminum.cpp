// Aluminum: medium attack, high modal density, bright. Copper's 32 lines, four LFOs and 16-point
// mixing, with every line one continuous delay and the diffused input added part-way along it
// (as Cobalt builds its lines), and a Size control that stops growing just below 100 %.

#include "Copper.h"
#include "PlateType.h"

namespace corvane
{

namespace
{
constexpr Tank32Table aluminumTank()
{
    Tank32Table t = kCopperTank;
    t.lineForm = LineForm::single;
    t.inputStageOffset = 1;     // group g hears stage g + 1, a stage earlier than Copper's
    t.ratioBase = 146.078339f;  // line 0 is 217 x sizeScale
    t.sizeScaleLimit = 2.98f;   // reached at Size 98.67 %
    t.lowSeconds = DecayTable::withHead (DecayTable::proportional (1.25f), { 0.1f });
    t.high1Seconds = DecayTable::startingWith ({ 0.6f, 0.8f, 1.0f, 1.15f, 1.25f, 1.3f }, 1.5f);
    t.high2Seconds = DecayTable::filled (0.5f);
    t.toneHighAbove = DecayTable::filled (0.41f);
    return t;
}

constexpr FrameProfile aluminumFrame()
{
    FrameProfile f = kCopperFrame;
    f.dispersionSectionsLeft = f.dispersionSectionsLeftHigh = 27;
    f.dispersionSectionsRight = f.dispersionSectionsRightHigh = 18;
    f.dispersionFreqHz = 100.0f;
    f.toneLowCornerHz = 300.0f;
    return f;
}
} // namespace

constexpr Tank32Table kAluminumTank = aluminumTank();
constexpr PlateTypeDef kAluminumType = Tank32Routines<kAluminumTank>::makeType (kAluminum, "Aluminum", aluminumFrame());

} // namespace corvane
