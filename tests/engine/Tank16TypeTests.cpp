// The 16-line types beside Chrome: their reference lengths, gains and tables at 48 kHz and
// Size 100 %, how Size scales them, and the stages some of them add to the frame.

#include "EngineTestSupport.h"
#include "LoopGain.h"
#include "Noise.h"
#include "PlateTypes.h"
#include "SignalTools.h"
#include "SingleLineTank.h"
#include "SplitTank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

using namespace corvane;
using namespace corvane::test;

namespace
{
// An engine at the processor's defaults, running `type` at `hostRateHz`.
void useType (PlateEngine& e, int type, int hostRateHz = 48000)
{
    // The plain value of kType is one above the type constant, hence the + 1. prepare comes last,
    // so the lengths and gains a test reads belong to this type at this host rate.
    setDefaults (e);
    setPlain (e, kType, (float) type + 1.0f);
    e.prepare (hostRateHz);
}

// One row of expected figures for a type. isSingleLine decides how entryOrDepth is read and
// whether mainLength is read at all. An empty list is filled with zeros: in lineLength that
// selects Chrome's lengths, in mainLength it marks figures a single-line type does not have.
struct Reference
{
    int type;
    float internalRateHz; // at 48 kHz
    float lineLength[16];
    // Split lines: entry length and main length (fixed lines) or modulated base (8..15).
    // Single lines: the depth at which the line takes its input, -1 where it takes none.
    float entryOrDepth[16];
    float mainLength[16];
    int d[10], e[10];
    // The sum of the sixteen line lengths. Chrome's list adds up to 50841.05, so Cobalt and Brass,
    // which use it, carry that figure.
    float total;
    // Grows with the square root of the total: Steel over Cobalt is 0.9904 / 0.8283 = 1.196, as is
    // the root of 72694.24 / 50841.05.
    float outputGain;
    float midDecayGain15; // at Decay 3 s
};

constexpr float kChromeLengths[16] = { 767.064f, 899.670f, 1054.282f, 1234.553f, 1444.740f, 1689.808f, 1975.545f, 2308.701f,
                                       2697.146f, 3150.052f, 3678.121f, 4293.822f, 5011.701f, 5848.713f, 6824.629f, 7962.500f };

const Reference kReferences[] = {
    { kSteel, 24000.0f,
      { 985.017f, 1163.599f, 1374.558f, 1623.763f, 1918.148f, 2265.905f, 2676.710f, 3161.992f,
        3735.256f, 4412.451f, 5212.421f, 6157.424f, 7273.754f, 8592.473f, 10150.273f, 11990.500f },
      { 499, 500, 812, 813, 1249, 1250, 1858, 1859, 2709, 2710, 3896, 3897, 5553, 5554, 7865, 7866 },
      { 454, 631, 530, 778, 637, 983, 786, 1270, 994.26f, 1180.45f, 1284.42f, 1523.42f, 1688.75f, 2001.47f, 2253.27f, 2668.50f },
      { 115, 160, 224, 313, 437, 609, 851, 1187, 1657, 2312 },
      { 136, 189, 265, 369, 516, 720, 1005, 1402, 1957, 2731 },
      72694.24f, 0.9904f, 0.3165f },
    { kCobalt, 24000.0f,
      {},
      { -1, -1, 612, 716, 927, 1084, 1357, 1586, 1943, 2270, 2741, 3201, 3828, 4469, 5308, 6196 },
      {},
      { 89, 123, 169, 231, 315, 430, 586, 798, 1087, 1480 },
      { 105, 144, 197, 270, 368, 502, 684, 931, 1268, 1727 },
      50841.05f, 0.8283f, 0.4658f },
    { kBrass, 24000.0f,
      {},
      { 381, 446, 612, 716, 927, 1084, 1357, 1586, 1943, 2270, 2741, 3201, 3828, 4469, 5308, 6196 },
      {},
      { 89, 123, 169, 231, 315, 430, 586, 798, 1087, 1480 },
      { 105, 144, 197, 270, 368, 502, 684, 931, 1268, 1727 },
      50841.05f, 0.8283f, 0.4658f },
    { kOsmium, 24000.0f,
      { 1133.08f, 1322.75f, 1543.30f, 1799.75f, 2097.96f, 2444.71f, 2847.92f, 3316.76f,
        3861.94f, 4495.86f, 5232.99f, 6090.12f, 7086.79f, 8245.72f, 9593.32f, 11160.30f },
      { -1, -1, 890, 1038, 1341, 1564, 1953, 2276, 2782, 3240, 3904, 4545, 5423, 6312, 7479, 8704 },
      {},
      { 132, 180, 245, 333, 451, 612, 829, 1122, 1519, 2056 },
      { 154, 210, 286, 388, 526, 712, 964, 1305, 1767, 2392 },
      72273.27f, 0.987517f, 0.3427f },
    { kAdamantium, 48000.0f,
      { 1562.67f, 1834.72f, 2152.27f, 2522.93f, 2955.57f, 3460.58f, 4050.04f, 4738.08f,
        5541.19f, 6478.62f, 7572.83f, 8850.04f, 10340.84f, 12080.98f, 14112.14f, 16483.00f },
      { 778, 779, 1251, 1252, 1899, 1900, 2785, 2786, 3994, 3995, 5645, 5646, 7898, 7899, 10973, 10974 },
      { 784, 1055, 901, 1270, 1056, 1560, 1265, 1952, 1547.19f, 1806.62f, 1927.83f, 2250.04f, 2442.84f, 2849.98f, 3139.14f, 3661.00f },
      { 182, 251, 345, 473, 648, 886, 1209, 1651, 2253, 3075 },
      { 214, 295, 404, 554, 757, 1035, 1413, 1928, 2631, 3591 },
      104736.52f, 1.188789f, 0.4535f },
    { kTitanium, 48000.0f,
      { 1534.13f, 1799.34f, 2108.56f, 2469.11f, 2889.48f, 3379.62f, 3951.09f, 4617.40f,
        5394.29f, 6300.10f, 7356.24f, 8587.64f, 10023.40f, 11697.43f, 13649.26f, 15925.00f },
      { -1, -1, 1225, 1433, 1856, 2170, 2716, 3174, 3888, 4542, 5484, 6405, 7658, 8942, 10619, 12397 },
      {},
      { 179, 246, 338, 462, 631, 860, 1172, 1596, 2174, 2961 },
      { 210, 288, 395, 540, 737, 1004, 1368, 1863, 2537, 3455 },
      101682.10f, 1.171327f, 0.4658f },
    { kRadium, 48000.0f,
      { 1534.13f, 1799.34f, 2108.56f, 2469.11f, 2889.48f, 3379.62f, 3951.09f, 4617.40f,
        5394.29f, 6300.10f, 7356.24f, 8587.64f, 10023.40f, 11697.43f, 13649.26f, 15925.00f },
      { 763, 764, 1225, 1226, 1856, 1857, 2716, 2717, 3888, 3889, 5484, 5485, 7658, 7659, 10619, 10620 },
      { 771, 1035, 883, 1243, 1033, 1522, 1235, 1900, 1506.29f, 1758.10f, 1872.24f, 2182.64f, 2365.40f, 2755.43f, 3030.26f, 3528.00f },
      { 179, 246, 338, 462, 631, 860, 1172, 1596, 2174, 2961 },
      { 210, 288, 395, 540, 737, 1004, 1368, 1863, 2537, 3455 },
      101682.10f, 1.171327f, 0.4658f },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Reference. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo (const Reference& r, std::ostream* os)
{
    *os << plateTypeName (r.type);
}

// The expected decay and tone values come from the same tables the engine is built on. A type
// added to kReferences needs its own case here, since the default hands back Chrome's table.
const Tank16Table& tableOf (int type)
{
    switch (type)
    {
        case kSteel: return kSteelTank;
        case kCobalt: return kCobaltTank;
        case kBrass: return kBrassTank;
        case kOsmium: return kOsmiumTank;
        case kAdamantium: return kAdamantiumTank;
        case kTitanium: return kTitaniumTank;
        case kRadium: return kRadiumTank;
        default: return kChromeTank;
    }
}

// Has to agree with the type's row in kReferences: it decides whether entryOrDepth is compared
// with an injection depth or an entry length, and which memory the capacity test looks at.
bool isSingleLine (int type)
{
    return type == kCobalt || type == kBrass || type == kOsmium || type == kTitanium;
}

// Becomes the last part of the test's name. GoogleTest accepts letters, digits and underscores
// there and wants the names unique, so a type can have one row in kReferences.
std::string nameOf (const ::testing::TestParamInfo<Reference>& info)
{
    return plateTypeName (info.param.type);
}

// GoogleTest builds a new fixture for each test and row, so settings made in one test do not reach
// the next. tank() refers to the live state: a value read after setPlain is the new one.
struct Tank16Type : ::testing::TestWithParam<Reference>
{
    PlateEngine engine;
    void SetUp() override { useType (engine, GetParam().type); }
    const TankState& tank() const { return engine.tank; }
    bool singleLine() const { return isSingleLine (GetParam().type); }
    const Tank16Table& table() const { return tableOf (GetParam().type); }
};
} // namespace

TEST_P (Tank16Type, ReferenceFiguresAt48kHzSize100)
{
    const Reference& r = GetParam();
    // Lengths in samples depend on the type and the internal rate, so a mismatch in either ends
    // the test here rather than in dozens of failed comparisons.
    ASSERT_EQ (engine.type, r.type);
    ASSERT_EQ (engine.internalRate, r.internalRateHz);
    const float* lengths = r.lineLength[15] > 0.0f ? r.lineLength : kChromeLengths;
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_NEAR (tank().lineLength[k], lengths[k], 6e-3f) << k;
        if (singleLine())
        {
            // A depth of -1 skips the exact comparison, but the line's depth still has to lie
            // before its end.
            if (r.entryOrDepth[k] >= 0.0f)
                EXPECT_EQ ((float) SingleLineTank::injectionDepth (tank(), k), r.entryOrDepth[k]) << k;
            // The input always joins before the line's end.
            EXPECT_LT (SingleLineTank::injectionDepth (tank(), k), tank().lineLengthInt[k]) << k;
        }
        else
        {
            EXPECT_EQ ((float) tank().entryLength[k], r.entryOrDepth[k]) << k;
            if (k < 8)
                EXPECT_EQ ((float) tank().mainLength[k], r.mainLength[k]) << k;
            else
                EXPECT_NEAR (tank().mainLengthMod[k], r.mainLength[k], 6e-3f) << k;
        }
    }
    for (int j = 0; j < 10; ++j)
    {
        EXPECT_EQ (tank().diffusionDelayL[j], r.d[j]) << j;
        EXPECT_EQ (tank().diffusionDelayR[j], r.e[j]) << j;
    }
    EXPECT_NEAR (tank().totalLength, r.total, 0.05f);
    EXPECT_NEAR (tank().outputGain, r.outputGain, 1e-4f);

