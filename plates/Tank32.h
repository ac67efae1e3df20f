#pragma once

// The 32-line tank family: two input diffusion chains feeding 32 lines in groups of four, with
// three-band damping per line, modulated reads on lines 16..31 from four LFOs, and a 16-point
// Hadamard mixing of the even and of the odd lines, after which each even/odd pair is exchanged
// or rotated. A line is either split (an entry segment, the input added at its end, the damping,
// a main segment) or single (one delay with the input added part-way along, then the damping).
// A member type is one Tank32Table (data) plus its frame profile.

#include "DecayTable.h"
#include "PlateProfile.h"

namespace corvane
{

struct TankState;

// What happens to each even/odd line pair after the two 16-point mixings.
enum class PairCoupling
{
    exchange, // the groups swap completely each pass
    rotate,   // each pair turns by pairRotationRadians, so the groups trade only part of their energy
};

// How each line is built.
enum class LineForm
{
    split,  // entry segment, damping, main segment
    single, // one delay, the input joining at the running sum of stage g + 2 of group g
};

struct Tank32Table
{
    // Size law: lineLength[k] = topLength q^(k-31) sizeScale, q = ratioBase^(1/31),
    // sizeScale = (sizeScaleBase + sizeScaleSlope x) fs / 48000. No block latency is taken off.
    float topLength;
    float ratioBase;
    float sizeScaleBase;
    float sizeScaleSlope;
    float diffusionScale;    // diffusion stage lengths relative to the lines they follow
    int diffusionLineStride; // stage j follows line stride j (left chain) and stride j + 1 (right)

    float diffusionGain1;    // stages 0..2
    float diffusionGain2;    // stages 3..9
    float mixScale;          // 1/4: the 16-point Hadamard stays energy preserving
    float dampCornerHz[3];
    float outputGainScale;   // outputGain = scale sqrt(total / outputGainRefLength)
    float outputGainRefLength;

    int firstInputLine;      // lines below take neither input nor entry delay ...
    int inputStageOffset;    // ... group g of four lines hearing diffusion stage g + inputStageOffset
    int outputLineLeft;
    int outputLineRight;
    PairCoupling coupling;
    double pairRotationRadians;

    // Decay tables: seconds for the low band and the two upper shelves, and the frame's tone gains.
    DecayTable lowSeconds;
    DecayTable high1Seconds;
    DecayTable high2Seconds;
    DecayTable toneLowBelow;
    DecayTable toneLowAbove;
    DecayTable toneHighAbove;

    LineForm lineForm = LineForm::split;
    // Limit of (sizeScaleBase + sizeScaleSlope x): Aluminum's Size stops growing just below 100 %.
    float sizeScaleLimit = 1.0e9f;
    // Lithium's size scale is computed in single precision, the others' in double; at some Sizes
    // and rates the two differ by a unit that moves a line length across an integer.
    bool sizeScaleInSinglePrecision = false;
};

// Gains, damping coefficients and pair rotation for the internal rate; limits the lines' memory.
void tank32Constants (PlateEngine& e, const Tank32Table& table);
// Line lengths, diffusion delays and the read lengths for engine.sizeFactor, then tank32Decay.
void tank32Size (PlateEngine& e, const Tank32Table& table);
// Damping gains, output gain and the frame's tone gains for engine.decaySeconds.
void tank32Decay (PlateEngine& e, const Tank32Table& table);
// One block: modulation, diffusion, the lines, damping, output taps and mixing (both kernels).
void tank32Step (PlateEngine& e, const Tank32Table& table, const float* inL, const float* inR, bool highRate);

// The mixing of the 32 lines in place: scale, butterflies at line strides 2, 4, 8, 16, then each
// pair exchanged or rotated (t.pairRotation). `plain` is one sample at a time; the vector paths
// give the same bits.
enum class MixForm { plain, fastest };
void tank32Mix (TankState& t, int n, PairCoupling coupling, MixForm form = MixForm::fastest);

// How long the tank takes to fall 60 dB at engine.decaySeconds (for the host's tail).
float tank32RingSeconds (const PlateEngine& e, const Tank32Table& table);

// Binds one table to the routine slots of a PlateTypeDef.
template <const Tank32Table& Table>
struct Tank32Routines
{
    static void constants (PlateEngine& e) { tank32Constants (e, Table); }
    static void size (PlateEngine& e) { tank32Size (e, Table); }
    static void decay (PlateEngine& e) { tank32Decay (e, Table); }
    static void step (PlateEngine& e, const float* l, const float* r, bool highRate) { tank32Step (e, Table, l, r, highRate); }
    static float ring (const PlateEngine& e) { return tank32RingSeconds (e, Table); }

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
        def.ringSeconds = &ring;
        return def;
    }
};

// Copper's table is in Copper.h: the later members start from it.
extern const Tank32Table kAluminumTank;
extern const Tank32Table kUnobtaniumTank;
extern const Tank32Table kLithiumTank;
extern const PlateTypeDef kCopperType;
extern const PlateTypeDef kAluminumType;
extern const PlateTypeDef kUnobtaniumType;
extern const PlateTypeDef kLithiumType;

} // namespace corvane
