#pragma once

// What every 16-line plate shares, whichever way its lines are built: the size law, two input
// diffusion chains (left after the even lines, right after the odd ones), three-band damping
// per line, two LFOs in quadrature pairs on lines 8..15, Hadamard mixing of the even and the
// odd lines with a pair exchange, and two lines tapped as the outputs. A member type is one
// Tank16Table (data) bound to a line family: split lines (SplitTank.h) or single lines
// (SingleLineTank.h).

#include "DecayTable.h"
#include "PlateProfile.h"

namespace corvane
{

struct TankState;

struct Tank16Table
{
    // Size law: lineLength[k] = topLength q^(k-15) sizeScale + lengthOffset, q = ratioBase^(1/31),
    // sizeScale = (sizeScaleBase + sizeScaleSlope x) fs / 48000 in double precision, so the
    // constants are doubles too: Osmium's 0.9 as a float would move lengths across an integer.
    float topLength;
    float ratioBase;
    float lengthOffsetSamples;  // -32 removes the block latency that every loop adds
    double sizeScaleBase;
    double sizeScaleSlope;
    float diffusionScale;       // diffusion stage lengths relative to the lines they follow

    float diffusionGain1;       // stages 0..2
    float diffusionGain2;       // stages 3..9
    float mixScale;             // 1/sqrt(8): the 8x8 Hadamard blocks stay energy preserving
    float dampCornerHz[3];
    float earlyTapGain;
    float outputGainScale;      // outputGain = scale sqrt(total / outputGainRefLength)
    float outputGainRefLength;

    int firstInputPair;         // pairs from this one on take diffusion input ...
    int inputStageOffset;       // ... pair p hearing diffusion stage p + inputStageOffset
    int outputLineLeft;
    int outputLineRight;
    // Split lines only: added to every main segment length. Where the line length leaves the
    // block latency in (no -32 above), the main segments take it out instead.
    float mainLengthOffsetSamples;
    // The high-rate kernel runs the third damping stage too (single lines do; split lines not).
    bool thirdDampingAtHighRate;

    // Decay tables: seconds for the low band and the two upper shelves, and the frame's tone gains.
    DecayTable lowSeconds;
    DecayTable high1Seconds;
    DecayTable high2Seconds;
    DecayTable toneLowBelow;
    DecayTable toneLowAbove;
    DecayTable toneHighAbove;
};

constexpr int kTank16Lines = 16;

// Writes the table's gains and the damping coefficients for the internal rate.
void tank16Constants (PlateEngine& e, const Tank16Table& table);
// Line lengths, total, diffusion delays and their running sums for engine.sizeFactor.
void tank16Lengths (PlateEngine& e, const Tank16Table& table);
// Lets the diffusion lines use only what the current lengths need plus `marginSamples`; run
// with the lengths of the longest Size. `cleared` as DelayLine::setActiveLength.
void tank16LimitDiffusionMemory (PlateEngine& e, int marginSamples, bool cleared = false);
// Above the rate the lines were prepared for, keeps the diffusion delays within their memory
// (a stage then loops over its whole line); the running sums keep their lengths.
void tank16FitDiffusionToMemory (PlateEngine& e);
// Damping gains, output gain and the frame's tone gains for engine.decaySeconds.
void tank16Decay (PlateEngine& e, const Tank16Table& table);
// The slowest 60 dB decay of any band, in seconds, at engine.decaySeconds and the current lengths.
float tank16RingSeconds (const PlateEngine& e, const Tank16Table& table);
// Smooths the depths and advances the LFOs once; fills tank.modOffset for lines 8..15.
void tank16Modulate (PlateEngine& e);
// Both diffusion chains into tank.chainL / chainR, through the last stage that feeds a line, and
// the early taps.
void tank16Diffuse (PlateEngine& e, const Tank16Table& table, const float* inL, const float* inR, int n);
// The diffusion stage line k hears, or -1 where it takes no input.
int tank16StageFeeding (const Tank16Table& table, int k);
// Copies the two output lines (after damping) into tank.outL / outR.
void tank16TapOutputs (TankState& t, const Tank16Table& table, int n);
// Mixes the 16 line blocks for the next block's feedback.
void tank16Mix (TankState& t, int n);
// engine.tankOut = tank outputs x outputGain + early taps.
void tank16Output (PlateEngine& e, int n);

// Ways to run the lines' three-stage damping; all give the same bits. `fastest` picks the
// widest this CPU has; `sixteenLines` falls back to `eightLines` where AVX-512 is missing (or
// AVX2 is turned off), and that to `fourLines` where AVX is. `lines` (a multiple of 8) is 32
// for the 32-line family, which damps the same way.
enum class DampingForm { plain, fourLines, eightLines, sixteenLines, fastest };
void tank16DampLines (TankState& t, int n, bool thirdStage, DampingForm form = DampingForm::fastest,
                      int lines = kTank16Lines);
// Whether `eightLines` and `sixteenLines` run as themselves on this CPU.
bool tank16HasEightLineDamping();
bool tank16HasSixteenLineDamping();

// Binds a family's routines and one table to the slots of a PlateTypeDef.
template <typename Family, const Tank16Table& Table>
struct Tank16Routines
{
    static void constants (PlateEngine& e) { Family::constants (e, Table); }
    static void size (PlateEngine& e) { Family::size (e, Table); }
    static void decay (PlateEngine& e) { Family::decay (e, Table); }
    static void step (PlateEngine& e, const float* l, const float* r, bool highRate) { Family::step (e, Table, l, r, highRate); }
    static float ring (const PlateEngine& e) { return tank16RingSeconds (e, Table); }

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

} // namespace corvane