    setPlain (engine, kDecay, 3.0f);
    EXPECT_NEAR (tank().midDecayGain[15], r.midDecayGain15, 1e-4f);
}

TEST_P (Tank16Type, SizeScalesTheNominalLengths)
{
    // Relative to Size 100 %, before the fixed offset: sizeScale runs from base to base + 2 slope.
    const Tank16Table& t = table();
    // Copied before Size changes, because tank() would show the new lengths afterwards. The fixed
    // offset is taken off first, as it does not scale with Size.
    float reference[16];
    for (int k = 0; k < 16; ++k)
        reference[k] = tank().lineLength[k] - t.lengthOffsetSamples;
    // The two scales in the rows add up to 2, whatever base and slope are, so the check on the
    // upper one pins the lower one too: 1.5 goes with 0.5, and Osmium's 1.643 with 0.357.
    const double atHundred = t.sizeScaleBase + t.sizeScaleSlope;
    struct Row { float sizePercent; float scale; };
    const Row rows[] = { { 0.0f, (float) (t.sizeScaleBase / atHundred) }, { 200.0f, (float) ((t.sizeScaleBase + 2.0 * t.sizeScaleSlope) / atHundred) } };
    // Osmium's wider range: 0.5 / 1.4 to 2.3 / 1.4; the others 0.5 to 1.5.
    EXPECT_NEAR (rows[1].scale, GetParam().type == kOsmium ? 2.3f / 1.4f : 1.5f, 1e-6f);
    for (const Row& row : rows)
    {
        setPlain (engine, kSize, row.sizePercent);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR (tank().lineLength[k] - t.lengthOffsetSamples, reference[k] * row.scale, 2e-5f * reference[k])
                << row.sizePercent << " line " << k;
    }
}

