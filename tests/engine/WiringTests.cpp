// How each plate type is wired, written out per type from its design: which diffusion stage
// feeds which line, which lines are the outputs, which kernel runs the third damping stage,
// mono or stereo input, and how the 32 lines are coupled. Checked on the tank itself, so a
// type bound to another type's rule fails here even where its lengths and gains are right.

#include "Copper.h"
#include "EngineTestSupport.h"
#include "PlateTypes.h"
#include "SingleLineTank.h"
#include "SplitTank.h"
#include "Tank32.h"
#include "TankState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace
{
enum class Lines { split16, single16, split32, single32 };

constexpr int no = -1; // a line that takes no input

struct Wiring
{
    int type;
    Lines lines;
    float diffusionGain1, diffusionGain2; // stages 0..2, 3..9
    std::vector<int> stageFeeding;        // per line: the chain stage added into it
    int outputLineLeft, outputLineRight;
    bool thirdDampingAtHighRate;
};

// The 16-line types. Chrome's rule: pair 1 + j hears stage 2 + j and lines 0 and 1 take no input;
// the single-line types inject the same stages part-way along their lines. Steel feeds every
// pair one stage later than Brass does.
const std::vector<int> kFromPairOne = { no, no, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8 };
const Wiring kTank16Wiring[] = {
    { kChrome, Lines::split16, 0.75f, 0.618f, kFromPairOne, 1, 0, false },
    { kSteel, Lines::split16, 0.618f, 0.618f, { 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9 }, 0, 1, false },
    { kCobalt, Lines::single16, 0.75f, 0.618f, kFromPairOne, 1, 0, true },
    { kBrass, Lines::single16, 0.75f, 0.618f, { 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8 }, 0, 1, true },
    { kOsmium, Lines::single16, 0.75f, 0.618f, kFromPairOne, 1, 0, true },
    { kAdamantium, Lines::split16, 0.7f, 0.618f, kFromPairOne, 0, 1, false },
    { kTitanium, Lines::single16, 0.75f, 0.618f, kFromPairOne, 1, 0, true },
    { kRadium, Lines::split16, 0.75f, 0.618f, kFromPairOne, 0, 1, false },
};

// The 32-line types: lines 2 and 3, then groups of four lines (g = 1..7) hearing one stage each.
std::vector<int> groups (int linesTwoAndThree, int groupOne)
{
    std::vector<int> s = { no, no, linesTwoAndThree, linesTwoAndThree };
    for (int g = 1; g < 8; ++g)
        s.insert (s.end(), 4, groupOne + g - 1);
    return s;
}

const Wiring kTank32Wiring[] = {
    { kCopper, Lines::split32, 0.75f, 0.618f, groups (2, 3), 1, 0, true },
    { kAluminum, Lines::single32, 0.75f, 0.618f, groups (1, 2), 1, 0, true },
    { kUnobtanium, Lines::split32, 0.618f, 0.618f, groups (no, 3), 1, 0, true },
    { kLithium, Lines::split32, 0.75f, 0.618f, groups (no, 3), 0, 1, true },
};

void PrintTo (const Wiring& w, std::ostream* os)
{
    *os << plateTypeName (w.type);
}

std::string nameOf (const ::testing::TestParamInfo<Wiring>& info)
{
    return plateTypeName (info.param.type);
}

bool isSplit (Lines lines)
{
    return lines == Lines::split16 || lines == Lines::split32;
}

// The delay holding what line k carries into its damping: a split line's entry segment, or a
// single line as a whole.
DelayLine& lineBeforeDamping (PlateEngine& e, Lines lines, int k)
{
    switch (lines)
    {
        case Lines::split16: return SplitTank::entrySegment (e, k);
        case Lines::single16: return SingleLineTank::line (e, k);
        case Lines::split32: return e.entrySegments[k];
        case Lines::single32: break;
    }
    return e.mainSegments[k];
}

// Where line k's damped signal is written: a split line's main segment (single lines write
// their input before the damping instead).
DelayLine& mainSegment (PlateEngine& e, int k)
{
    return e.mainSegments[k];
}

// An allpass's direct path is -g, so an impulse leaves stage s of a chain at once, scaled by
// the product of the direct paths of stages 0..s.
double chainDirectPath (const Wiring& w, int stage)
{
    double v = 1.0;
    for (int s = 0; s <= stage; ++s)
        v *= -(double) (s < 3 ? w.diffusionGain1 : w.diffusionGain2);
    return v;
}

// The damping's first sample after an impulse from rest, per line: each one-pole takes its
// coefficient's share at once.
double dampingFirstSample (const TankState& t, int k, bool thirdStage)
{
    const double c1 = t.dampCoef[0], c2 = t.dampCoef[1], c3 = t.dampCoef[2];
    double v = (1.0 - c1) * t.midDecayGain[k] + c1 * t.lowDecayGain[k];
    v *= c2 + (1.0 - c2) * t.shelf1Ratio[k];
    if (thirdStage)
        v *= c3 + (1.0 - c3) * t.shelf2Ratio[k];
    return v;
}

double energy (const DelayLine& line)
{
    double sum = 0.0;
    for (int i = 0; i < line.activeCapacity(); ++i)
        sum += (double) line.data()[i] * line.data()[i];
    return sum;
}

// The type at 48 kHz and its defaults, from rest.
struct TypedEngine
{
    PlateEngine e;
    int n;

    explicit TypedEngine (int type)
    {
        setDefaults (e);
        setPlain (e, kType, (float) type + 1.0f);
        e.prepare (48000);
        n = e.current->frame.blockSamples;
    }

    void step (const float* inL, const float* inR, bool highRate) { e.current->tankStep (e, inL, inR, highRate); }
};

// One block of an impulse into one chain from rest: every line that chain feeds holds that
// stage's direct path at once, where the line takes its input; every other line stays silent.
void checkInputStages (const Wiring& w)
{
    const int lines = (int) w.stageFeeding.size();
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (side == 0 ? "left input" : "right input");
        TypedEngine t (w.type);
        ASSERT_EQ (t.e.type, w.type);
        std::vector<float> impulse (kMaxTankBlock, 0.0f), silence (kMaxTankBlock, 0.0f);
        impulse[0] = 1.0f;
        t.step (side == 0 ? impulse.data() : silence.data(), side == 0 ? silence.data() : impulse.data(), false);

        for (int k = 0; k < lines; ++k)
        {
            const int stage = (k % 2 == side) ? w.stageFeeding[k] : no;
            // Split lines: the newest block of the main segment, after the damping. Single lines:
            // the input block where it joined, before any damping.
            DelayLine& held = isSplit (w.lines) ? mainSegment (t.e, k) : lineBeforeDamping (t.e, w.lines, k);
            if (stage == no)
            {
                EXPECT_EQ (energy (held), 0.0) << "line " << k << " takes no input from this side";
                continue;
            }
            const int* sums = side == 0 ? t.e.tank.diffusionSumL : t.e.tank.diffusionSumR;
            const int delay = isSplit (w.lines) ? t.n : sums[stage + 1] + t.n;
            std::vector<float> block (t.n);
            held.readBlock (block.data(), t.n, delay, 1.0f);
            const double damping = isSplit (w.lines) ? dampingFirstSample (t.e.tank, k, true) : 1.0;
            const double expected = chainDirectPath (w, stage) * damping;
            EXPECT_NEAR (block[0], expected, 1e-5 * std::abs (expected)) << "line " << k << ", stage " << stage;
            // Nothing else anywhere in the line.
            double inBlock = 0.0;
            for (float x : block)
                inBlock += (double) x * x;
            EXPECT_NEAR (energy (held), inBlock, 1e-9 * inBlock) << "line " << k;
        }
    }
}

