/*
 * Checks the plate engine from outside by setting plain parameter values and then reading the
 * lengths, gains and smoothed depths held in its tank. The derived values are read straight after
 * a parameter is set, without rendering audio in between. Tests that follow a signal build fresh
 * engines, so no sound or state from another case reaches them.
 */
#include "EngineTestSupport.h"
#include "LoopGain.h"
#include "PlateTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The test framework builds a new fixture for each test, so parameter changes do not carry over.
// tank() returns a reference and therefore shows the values after the latest change.
struct Chrome : ::testing::Test
{
    PlateEngine engine;
    void SetUp() override { setDefaults (engine); }
    const TankState& tank() const { return engine.tank; }
};
} // namespace

TEST_F (Chrome, ReferenceLengthsAt48kHzSize100)
{
    struct Row { float lineLength; int entryLength; float mainLength; };
    const Row rows[16] = {
        { 767.064f, -1, 386.0f }, { 899.670f, -1, 517.0f }, { 1054.282f, 612, 442.0f }, { 1234.553f, 613, 621.0f },
        { 1444.740f, 927, 517.0f }, { 1689.808f, 928, 761.0f }, { 1975.545f, 1357, 618.0f }, { 2308.701f, 1358, 950.0f },
        { 2697.146f, 1943, 754.15f }, { 3150.052f, 1944, 880.05f }, { 3678.121f, 2741, 937.12f }, { 4293.822f, 2742, 1092.82f },
        { 5011.701f, 3828, 1183.70f }, { 5848.713f, 3829, 1379.71f }, { 6824.629f, 5308, 1516.63f }, { 7962.500f, 5309, 1766.50f },
    };
    // The lengths in the table are samples at 24 kHz; at another internal rate none of them would
    // apply.
    ASSERT_EQ (engine.internalRate, 24000.0f);
    for (int k = 0; k < 16; ++k)
    {
        const Row& r = rows[k];
        EXPECT_NEAR (tank().lineLength[k], r.lineLength, 2e-3f) << k;
        if (r.entryLength >= 0)
            EXPECT_EQ (tank().entryLength[k], r.entryLength) << k;
        // The first eight lines read at whole-sample delays and must match exactly; the other
        // eight have fractional ones.
        if (k < 8)
            EXPECT_EQ ((float) tank().mainLength[k], r.mainLength) << k;
        else // modulated lines: the base of the modulated read
            EXPECT_NEAR (tank().mainLengthMod[k], r.mainLength, 6e-3f) << k;
    }
    const int d[10] = { 89, 123, 169, 231, 315, 430, 586, 798, 1087, 1480 };
    const int e[10] = { 105, 144, 197, 270, 368, 502, 684, 931, 1268, 1727 };
    for (int j = 0; j < 10; ++j)
    {
        EXPECT_EQ (tank().diffusionDelayL[j], d[j]) << j;
        EXPECT_EQ (tank().diffusionDelayR[j], e[j]) << j;
    }
    EXPECT_NEAR (tank().totalLength, 50841.05f, 0.05f);
    EXPECT_NEAR (tank().outputGain, 0.8283f, 1e-4f);
}

TEST_F (Chrome, SizeScalesNominalLengthsAndHighRateKeepsThem)
{
    float reference[16];
    for (int k = 0; k < 16; ++k)
        reference[k] = tank().lineLength[k] + 32.0f;

    struct Row { float sizePercent; float scale; };
    // The scale is 0.5 + size / 200. The row for 100 percent comes last so that the sample rate
    // check below starts from the reference size again.
    for (const Row& r : { Row { 0.0f, 0.5f }, Row { 200.0f, 1.5f }, Row { 100.0f, 1.0f } })
    {
        setPlain (engine, kSize, r.sizePercent);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR (tank().lineLength[k] + 32.0f, reference[k] * r.scale, 1e-5f * reference[k]) << r.sizePercent << " line " << k;
    }

    engine.prepare (96000);
    EXPECT_EQ (engine.internalRate, 24000.0f);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR (tank().lineLength[k] + 32.0f, reference[k], 1e-6f * reference[k]) << k;
    EXPECT_EQ (engine.modDepthSamples, 0.0f); // ModDepth default is 0
    setPlain (engine, kModDepth, 100.0f);
    EXPECT_FLOAT_EQ (engine.modDepthSamples, 32.0f); // half the 48 kHz depth
}

