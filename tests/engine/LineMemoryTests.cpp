// The line memory follows the rate the host prepares: enough for the longest type there and no
// more, and a block at a rate above it still reads inside its lines.

#include "EngineTestSupport.h"
#include "PlateTypes.h"
#include "SingleLineTank.h"
#include "SplitTank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

using namespace corvane;
using namespace corvane::test;

namespace
{
long heldFloats (const PlateEngine& e)
{
    long floats = 0;
    for (int i = 0; i < PlateEngine::kNumLines; ++i)
        floats += e.lineAt (i).capacity();
    return floats;
}

// The longest settings: every delay at its greatest.
void setLongest (PlateEngine& e, int type)
{
    setDefaults (e);
    setPlain (e, kType, (float) type + 1.0f);
    setPlain (e, kSize, 200.0f);
    setPlain (e, kModDepth, 100.0f);
    setPlain (e, kModRate, 5.0f);
    setPlain (e, kPreDelay, 500.0f);
    setPlain (e, kDecay, 20.0f);
    setPlain (e, kMix, 100.0f);
}

std::string typeName (const ::testing::TestParamInfo<int>& info) { return builtPlateType (info.param).name; }
} // namespace

TEST (DelayLine, SizingNotesTheLongestLengthAndTouchesNothing)
{
    DelayLine line;
    line.setCapacity (256);
    line.setActiveLength (200);
    line.beginSizing();
    EXPECT_GT (line.activeCapacity(), 1 << 20); // clamps against the memory do not bite
    for (int length : { 300, 70000, 5 })
        line.setActiveLength (length);
    EXPECT_EQ (line.endSizing(), 70000);
    EXPECT_EQ (line.activeCapacity(), 256);
    EXPECT_EQ (line.capacity(), 256);

    line.beginSizing();
    EXPECT_EQ (line.endSizing(), 1); // asked nothing
}

TEST (LineMemory, FollowsThePreparedRate)
{
    // Each row: a rate prepared (after the 48 kHz of construction) and the rate the memory is
    // then sized for. Every line holds its need, rounded up to whole blocks.
    struct Row { int rate, sizedFor; };
    const Row rows[] = { { 44100, 44100 }, { 48000, 48000 }, { 88200, 88200 }, { 96000, 96000 },
                         { 176400, 176400 }, { 192000, 192000 }, { 384000, 192000 }, { 768000, 192000 },
                         { 1000, 8000 }, { 0, 8000 } };
    const auto fresh = std::make_unique<PlateEngine>();
    EXPECT_EQ (fresh->preparedRate(), 48000); // a constructed engine holds 48 kHz lines only
    long held[2] {};
    std::map<int, long> needs;
    for (const Row& r : rows)
    {
        auto e = std::make_unique<PlateEngine>();
        e->prepare (r.rate);
        EXPECT_EQ (e->preparedRate(), r.sizedFor) << r.rate;
        EXPECT_EQ (e->hostRate, std::clamp ((float) r.rate, 8000.0f, 768000.0f)) << r.rate; // adopted too
        for (int i = 0; i < PlateEngine::kNumLines; ++i)
        {
            const int cap = e->lineAt (i).capacity();
            EXPECT_GE (cap, e->lineNeeds[i]) << r.rate << " line " << i;
            EXPECT_LT (cap, std::max (e->lineNeeds[i], DelayLine::kMinLength) + 64) << r.rate << " line " << i;
        }
        if (r.rate == 96000)
            held[0] = heldFloats (*e);
        if (r.rate == 192000)
            held[1] = heldFloats (*e);
        long need = 0;
        for (int i = 0; i < PlateEngine::kNumLines; ++i)
            need += e->lineNeeds[i];
        needs[r.rate] = need;
    }
    // The needs follow the rate itself.
    EXPECT_NEAR ((double) needs[192000] / (double) needs[176400], 192000.0 / 176400.0, 0.01);
    EXPECT_NEAR ((double) needs[48000] / (double) needs[44100], 48000.0 / 44100.0, 0.01);
    // Up to 96 kHz the types' tanks run at most at 48 kHz, at 192 kHz at twice that.
    EXPECT_GT (held[1], held[0] + held[0] / 2);

    // Growing and shrinking again lands where a fresh engine starts.
    auto e = std::make_unique<PlateEngine>();
    for (int rate : { 192000, 44100, 48000 })
        e->prepare (rate);
    EXPECT_EQ (heldFloats (*e), heldFloats (*fresh));
    for (int i = 0; i < PlateEngine::kNumLines; ++i)
        EXPECT_EQ (e->lineNeeds[i], fresh->lineNeeds[i]) << i;
}

TEST (LineMemory, ARateChangeOnTheAudioThreadKeepsTheLines)
{
    PlateEngine e;
    e.prepare (44100);
    const long held = heldFloats (e);
    for (int rate : { 192000, 768000, 8000, 48000 })
    {
        e.setHostRate (rate);
        EXPECT_EQ (heldFloats (e), held) << rate;
        EXPECT_EQ (e.preparedRate(), 44100) << rate;
    }
}

class LineMemoryByType : public ::testing::TestWithParam<int>
{
};