// Lines 0 and 1 given different signals just before their damping: the outputs carry the
// taps the type names, damped by the stages its kernel runs, times the output gain.
void checkOutputTaps (const Wiring& w)
{
    const std::vector<float> silence (kMaxTankBlock, 0.0f);
    const float tapValue[2] = { 1.0f, -0.5f };
    for (bool highRate : { false, true })
    {
        SCOPED_TRACE (highRate ? "high-rate kernel" : "normal kernel");
        TypedEngine t (w.type);
        for (int k = 0; k < 2; ++k)
        {
            std::vector<float> block (t.n, 0.0f);
            block[0] = tapValue[k];
            // A line without an entry delay passes its block on; one with a delay reads it back
            // from where the block would have entered; a single line from its full length.
            t.e.tank.line[k].s[0] = tapValue[k];
            const int readDelay = isSplit (w.lines) ? t.e.tank.entryLength[k]
                                  : w.lines == Lines::single16 ? t.e.tank.lineLengthInt[k]
                                                               : t.e.tank.mainLength[k];
            lineBeforeDamping (t.e, w.lines, k).addBlock (block.data(), t.n, readDelay);
        }
        t.step (silence.data(), silence.data(), highRate);

        const bool third = ! highRate || w.thirdDampingAtHighRate;
        const int taps[2] = { w.outputLineLeft, w.outputLineRight };
        const float* outs[2] = { t.e.tankOutL.data(), t.e.tankOutR.data() };
        for (int side = 0; side < 2; ++side)
        {
            const int k = taps[side];
            const double expected = tapValue[k] * dampingFirstSample (t.e.tank, k, third) * t.e.tank.outputGain;
            EXPECT_NEAR (outs[side][0], expected, 1e-5 * std::abs (expected)) << (side == 0 ? "left" : "right") << " output";
        }
    }
}