TEST_F (Chrome, DecayGainsFollowTheTables)
{
    struct Row { float decaySeconds; double lowSeconds, high1Seconds, high2Seconds; float toneLowBelow, toneHighAbove; };
    const Row rows[] = {
        { 3.0f, 3.1, 0.9, 0.67, 1.0f, 1.2f },
        { 0.5f, 0.55, 0.81, 0.67, 0.44f, 1.05f },
        { 29.5f, 41.3, 1.5, 0.67, 1.0f, 1.2f },
        { 30.0f, 42.0, 1.5, 0.67, 1.0f, 1.2f }, // the last entries, nothing read past them
    };
    for (const auto& r : rows)
    {
        setPlain (engine, kDecay, r.decaySeconds);
        // Confirms that the value survived the parameter conversion, since the expected gains are
        // computed from the table's seconds.
        ASSERT_FLOAT_EQ (engine.decaySeconds, r.decaySeconds);
        for (int k : { 0, 9, 15 })
        {
            const double length = tank().lineLength[k];
            // The expectation uses the engine's own line length, so this checks the decay times
            // and not the lengths again.
            const double mid = loopGain (length, r.decaySeconds, 24000.0);
            EXPECT_NEAR (tank().midDecayGain[k], mid, 1e-5 * mid) << r.decaySeconds << " " << k;
            EXPECT_NEAR (tank().lowDecayGain[k], loopGain (length, r.lowSeconds, 24000.0), 2e-5) << r.decaySeconds;
            // Between the second and third corners the line keeps the first high decay time.
            EXPECT_NEAR (tank().midDecayGain[k] * tank().shelf1Ratio[k], loopGain (length, r.high1Seconds, 24000.0), 2e-5);
        }
        EXPECT_NEAR (engine.toneLowBelow, r.toneLowBelow, 1e-6f) << r.decaySeconds;
        EXPECT_NEAR (engine.toneHighAbove, r.toneHighAbove, 1e-6f) << r.decaySeconds;
    }
    setPlain (engine, kDecay, 3.0f);
    EXPECT_NEAR (tank().midDecayGain[15], 0.4658f, 1e-4f);
}

TEST_F (Chrome, LeftInputReachesTheEvenLinesFirst)
{
    struct Row { float left, right; int firstParity; };
    for (const Row& r : { Row { 1.0f, 0.0f, 0 }, Row { 0.0f, 1.0f, 1 } })
    {
        PlateEngine e;
        setDefaults (e);
        const Stereo in = impulse (64, 0, r.left, r.right);
        Stereo out (64);
        e.process (in.left.data(), in.right.data(), out.left.data(), out.right.data(), 64);
        const Stereo silence (64);
        bool seen = false;
        // Stops at the first block with signal in any line, because later mixing spreads it to
        // both parities. The inner loop still finishes, so every line sounding in that block is
        // checked.
        for (int block = 0; block < 40 && ! seen; ++block)
        {
            e.process (silence.left.data(), silence.right.data(), out.left.data(), out.right.data(), 64);
            // The main segments hold each line's damped signal before the mixing.
            for (int k = 0; k < 16; ++k)
            {
                const float* m = e.mainSegments[k].data();
                // Copies the segment's whole memory, so the signal is found wherever the write
                // position happens to be.
                const std::vector<float> memory (m, m + e.mainSegments[k].capacity());
                if (maxAbs (memory) > 1e-6f)
                {
                    seen = true;
                    EXPECT_EQ (k % 2, r.firstParity) << "line " << k << " block " << block;
                    EXPECT_GE (k, 2) << "the output lines take no input";
                }
            }
        }
        EXPECT_TRUE (seen);
    }
}

TEST_F (Chrome, HighRateKernelLeavesOutTheThirdDampingStage)
{
    struct Row { int hostRateHz; bool thirdStageRuns; };
    for (const Row& r : { Row { 48000, true }, Row { 96000, false }, Row { 44100, true }, Row { 192000, false } })
    {
        PlateEngine e;
        setDefaults (e);
        e.prepare (r.hostRateHz);
        // Noise keeps the filters busy, so a stage that runs is left with nonzero state.
        render (e, noise (8192, 0.5f), 512);
        float third = 0.0f, second = 0.0f;
        for (int k = 0; k < 16; ++k)
        {
            third = std::max (third, std::abs (e.tank.dampState[2][k]));
            second = std::max (second, std::abs (e.tank.dampState[1][k]));
        }
        // Shows that signal did reach the damping, so a zero in the third stage means it was left
        // out and not merely silent.
        EXPECT_GT (second, 0.0f) << r.hostRateHz;
        EXPECT_EQ (third > 0.0f, r.thirdStageRuns) << r.hostRateHz;
    }
}

TEST_F (Chrome, ModulationDepthStartsAtItsTargetThenGlides)
{
    setPlain (engine, kModDepth, 100.0f);
    // The type change has to follow the depth change: it makes the tank start at the new depth
    // instead of gliding to it.
    setPlain (engine, kType, 1.0f); // a fresh type plays the depth as set
    EXPECT_EQ (tank().modDepthSmoothed[0], engine.lfoDepths[0]);
    EXPECT_EQ (tank().modDepthSmoothed[1], engine.lfoDepths[1]);

    setPlain (engine, kModDepth, 0.0f); // a running tank glides with the 50 ms smoothing
    render (engine, Stereo (64), 64);
    // One block of 64 samples at 48 kHz is 1.3 ms, so a 50 ms time constant leaves about 97
    // percent of the 64-sample depth. A jump to the target would fail here.
    EXPECT_GT (tank().modDepthSmoothed[0], 0.9f * 64.0f);
    render (engine, Stereo (48000), 512);
    // A further second is about 20 time constants, enough to bring 64 down to roughly 1e-7.
    EXPECT_LT (tank().modDepthSmoothed[0], 1e-3f);
}