TEST_P (LineMemoryByType, PreparedMemoryHoldsTheLongestDelays)
{
    // At the longest settings a type sounds the same on lines sized for its rate, whether they
    // grew or shrank to it, as on the lines of 192 kHz: no delay is cut short by its memory.
    const int type = builtPlateType (GetParam()).type;
    for (int rate : { 44100, 48000, 96000, 176400 })
    {
        const Stereo in = noise ((std::size_t) rate * 3, 0.5f);
        auto render3 = [&] (std::initializer_list<int> prepares) {
            auto e = std::make_unique<PlateEngine>();
            setLongest (*e, type);
            for (int p : prepares)
                e->prepare (p);
            e->setHostRate (8000); // the same history for all: the type set up anew at `rate`
            e->setHostRate (rate);
            return render (*e, in, 512);
        };
        const Stereo roomy = render3 ({ 192000 });
        const Stereo exact = render3 ({ rate });
        const Stereo grown = render3 ({ 8000, rate });
        const Stereo shrunk = render3 ({ 192000, rate });
        EXPECT_GT (maxAbs (roomy.left), 1e-3f) << rate;
        EXPECT_TRUE (exact.left == roomy.left && exact.right == roomy.right) << rate;
        EXPECT_TRUE (grown.left == roomy.left && grown.right == roomy.right) << rate;
        EXPECT_TRUE (shrunk.left == roomy.left && shrunk.right == roomy.right) << rate;
    }
}

TEST_P (LineMemoryByType, AboveThePreparedRateTheLinesStillMakeAReverb)
{
    // A host that moves to 192 kHz without preparing: the delays read as far back as the
    // 44.1 kHz lines hold, and the reverb stays finite and audible.
    const int type = builtPlateType (GetParam()).type;
    PlateEngine e;
    setLongest (e, type);
    e.prepare (44100);
    e.setHostRate (192000);
    const Stereo out = render (e, noise (192000, 0.5f), 512);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (maxAbs (out.left), 1e-3f);
    EXPECT_LT (maxAbs (out.left), 4.0f);
}

TEST (LineMemory, AboveThePreparedRate16LineReadsStayInTheirLines)
{
    // At the longest settings the 16-line types' reads stop a block short of their lines' ends
    // (never reading the block just written), whether the host moved past the prepared rate
    // or past 192 kHz. The 32-line types are checked so in Tank32.EveryDelayFitsItsLineMemory.
    struct Row { int type; bool single; const Tank16Table& table; };
    const Row types[] = { { kChrome, false, kChromeTank }, { kSteel, false, kSteelTank },
                          { kAdamantium, false, kAdamantiumTank }, { kRadium, false, kRadiumTank },
                          { kCobalt, true, kCobaltTank }, { kBrass, true, kBrassTank },
                          { kOsmium, true, kOsmiumTank }, { kTitanium, true, kTitaniumTank } };
    struct Rates { int prepared, running; };
    for (const Rates& rates : { Rates { 44100, 192000 }, Rates { 48000, 96000 }, Rates { 192000, 768000 } })
        for (const Row& r : types)
        {
            PlateEngine e;
            setLongest (e, r.type);
            e.prepare (rates.prepared);
            e.setHostRate (rates.running);
            const TankState& t = e.tank;
            // Shortened to fit, but never below what the size law gives at the prepared rate:
            // the memory was sized for that.
            PlateEngine atPrepared;
            setLongest (atPrepared, r.type);
            atPrepared.prepare (rates.prepared);
            tank16Lengths (atPrepared, r.table);
            const TankState& needed = atPrepared.tank;
            const int n = e.current->frame.blockSamples;
            const float reach = e.modDepthSamples + 2.0f;
            const std::string where = std::string (plateTypeName (r.type)) + " " + std::to_string (rates.running);
            for (int k = 0; k < 16; ++k)
            {
                if (r.single)
                {
                    const int cap = SingleLineTank::line (e, k).activeCapacity();
                    EXPECT_GE (t.lineLengthInt[k], needed.lineLengthInt[k]) << where << " line " << k;
                    EXPECT_LE (t.lineLengthInt[k] + n, cap) << where << " line " << k;
                    EXPECT_LE (t.lineLength[k] + reach + (float) n, (float) cap) << where << " line " << k;
                    continue;
                }
                EXPECT_GE (t.entryLength[k], needed.entryLength[k]) << where << " entry " << k;
                EXPECT_GE (t.mainLength[k], needed.mainLength[k]) << where << " main " << k;
                EXPECT_LE (t.entryLength[k] + n, SplitTank::entrySegment (e, k).activeCapacity()) << where << " entry " << k;
                const int cap = e.mainSegments[k].activeCapacity();
                EXPECT_LE (t.mainLength[k] + n, cap) << where << " main " << k;
                EXPECT_LE (t.mainLengthMod[k] + reach + (float) n, (float) cap) << where << " main " << k;
            }
            for (int j = 0; j < 10; ++j)
            {
                EXPECT_GE (t.diffusionDelayL[j], needed.diffusionDelayL[j]) << where << " stage " << j;
                EXPECT_GE (t.diffusionDelayR[j], needed.diffusionDelayR[j]) << where << " stage " << j;
                EXPECT_LE (t.diffusionDelayL[j], e.diffusionLines[j].activeCapacity()) << where << " stage " << j;
                EXPECT_LE (t.diffusionDelayR[j], e.diffusionLines[10 + j].activeCapacity()) << where << " stage " << j;
            }
        }
}

INSTANTIATE_TEST_SUITE_P (Types, LineMemoryByType, ::testing::Range (0, numBuiltPlateTypes()), typeName);