TEST_P (Tank16Type, DecayThirtySecondsReadsTheLastEntries)
{
    setPlain (engine, kDecay, 30.0f);
    const Tank16Table& t = table();
    const double length = tank().lineLength[15];
    const double fs = engine.internalRate;
    EXPECT_NEAR (tank().lowDecayGain[15], loopGain (length, t.lowSeconds.v[30], fs), 2e-5);
    // shelf1Ratio is relative to the mid band, so the product is the gain of a pass in the band
    // above, the one that high1Seconds describes.
    EXPECT_NEAR (tank().midDecayGain[15] * tank().shelf1Ratio[15], loopGain (length, t.high1Seconds.v[30], fs), 2e-5);
    EXPECT_FLOAT_EQ (engine.toneLowBelow, t.toneLowBelow.v[30]);
    EXPECT_FLOAT_EQ (engine.toneHighAbove, t.toneHighAbove.v[30]);
}

namespace
{
// The lengths the type's size law gives at the engine's settings, before any fitting to memory.
TankState designedLengths (PlateEngine& e, const Tank16Table& table)
{
    const TankState fitted = e.tank;
    tank16Lengths (e, table);
    const TankState designed = e.tank;
    e.tank = fitted;
    return designed;
}
} // namespace

TEST_P (Tank16Type, EveryDelayFitsItsMemoryAtTheExtremes)
{
    // The longest lines at the highest internal rate, with full modulation, on lines sized for
    // each rate: every length is the one the size law gives (none was shortened to fit), with
    // a block and the modulation's reach to spare. 176.4 kHz and 192 kHz get lines of the
    // same power of two, so the one that needs more is checked too.
    for (int rate : { 192000, 176400, 96000, 88200, 48000, 44100 })
    {
        PlateEngine e;
        useType (e, GetParam().type, rate);
        setPlain (e, kSize, 200.0f);
        setPlain (e, kModDepth, 100.0f);
        const TankState& t = e.tank;
        const TankState d = designedLengths (e, table());
        const int block = e.current->frame.blockSamples;
        for (int k = 0; k < 16; ++k)
        {
            EXPECT_EQ (t.lineLength[k], d.lineLength[k]) << rate << " " << k;
            EXPECT_EQ (t.lineLengthInt[k], d.lineLengthInt[k]) << rate << " " << k;
            if (singleLine())
            {
                const int sum = (k % 2 == 0) ? d.diffusionSumL[k / 2 + 2] : d.diffusionSumR[k / 2 + 2];
                EXPECT_EQ (SingleLineTank::injectionDepth (t, k), sum) << rate << " " << k;
                EXPECT_LE (t.lineLength[k] + e.modDepthSamples + block, SingleLineTank::line (e, k).activeCapacity()) << rate << " " << k;
                continue;
            }
            EXPECT_EQ (t.entryLength[k], d.entryLength[k]) << rate << " " << k;
            EXPECT_EQ (t.mainLengthMod[k], d.mainLengthMod[k]) << rate << " " << k;
            EXPECT_LE (t.entryLength[k] + block, SplitTank::entrySegment (e, k).activeCapacity()) << rate << " " << k;
            EXPECT_LE (t.mainLengthMod[k] + e.modDepthSamples + block, e.mainSegments[k].activeCapacity()) << rate << " " << k;
        }
        for (int j = 0; j < 10; ++j)
        {
            EXPECT_EQ (t.diffusionDelayL[j], d.diffusionDelayL[j]) << rate << " stage " << j;
            EXPECT_EQ (t.diffusionDelayR[j], d.diffusionDelayR[j]) << rate << " stage " << j;
            EXPECT_LE (std::max (t.diffusionDelayL[j], t.diffusionDelayR[j]) + block, e.diffusionLines[j].activeCapacity());
        }
    }
}

