#pragma once

// The "split 16-line" tank family: two input diffusion chains feeding 16 lines, each line an
// entry segment and a main segment with three-band damping between them, Hadamard mixing of
// the even and the odd lines with a pair exchange, and modulated reads on lines 8..15.
// A member type is one SplitTankTable (data) plus its frame profile.

#include "DecayTable.h"
#include "PlateProfile.h"

namespace corvane
{

struct SplitTankTable
{
    // Size law: lineLength[k] = topLength q^(k-15) sizeScale + lengthOffset, q = ratioBase^(1/31),
    // sizeScale = (sizeScaleBase + sizeScaleSlope x) fs / 48000.
    float topLength;
    float ratioBase;
    float lengthOffsetSamples;  // -32 removes the block latency that every loop adds
    float sizeScaleBase;
    float sizeScaleSlope;
    float diffusionScale;       // diffusion stage lengths relative to the lines they follow

    float diffusionGain1;       // stages 0..2
    float diffusionGain2;       // stages 3..9
    float mixScale;             // 1/sqrt(8): the 8x8 Hadamard blocks stay energy preserving
    float dampCornerHz[3];
    float earlyTapGain;
    float outputGainScale;      // outputGain = scale sqrt(total / outputGainRefLength)
    float outputGainRefLength;

    int firstInputPair;         // pairs from this one on take diffusion input
    int outputLineLeft;
    int outputLineRight;

    // Decay tables: seconds for the low band and the two upper shelves, and the frame's tone gains.
    DecayTable lowSeconds;
    DecayTable high1Seconds;
    DecayTable high2Seconds;
    DecayTable toneLowBelow;
    DecayTable toneLowAbove;
    DecayTable toneHighAbove;
};

void splitTankConstants (PlateEngine& e, const SplitTankTable& table);
void splitTankSize (PlateEngine& e, const SplitTankTable& table);
void splitTankDecay (PlateEngine& e, const SplitTankTable& table);
void splitTankStep (PlateEngine& e, const SplitTankTable& table, const float* inL, const float* inR, bool highRate);

struct TankState;
// Ways to run the lines' three-stage damping; all give the same bits. `fastest` picks the
// widest this CPU has; `eightLines` falls back to `fourLines` where AVX is missing.
// `lines` (a multiple of 8) is 16 here and 32 for the 32-line family.
enum class DampingForm { plain, fourLines, eightLines, fastest };
void splitTankDampLines (TankState& t, int n, bool thirdStage, DampingForm form, int lines = 16);
// Whether `eightLines` runs as itself on this CPU.
bool splitTankHasEightLineDamping();

// Binds one table to the routine slots of a PlateTypeDef.
template <const SplitTankTable& Table>
struct SplitTankRoutines
{
    static void constants (PlateEngine& e) { splitTankConstants (e, Table); }
    static void size (PlateEngine& e) { splitTankSize (e, Table); }
    static void decay (PlateEngine& e) { splitTankDecay (e, Table); }
    static void step (PlateEngine& e, const float* l, const float* r, bool highRate) { splitTankStep (e, Table, l, r, highRate); }

    static constexpr PlateTypeDef makeType (int type, const char* name, const FrameProfile& frame)
    {
        PlateTypeDef def;
        def.type = type;
        def.name = name;
        def.frame = frame;
        def.setConstants = &constants;
        def.sizeUpdate = &size;
        def.decayUpdate = &decay;
        def.tankStep = &step;
        return def;
    }
};

extern const SplitTankTable kChromeTank;
extern const PlateTypeDef kChromeType;

} // namespace corvane