struct Tank16Wiring : ::testing::TestWithParam<Wiring> {};
struct Tank32Wiring : ::testing::TestWithParam<Wiring> {};
} // namespace

TEST_P (Tank16Wiring, EachLineHearsItsDiffusionStage) { checkInputStages (GetParam()); }
TEST_P (Tank16Wiring, OutputTapsAndDampingStagesPerKernel) { checkOutputTaps (GetParam()); }
TEST_P (Tank32Wiring, EachLineHearsItsDiffusionStage) { checkInputStages (GetParam()); }
TEST_P (Tank32Wiring, OutputTapsAndDampingStages) { checkOutputTaps (GetParam()); }

INSTANTIATE_TEST_SUITE_P (Types, Tank16Wiring, ::testing::ValuesIn (kTank16Wiring), nameOf);
INSTANTIATE_TEST_SUITE_P (Types, Tank32Wiring, ::testing::ValuesIn (kTank32Wiring), nameOf);

// The frame around the tank: which types sum their input to mono, which exchange the channels
// after the dispersion, and how the 32-line types couple their even and odd lines.
TEST (FrameWiring, MonoInputChannelExchangeAndPairCoupling)
{
    struct Row { int type; bool mono; bool exchangeAfterDispersion; };
    const Row rows[] = {
        { kChrome, false, false }, { kSteel, false, false }, { kCobalt, false, false }, { kBrass, false, false },
        { kCopper, false, false }, { kAluminum, false, false }, { kUnobtanium, false, false }, { kOsmium, true, false },
        { kAdamantium, true, true }, { kTitanium, true, false }, { kRadium, false, false }, { kLithium, false, false },
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE (plateTypeName (r.type));
        const PlateTypeDef* def = findPlateType (r.type);
        ASSERT_NE (def, nullptr);
        EXPECT_EQ (def->frame.exchangeAfterDispersion, r.exchangeAfterDispersion);

        // A mono type hears the left input alone exactly as the right alone; a stereo one does not.
        Stereo out[2];
        for (int side = 0; side < 2; ++side)
        {
            PlateEngine e;
            setDefaults (e);
            setPlain (e, kType, (float) r.type + 1.0f);
            setPlain (e, kMix, 100.0f);
            out[side] = render (e, impulse (8192, 0, side == 0 ? 1.0f : 0.0f, side == 0 ? 0.0f : 1.0f), 64);
        }
        // Mix 100 % still leaves a dry gain of -4.4e-8, which tells the two inputs apart.
        const float peak = maxAbs (out[0].left);
        float difference = 0.0f;
        for (std::size_t i = 0; i < out[0].size(); ++i)
            difference = std::max ({ difference, std::abs (out[0].left[i] - out[1].left[i]), std::abs (out[0].right[i] - out[1].right[i]) });
        EXPECT_GT (peak, 1e-4f);
        if (r.mono)
            EXPECT_LT (difference, 1e-7f);
        else
            EXPECT_GT (difference, 0.1f * peak);
    }

    struct Coupling { const Tank32Table* table; PairCoupling coupling; double radians; };
    for (const Coupling& c : { Coupling { &kCopperTank, PairCoupling::exchange, 0.0 },
                               Coupling { &kAluminumTank, PairCoupling::exchange, 0.0 },
                               Coupling { &kUnobtaniumTank, PairCoupling::exchange, 0.0 },
                               Coupling { &kLithiumTank, PairCoupling::rotate, 0.39269908169872414 } })
    {
        EXPECT_EQ (c.table->coupling, c.coupling);
        if (c.coupling == PairCoupling::rotate)
            EXPECT_DOUBLE_EQ (c.table->pairRotationRadians, c.radians);
    }
}