TEST (Tank16SingleLine, AboveThePreparedRateTheInputJoinsWithinItsLine)
{
    // A host that runs at 768 kHz on lines prepared for 192 kHz: lines too long for their
    // memory are shortened, and the input joins a shortened line at the same share of its
    // length as the size law puts it, ahead of the block read out at full length.
    for (int type : { kCobalt, kBrass, kOsmium, kTitanium })
    {
        SCOPED_TRACE (plateTypeName (type));
        PlateEngine e;
        useType (e, type, 192000);
        setPlain (e, kSize, 200.0f);
        setPlain (e, kModDepth, 100.0f);
        e.setHostRate (768000);
        const TankState& t = e.tank;
        const TankState d = designedLengths (e, tableOf (type));
        const int n = e.current->frame.blockSamples;
        int shortened = 0;
        for (int k = 0; k < 16; ++k)
        {
            const int depth = SingleLineTank::injectionDepth (t, k);
            const double designedShare = (double) ((k % 2 == 0) ? d.diffusionSumL[k / 2 + 2] : d.diffusionSumR[k / 2 + 2])
                                         / (double) d.lineLengthInt[k];
            EXPECT_LE (depth + n, t.lineLengthInt[k]) << k;
            EXPECT_NEAR ((double) depth, designedShare * t.lineLengthInt[k], 1.0) << k;
            shortened += t.lineLengthInt[k] < d.lineLengthInt[k];
        }
        // Their tanks run at a quarter of the host rate at most; the others' lines still fit.
        if (type == kOsmium || type == kTitanium)
            EXPECT_GT (shortened, 0) << "nothing was shortened: the case is not the one meant";
    }
}

// The four TEST_P bodies above run once for each of the seven rows, 28 tests in all.
INSTANTIATE_TEST_SUITE_P (Types, Tank16Type, ::testing::ValuesIn (kReferences), nameOf);

TEST (Tank16Tables, ShortAndLongDecaysReadTheirRows)
{
    struct Row { int type; float decaySeconds; double lowSeconds; float toneLowBelow; };
    const Row rows[] = {
        { kCobalt, 0.5f, 0.4, 0.2f },   // halfway between 0 and 0.4: thin bass for short decays
        { kCobalt, 3.0f, 3.1, 1.0f },
        { kBrass, 0.5f, 0.75, 0.45f },
        { kOsmium, 0.5f, 0.55, 0.4f },
        { kOsmium, 3.0f, 6.0, 1.5f },   // the bass rings twice as long and leaves lifted
        { kOsmium, 12.5f, 25.0, 1.5f },
        { kSteel, 3.0f, 3.1, 1.0f },
    };
    for (const Row& r : rows)
    {
        PlateEngine e;
        useType (e, r.type);
        setPlain (e, kDecay, r.decaySeconds);
        const double length = e.tank.lineLength[9];
        EXPECT_NEAR (e.tank.lowDecayGain[9], loopGain (length, r.lowSeconds, 24000.0), 2e-5) << plateTypeName (r.type) << " " << r.decaySeconds;
        EXPECT_NEAR (e.toneLowBelow, r.toneLowBelow, 1e-6f) << plateTypeName (r.type) << " " << r.decaySeconds;
    }
}

namespace
{
// Evaluates the section's transfer function on the unit circle. The feedback coefficients are
// taken as normalised to a leading 1 and enter the denominator with a plus sign. Doubles matter at
// a few hertz, where numerator and denominator both come close to zero.
double gainDb (const Biquad& b, double freqHz, double rateHz)
{
    const std::complex<double> z = std::polar (1.0, -kTwoPi * freqHz / rateHz); // z^-1
    const std::complex<double> h = ((double) b.b0 + (double) b.b1 * z + (double) b.b2 * z * z)
                                   / (1.0 + (double) b.a1 * z + (double) b.a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace

TEST (Tank16Stages, ResonantPeakAtItsCentreAndFlatFarFromIt)
{
    struct Row { int type; int rate; double centreHz, gainDb; };
    const Row rows[] = {
        { kCobalt, 44100, 230, 4 }, { kCobalt, 48000, 230, 4 }, { kCobalt, 96000, 230, 4 }, { kCobalt, 192000, 230, 4 },
        { kOsmium, 44100, 100, 6 }, { kOsmium, 48000, 100, 6 },
    };
    for (const Row& r : rows)
    {
        PlateEngine e;
        useType (e, r.type, r.rate);
        // The response is taken at the host rate, so this also shows that the peak is designed for
        // that rate and not for the tank's. Fifty times 230 Hz is 11.5 kHz, still below half of
        // 44.1 kHz.
        const Biquad& peak = e.resonanceSection[0];
        EXPECT_NEAR (gainDb (peak, r.centreHz, r.rate), r.gainDb, 0.01) << plateTypeName (r.type) << " " << r.rate;
        EXPECT_NEAR (gainDb (peak, r.centreHz / 50.0, r.rate), 0.0, 0.1) << plateTypeName (r.type) << " " << r.rate;
        EXPECT_NEAR (gainDb (peak, r.centreHz * 50.0, r.rate), 0.0, 0.1) << plateTypeName (r.type) << " " << r.rate;
    }

    // The design's figures for Osmium at 48 kHz.
    PlateEngine e;
    useType (e, kOsmium);
    const Biquad& b = e.resonanceSection[1];
    EXPECT_NEAR (b.b0, 1.0023f, 1e-4f);
    EXPECT_NEAR (b.b1, -1.995206f, 1e-5f);
    // Equal b1 and a1, together with b0 + b2 = 1 + a2 (1.0023 + 0.9931 = 1.9954), give a gain of
    // exactly one at 0 Hz and at half the rate.
    EXPECT_EQ (b.a1, b.b1);
    EXPECT_NEAR (b.b2, 0.9930769f, 1e-5f);
    EXPECT_NEAR (b.a2, 0.9953774f, 1e-5f);
}

TEST (Tank16Stages, WhichKernelsRunThePeakAndTheRandomModulation)
{
    // Cobalt keeps its peak at high rates; Osmium's high-rate kernel has the soft clip alone.
    struct Row { int type; int rate; bool peak, noise; };
    const Row rows[] = {
        { kCobalt, 48000, true, false }, { kCobalt, 96000, true, false },
        { kOsmium, 48000, true, true }, { kOsmium, 44100, true, true }, { kOsmium, 96000, false, false },
        { kBrass, 48000, false, false }, { kSteel, 192000, false, false },
        { kAdamantium, 48000, false, true }, { kAdamantium, 192000, false, true },
        { kTitanium, 44100, false, true }, { kTitanium, 96000, false, true }, { kRadium, 96000, false, true },
    };
    for (const Row& r : rows)
    {
        PlateEngine e;
        useType (e, r.type, r.rate);
        setPlain (e, kMix, 100.0f);
        render (e, noise (8192, 0.5f), 512);
        // Both checks look at what running a stage leaves behind, not at its settings: a filter
        // fed with noise holds a nonzero state, and a random generator that has been used has
        // moved off its starting seed.
        EXPECT_EQ (e.resonanceSection[0].w1 != 0.0f, r.peak) << plateTypeName (r.type) << " " << r.rate;
        EXPECT_EQ (e.noiseSeeds[0] != kNoiseSeed, r.noise) << plateTypeName (r.type) << " " << r.rate;
    }
}

TEST (Tank16Input, TypesThatFeedTheOutputPairSpeakFirst)
{
    // Steel and Brass feed the tapped pair itself, so a left impulse leaves the left output
    // (line 0) before anything has passed the mixing; Chrome and Cobalt feed only the other
    // pairs, and the impulse needs a pass through the lines and the mixing first.
    auto firstArrival = [] (int type, bool left) {
        // A new engine for each call, so no tail of an earlier impulse can count as an arrival.
        PlateEngine e;
        useType (e, type);
        setPlain (e, kMix, 100.0f);
        const Stereo out = render (e, impulse (24000, 0, 1.0f, 0.0f), 512);
        const std::vector<float>& x = left ? out.left : out.right;
        // Measured against the output's own peak, 60 dB down, so that a louder type does not seem
        // to arrive earlier.
        const float threshold = 1e-3f * maxAbs (x);
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::abs (x[i]) > threshold)
                return (int) i;
        // Reached by an output of zeros: its threshold is zero and no sample exceeds it.
        return -1;
    };
    const int chrome = firstArrival (kChrome, true);
    for (int type : { kSteel, kBrass })
    {
        const int left = firstArrival (type, true);
        EXPECT_LT (left, firstArrival (type, false)) << plateTypeName (type);
        EXPECT_LT (left, chrome) << plateTypeName (type);
    }
    // These two share their lengths and diffusion delays and differ in whether the first pair
    // takes input, so the difference in arrival comes from that.
    EXPECT_GT (firstArrival (kCobalt, true), firstArrival (kBrass, true));
}

TEST (Tank16Rates, FullRateTypesRunTheirTankAtTheHostRate)
{
    // In each row the full-rate types run at twice the rate of the others. Their control block is
    // twice as long as well, so it lasts the same time: 64 / 48000 = 32 / 24000, or 1.33 ms.
    struct Row { int hostRateHz; float halfRateTypes, fullRateTypes; };
    const Row rows[] = { { 44100, 22050, 44100 }, { 48000, 24000, 48000 }, { 96000, 24000, 48000 }, { 192000, 48000, 96000 } };
    for (const Row& r : rows)
        for (int type : { kChrome, kCobalt, kOsmium, kAdamantium, kTitanium, kRadium })
        {
            PlateEngine e;
            useType (e, type, r.hostRateHz);
            const bool full = type == kAdamantium || type == kTitanium || type == kRadium;
            EXPECT_EQ (e.internalRate, full ? r.fullRateTypes : r.halfRateTypes) << plateTypeName (type) << " " << r.hostRateHz;
            EXPECT_EQ (e.controlBlock, full ? 64.0f : 32.0f);
        }
}

TEST (Tank16Input, MonoTypesHearLeftAndRightAlikeRadiumDoesNot)
{
    // A left-only and a right-only impulse of the same size: a mono type writes the same
    // block into both pre-delays either way, so its whole tank is the same; Radium keeps the
    // sides apart.
    struct Row { int type; bool mono; };
    for (const Row& r : { Row { kOsmium, true }, Row { kAdamantium, true }, Row { kTitanium, true }, Row { kRadium, false } })
    {
        // Two new engines with the same settings and block size. The three mono types use random
        // modulation, so their tanks can match only if both generators start from the same seed
        // and advance in step.
        PlateEngine fromLeft, fromRight;
        useType (fromLeft, r.type);
        useType (fromRight, r.type);
        setPlain (fromLeft, kMix, 100.0f);
        setPlain (fromRight, kMix, 100.0f);
        const Stereo a = render (fromLeft, impulse (4096, 100, 1.0f, 0.0f), 256);
        const Stereo b = render (fromRight, impulse (4096, 100, 0.0f, 1.0f), 256);
        auto memory = [] (const DelayLine& d) { return std::vector<float> (d.data(), d.data() + d.activeCapacity()); };
        for (int ch = 0; ch < 2; ++ch)
        {
            // Two silent memories would compare equal as well, so this first makes sure that a
            // signal has arrived.
            EXPECT_GT (maxAbs (memory (fromLeft.preDelayLine[ch])) + maxAbs (memory (fromRight.preDelayLine[ch])), 1e-3f);
            EXPECT_EQ (memory (fromLeft.preDelayLine[ch]) == memory (fromRight.preDelayLine[ch]), r.mono) << plateTypeName (r.type) << " " << ch;
        }
        if (r.mono)
            EXPECT_EQ (memory (fromLeft.preDelayLine[0]), memory (fromLeft.preDelayLine[1])) << plateTypeName (r.type);
        // All 32 segments are compared though these types have 16 lines. In Radium a segment that
        // stayed silent is expected to be equal, one with sound in it to differ.
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ (memory (fromLeft.mainSegments[k]) == memory (fromRight.mainSegments[k]), r.mono || maxAbs (memory (fromLeft.mainSegments[k])) == 0.0f)
                << plateTypeName (r.type) << " " << k;

        // And so the wet outputs, but for the dry gain Mix 100 leaves (-4.4e-8).
        float difference = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i)
            difference = std::max (difference, std::abs (a.left[i] - b.left[i]));
        if (r.mono)
            EXPECT_LT (difference, 1e-6f) << plateTypeName (r.type);
        else
            EXPECT_GT (difference, 0.1f * maxAbs (a.left)) << plateTypeName (r.type);
    }
}

namespace
{
// Normalised by both energies, so level does not matter: 1 for a scaled copy, near 0 for unrelated
// signals. y must be at least as long as x. A silent input gives 0 / 0, a NaN that fails the
// comparisons below.
double correlation (const std::vector<float>& x, const std::vector<float>& y)
{
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        xy += (double) x[i] * y[i];
        xx += (double) x[i] * x[i];
        yy += (double) y[i] * y[i];
    }
    return xy / std::sqrt (xx * yy);
}
} // namespace

TEST (Tank16Stages, AdamantiumHandsTheDispersedLeftOnAsTheRight)
{
    // The same tank without the exchange: its left is what Adamantium plays on the right. The
    // two channels' noise differs, so the match is close rather than exact.
    PlateTypeDef unexchanged = kAdamantiumType;
    // Changes a local copy, so kAdamantiumType stays as it is for other tests. The copy is
    // declared before the engines and therefore outlives them.
    unexchanged.frame.exchangeAfterDispersion = false;
    const Stereo in = noise (48000, 0.5f);
    PlateEngine a, b;
    useType (a, kAdamantium);
    useType (b, kAdamantium);
    // Follows useType, which selects the built-in definition and would otherwise have the last
    // word.
    b.initType (unexchanged);
    setPlain (a, kMix, 100.0f);
    setPlain (b, kMix, 100.0f);
    const Stereo exchanged = render (a, in, 512);
    const Stereo plain = render (b, in, 512);
    EXPECT_GT (correlation (exchanged.right, plain.left), 0.99);
    EXPECT_GT (correlation (exchanged.left, plain.right), 0.99);
    // Without this the test would not notice two engines that both leave the sides where they
    // were, provided left and right sounded alike.
    EXPECT_LT (std::abs (correlation (exchanged.left, plain.left)), 0.5);
}
