// The 32-line family (Copper, Aluminum, Unobtanium, Lithium): the design's reference figures, where
// the input enters, the mixing and the pair rotation, and that every delay fits its memory.

#include "BlockRotation.h"
#include "CpuFeatures.h"
#include "EngineTestSupport.h"
#include "LoopGain.h"
#include "Tank32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace
{
// An engine on `type` at 48 kHz (a 24 kHz tank), defaults otherwise.
struct TypedEngine
{
    // prepare runs once the type is set, so the state is complete when the constructor returns.
    // tank() refers to the live state: figures needed for a later comparison have to be copied
    // before the next setPlain.
    PlateEngine e;
    explicit TypedEngine (int type, int hostRateHz = 48000)
    {
        setDefaults (e);
        setPlain (e, kType, (float) type + 1.0f);
        e.prepare (hostRateHz);
    }
    const TankState& tank() const { return e.tank; }
};

// Comparing bits is stricter than ==, which takes 0 and -0 for the same value and finds a NaN
// unequal to itself. memcpy is the well-defined way to read the bits of a float.
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// lineLength, entryLength (-1: the line takes no entry delay) and the main length: fixed for
// lines 0..15, the base of the modulated read for 16..31.
struct LineRow
{
    float lineLength;
    int entryLength;
    float mainLength;
};

// Whole-number delays have to match exactly, fractional ones within the given tolerance, which
// depends on how many decimals the table has. The fixed main lengths are stored as floats in the
// table but hold whole numbers.
void expectLines (const TankState& t, const LineRow (&rows)[32], float lengthTolerance, const char* name)
{
    for (int k = 0; k < 32; ++k)
    {
        const LineRow& r = rows[k];
        if (r.lineLength > 0.0f)
            EXPECT_NEAR (t.lineLength[k], r.lineLength, lengthTolerance) << name << " line " << k;
        if (r.entryLength >= 0)
            EXPECT_EQ (t.entryLength[k], r.entryLength) << name << " line " << k;
        if (k < 16)
            EXPECT_EQ ((float) t.mainLength[k], r.mainLength) << name << " line " << k;
        else
            EXPECT_NEAR (t.mainLengthMod[k], r.mainLength, lengthTolerance) << name << " line " << k;
    }
}

// d is compared with the left chain and e with the right. The entry lengths are running sums of
// these delays, so a wrong stage also shows up in the lines of its group and the groups above.
void expectDiffusion (const TankState& t, const int (&d)[10], const int (&e)[10], const char* name)
{
    for (int j = 0; j < 10; ++j)
    {
        EXPECT_EQ (t.diffusionDelayL[j], d[j]) << name << " stage " << j;
        EXPECT_EQ (t.diffusionDelayR[j], e[j]) << name << " stage " << j;
    }
}
} // namespace

TEST (Tank32, CopperReferenceAt48kHzSize100)
{
    TypedEngine c (kCopper);
    ASSERT_EQ (c.e.internalRate, 24000.0f);
    const LineRow rows[32] = {
        { 358.500f, -1, 59 }, { 419.722f, -1, 119 }, { 491.400f, 267, 192 }, { 575.317f, 270, 273 },
        { 673.565f, 545, 96 }, { 788.592f, 546, 210 }, { 923.261f, 545, 346 }, { 1080.929f, 548, 500 },
        { 1265.522f, 1067, 166 }, { 1481.638f, 1068, 381 }, { 1734.661f, 1067, 635 }, { 2030.894f, 1070, 928 },
        { 2377.714f, 2049, 296 }, { 2783.762f, 2050, 701 }, { 3259.152f, 2049, 1178 }, { 3815.725f, 2052, 1731 },
        { 4467.346f, 3894, 541.35f }, { 5230.245f, 3895, 639.24f }, { 6123.426f, 3894, 2197.43f }, { 7169.139f, 3897, 2578.14f },
        { 8393.429f, 7360, 1001.43f }, { 9826.796f, 7361, 1177.80f }, { 11504.942f, 7360, 4112.94f }, { 13469.670f, 7363, 4820.67f },
        { 15769.918f, 13873, 1864.92f }, { 18462.984f, 13874, 2188.98f }, { 21615.953f, 13873, 7710.95f }, { 25307.363f, 13876, 9033.36f },
        { 29629.162f, 26110, 3487.16f }, { 34689.012f, 26111, 4088.01f }, { 40612.934f, 26110, 14470.93f }, { 47548.500f, 26113, 16947.50f },
    };
    expectLines (c.tank(), rows, 6e-3f, "Copper");
    expectDiffusion (c.tank(), { 41, 78, 148, 278, 522, 982, 1845, 3466, 6513, 12237 },
                     { 49, 92, 173, 325, 611, 1149, 2160, 4058, 7625, 14327 }, "Copper");
    EXPECT_NEAR (c.tank().totalLength, 323881.17f, 0.1f);
    EXPECT_NEAR (c.tank().outputGain, 1.5052f, 1e-4f);
}

TEST (Tank32, AluminumReferenceAt48kHzSize100)
{
    // Single lines: the input joins part-way along (the running sum of its group's stage), lines
    // 0..15 are read at their integer length less one block, lines 16..31 at their whole length.
    TypedEngine a (kAluminum);
    struct Row { float lineLength; int injection; float read; };
    const Row rows[32] = {
        { 323.330f, -1, 291 }, { 379.727f, -1, 347 }, { 445.961f, 244, 413 }, { 523.748f, 288, 491 },
        { 615.103f, 504, 583 }, { 722.392f, 593, 690 }, { 848.396f, 504, 816 }, { 996.377f, 593, 964 },
        { 1170.171f, 999, 1138 }, { 1374.278f, 1174, 1342 }, { 1613.986f, 999, 1581 }, { 1895.506f, 1174, 1863 },
        { 2226.130f, 1941, 2194 }, { 2614.423f, 2281, 2582 }, { 3070.444f, 1941, 3038 }, { 3606.007f, 2281, 3574 },
        { 4234.985f, 3734, 4234.98f }, { 4973.672f, 4387, 4973.67f }, { 5841.206f, 3734, 5841.21f }, { 6860.059f, 4387, 6860.06f },
        { 8056.626f, 7145, 8056.63f }, { 9461.903f, 8393, 9461.90f }, { 11112.297f, 7145, 11112.30f }, { 13050.561f, 8393, 13050.56f },
        { 15326.908f, 13634, 15326.91f }, { 18000.305f, 16014, 18000.30f }, { 21140.010f, 13634, 21140.01f }, { 24827.361f, 16014, 24827.36f },
        { 29157.873f, 25980, 29157.87f }, { 34243.738f, 30514, 34243.74f }, { 40216.707f, 25980, 40216.71f }, { 47231.512f, 30514, 47231.51f },
    };
    const TankState& t = a.tank();
    for (int k = 0; k < 32; ++k)
    {
        EXPECT_NEAR (t.lineLength[k], rows[k].lineLength, 1e-2f) << k;
        if (rows[k].injection >= 0) // group g joins at the running sum of stage g + 2 of its side
            EXPECT_EQ ((k % 2 == 0 ? t.diffusionSumL : t.diffusionSumR)[k / 4 + 2], rows[k].injection) << k;
        if (k < 16)
        {
            // For the fixed lines the engine holds the same delay under two names, and both are
            // checked.
            EXPECT_EQ (t.lineLengthInt[k], (int) rows[k].read) << k;
            EXPECT_EQ (t.mainLength[k], (int) rows[k].read) << k;
        }
        else
            EXPECT_NEAR (t.mainLengthMod[k], rows[k].read, 1e-2f) << k;
    }
    expectDiffusion (t, { 37, 71, 136, 260, 495, 942, 1793, 3411, 6489, 12346 },
                     { 44, 84, 160, 305, 581, 1107, 2106, 4006, 7621, 14500 }, "Aluminum");
    EXPECT_NEAR (t.totalLength, 316161.70f, 0.1f);
    EXPECT_NEAR (t.outputGain, 1.4871f, 1e-4f);
}

TEST (Tank32, AluminumSizeStopsGrowingJustBelow100)
{
    TypedEngine a (kAluminum);
    setPlain (a.e, kSize, 100.0f);
    float full[32];
    // The copy is needed because tank() changes with Size. Above the limit the lengths are
    // compared for equality, since a clamped scale leads to the very same floats.
    std::copy (a.tank().lineLength, a.tank().lineLength + 32, full);
    for (float size : { 98.67f, 150.0f, 200.0f })
    {
        setPlain (a.e, kSize, size);
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ (a.tank().lineLength[k], full[k]) << size << " line " << k;
    }
    setPlain (a.e, kSize, 98.0f); // below the limit the lines are shorter
    EXPECT_LT (a.tank().lineLength[31], full[31]);
    setPlain (a.e, kSize, 0.0f); // s = 1.5 of the limit's 2.98
    EXPECT_NEAR (a.tank().lineLength[31], full[31] * 1.5f / 2.98f, 1e-2f);
    EXPECT_NEAR (a.tank().lineLength[0], 217.0f * 0.75f, 1e-2f);
}

TEST (Tank32, UnobtaniumReferenceAt48kHzSize100)
{
    TypedEngine u (kUnobtanium);
    // Lines 0..3 take no entry delay, but their entry lengths are still computed.
    const LineRow rows[32] = {
        { 358.50f, 264, 62 }, { 418.78f, 265, 121 }, { 489.20f, 264, 193 }, { 571.45f, 267, 272 },
        { 667.54f, 534, 101 }, { 779.78f, 535, 212 }, { 910.90f, 534, 344 }, { 1064.07f, 537, 495 },
        { 1242.98f, 1038, 172 }, { 1451.99f, 1039, 380 }, { 1696.13f, 1038, 626 }, { 1981.33f, 1041, 908 },
        { 2314.48f, 1976, 306 }, { 2703.65f, 1977, 694 }, { 3158.26f, 1976, 1150 }, { 3689.31f, 1979, 1678 },
        { 4309.65f, 3724, 553.65f }, { 5034.30f, 3725, 651.30f }, { 5880.80f, 3724, 2124.80f }, { 6869.63f, 3727, 2486.63f },
        { 8024.73f, 6979, 1013.73f }, { 9374.06f, 6980, 1189.06f }, { 10950.27f, 6979, 3939.27f }, { 12791.51f, 6982, 4606.51f },
        { 14942.35f, 13040, 1870.35f }, { 17454.84f, 13041, 2189.84f }, { 20389.80f, 13040, 7317.80f }, { 23818.26f, 13043, 8553.26f },
        { 27823.21f, 24326, 3465.21f }, { 32501.57f, 24327, 4052.57f }, { 37966.58f, 24326, 13608.58f }, { 44350.50f, 24329, 15901.50f },
    };
    expectLines (u.tank(), rows, 1e-2f, "Unobtanium"); // two decimals given
    expectDiffusion (u.tank(), { 41, 78, 145, 270, 504, 938, 1748, 3255, 6061, 11286 },
                     { 48, 91, 169, 316, 589, 1096, 2042, 3802, 7080, 13184 }, "Unobtanium");
    // Running sums: the entry lengths carry S_L, the odd lines' taps S_R.
    const int sumL[8] = { 264, 534, 1038, 1976, 3724, 6979, 13040, 24326 };
    // Group g sums the first g + 3 delays of its side. On the right group 0 has 48 + 91 + 169 =
    // 308, and 316 more make 624 for group 1. The taps are stored as floats, which hold these
    // whole numbers exactly.
    const int sumR[8] = { 308, 624, 1213, 2309, 4351, 8153, 15233, 28417 };
    for (int g = 0; g < 8; ++g)
    {
        EXPECT_EQ (u.tank().tapLength[4 * g], (float) sumL[g]) << g;
        EXPECT_EQ (u.tank().tapLength[4 * g + 1], (float) sumR[g]) << g;
    }
    EXPECT_NEAR (u.tank().totalLength, 305980.4f, 0.1f);
    EXPECT_NEAR (u.tank().outputGain, 1.462969f, 2e-6f);
}

TEST (Tank32, LithiumReferenceAt48kHzSize100)
{
    TypedEngine l (kLithium);
    // The lengths are Unobtanium's; the chains follow every second line, so all else is shorter.
    const LineRow rows[32] = {
        { 358.50f, 176, 150 }, { 418.78f, 177, 209 }, { 489.20f, 176, 281 }, { 571.45f, 179, 360 },
        { 0, 282, 353 }, { 0, 283, 464 }, { 0, 282, 596 }, { 0, 285, 747 },
        { 0, 427, 783 }, { 0, 428, 991 }, { 0, 427, 1237 }, { 0, 430, 1519 },
        { 0, 625, 1657 }, { 0, 626, 2045 }, { 0, 625, 2501 }, { 0, 628, 3029 },
        { 0, 895, 3382.65f }, { 0, 896, 3957.30f }, { 0, 895, 4953.80f }, { 0, 898, 5792.63f },
        { 0, 1264, 6728.73f }, { 0, 1265, 7866.06f }, { 0, 1264, 9654.27f }, { 0, 1267, 11283.51f },
        { 0, 1768, 13142.35f }, { 0, 1769, 15357.84f }, { 0, 1768, 18589.80f }, { 0, 1771, 21721.26f },
        { 0, 2456, 25335.21f }, { 0, 2457, 29601.57f }, { 0, 2456, 35478.58f }, { 44350.50f, 2459, 41450.50f },
    };
    expectLines (l.tank(), rows, 1e-2f, "Lithium");
    expectDiffusion (l.tank(), { 41, 57, 78, 106, 145, 198, 270, 369, 504, 688 },
                     { 48, 66, 91, 124, 169, 231, 316, 431, 589, 803 }, "Lithium");
    const int sumR[8] = { 205, 329, 498, 729, 1045, 1476, 2065, 2868 };
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ (l.tank().tapLength[4 * g + 1], (float) sumR[g]) << g;

    TypedEngine u (kUnobtanium);
    // Covers the lengths the table leaves at 0. Both types are at Size 100, where their scales are
    // the same 1.5; at the ends of the Size range the lengths differ.
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (l.tank().lineLength[k], u.tank().lineLength[k]) << k;
    EXPECT_NEAR (l.tank().totalLength, 305980.4f, 0.1f);
    EXPECT_NEAR (l.tank().outputGain, 1.462969f, 2e-6f);
}

TEST (Tank32, SizeLimitsScaleEveryLine)
{
    // sizeScale at a 24 kHz tank over the Size range: Copper and Unobtanium 0.75..2.25,
    // Lithium 1..2 (narrower).
    struct Row { int type; float sizePercent; float sizeScale; };
    const Row rows[] = {
        { kCopper, 0.0f, 0.75f }, { kCopper, 200.0f, 2.25f },
        { kUnobtanium, 0.0f, 0.75f }, { kUnobtanium, 200.0f, 2.25f },
        { kLithium, 0.0f, 1.0f }, { kLithium, 200.0f, 2.0f }, { kLithium, 100.0f, 1.5f },
    };
    for (const Row& r : rows)
    {
        TypedEngine t (r.type);
        setPlain (t.e, kSize, r.sizePercent);
        EXPECT_NEAR (t.tank().lineLength[0], 239.0f * r.sizeScale, 2e-3f) << r.type << " " << r.sizePercent;
        const float top = r.type == kCopper ? 31699.0f : 29567.0f;
        EXPECT_NEAR (t.tank().lineLength[31], top * r.sizeScale, 1e-6f * top * r.sizeScale) << r.type << " " << r.sizePercent;
    }

    TypedEngine u (kUnobtanium);
    setPlain (u.e, kSize, 0.0f);
    EXPECT_NEAR (u.tank().lineLength[0], 179.25f, 1e-3f);
    // Size 0 halves the scale of Size 100, and the diffusion delays follow the lines: 41 becomes
    // 20 and 78 becomes 39.
    EXPECT_EQ (u.tank().diffusionDelayL[0], 20);
    EXPECT_EQ (u.tank().diffusionDelayL[1], 39);
}

TEST (Tank32, DecayGainsFollowEachTypesTables)
{
    struct Row
    {
        int type;
        float decaySeconds;
        double lowSeconds, high1Seconds, high2Seconds;
        float toneLowBelow, toneHighAbove;
    };
    // Decays such as 0.5, 1.5, 3.5 and 10.5 s fall between table entries and so test the
    // interpolation, while 3 and 30 s read an entry directly.
    const Row rows[] = {
        { kCopper, 3.0f, 3.1, 0.9, 0.67, 1.0f, 0.0f },
        { kCopper, 0.5f, 0.55, 0.81, 0.67, 0.514f, 0.0f },
        { kCopper, 10.5f, 14.7, 1.55, 0.67, 1.0f, 0.0f },
        { kCopper, 30.0f, 42.0, 1.6, 0.67, 1.0f, 0.0f },
        { kUnobtanium, 3.0f, 3.75, 0.9, 0.8, 1.0f, 0.8f },
        { kUnobtanium, 3.5f, 4.375, 0.95, 0.85, 1.0f, 0.8f },
        { kUnobtanium, 30.0f, 37.5, 1.5, 0.9, 1.0f, 0.8f },
        { kLithium, 3.0f, 3.1, 0.9, 0.67, 1.0f, 0.0f },
        { kLithium, 1.5f, 1.5, 0.835, 0.67, 0.774f, 0.0f },
        { kAluminum, 3.0f, 3.75, 1.15, 0.5, 1.0f, 0.41f },
        { kAluminum, 0.5f, 0.675, 0.7, 0.5, 0.514f, 0.41f },
        { kAluminum, 30.0f, 37.5, 1.5, 0.5, 1.0f, 0.41f },
    };
    for (const Row& r : rows)
    {
        TypedEngine t (r.type);
        setPlain (t.e, kDecay, r.decaySeconds);
        // The remaining figures assume this exact Decay, so the row ends here if the setting
        // arrives as another value.
        ASSERT_FLOAT_EQ (t.e.decaySeconds, r.decaySeconds);
        for (int k : { 0, 17, 31 })
        {
            const double length = t.tank().lineLength[k];
            const double mid = loopGain (length, r.decaySeconds, 24000.0);
            EXPECT_NEAR (t.tank().midDecayGain[k], mid, 1e-5 * mid + 1e-12) << r.type << " " << r.decaySeconds << " " << k;
            EXPECT_NEAR (t.tank().lowDecayGain[k], loopGain (length, r.lowSeconds, 24000.0), 2e-5) << r.type << " " << r.decaySeconds;
            // The shelves are stored as ratios to the band below, so a band's gain is the product
            // of the mid gain and the ratios up to it.
            EXPECT_NEAR (t.tank().midDecayGain[k] * t.tank().shelf1Ratio[k], loopGain (length, r.high1Seconds, 24000.0), 2e-5)
                << r.type << " " << r.decaySeconds << " " << k;
            // Above the third corner the loss of the top band combines with the mid band's.
            EXPECT_NEAR (t.tank().midDecayGain[k] * t.tank().shelf1Ratio[k] * t.tank().shelf2Ratio[k],
                         mid * loopGain (length, r.high2Seconds, 24000.0), 2e-5)
                << r.type << " " << r.decaySeconds << " " << k;
        }
        EXPECT_NEAR (t.e.toneLowBelow, r.toneLowBelow, 1e-6f) << r.type << " " << r.decaySeconds;
        // The low tone shelf leaves what lies above its corner unchanged, for each of these types
        // and decays.
        EXPECT_EQ (t.e.toneLowAbove, 1.0f);
        EXPECT_NEAR (t.e.toneHighAbove, r.toneHighAbove, 1e-6f) << r.type << " " << r.decaySeconds;
    }

    // The design's worked examples: the long top lines lose most of their level in one pass.
    struct Point { int type; float decaySeconds; float midGain31; };
    for (const Point& p : { Point { kCopper, 3.0f, 0.01044f }, Point { kUnobtanium, 30.0f, 0.6534f },
                            Point { kAluminum, 3.0f, 0.01077f } })
    {
        TypedEngine t (p.type);
        setPlain (t.e, kDecay, p.decaySeconds);
        EXPECT_NEAR (t.tank().midDecayGain[31], p.midGain31, 1e-4f) << p.type;
    }
}

TEST (Tank32, EachTypesConstants)
{
    struct Row
    {
        int type;
        float gain1, gain2, corner1, corner2, corner3;
        float dispersionHz, toneLowHz, toneHighHz;
    };
    const Row rows[] = {
        { kCopper, 0.75f, 0.618f, 300, 3900, 8500, 150, 250, 3600 },
        { kUnobtanium, 0.618f, 0.618f, 300, 3900, 9000, 100, 250, 3900 },
        { kLithium, 0.75f, 0.618f, 300, 3900, 8500, 150, 250, 3600 },
        { kAluminum, 0.75f, 0.618f, 300, 3900, 8500, 100, 300, 3600 },
    };
    for (const Row& r : rows)
    {
        TypedEngine t (r.type);
        const FrameProfile& f = t.e.current->frame;
        EXPECT_EQ (t.tank().diffusionGain1, r.gain1) << r.type;
        EXPECT_EQ (t.tank().diffusionGain2, r.gain2) << r.type;
        // One over the root of 16, the scale at which a sum over sixteen lines keeps its energy;
        // the energy test further down relies on the same value.
        EXPECT_EQ (t.tank().mixScale, 0.25f) << r.type;
        EXPECT_EQ (t.tank().dampCornerHz[0], r.corner1) << r.type;
        EXPECT_EQ (t.tank().dampCornerHz[1], r.corner2) << r.type;
        EXPECT_EQ (t.tank().dampCornerHz[2], r.corner3) << r.type;
        EXPECT_EQ (f.wetScale, 1.0f);
        EXPECT_EQ (f.inputAllpassFreqHz, 2128.0f);
        // Aluminum has its own pair of section counts; the other three types share 20 and 30. The
        // High fields have to hold the same counts as the plain ones.
        const int left = r.type == kAluminum ? 27 : 20, right = r.type == kAluminum ? 18 : 30;
        EXPECT_EQ (f.dispersionSectionsLeft, left);
        EXPECT_EQ (f.dispersionSectionsRight, right);
        EXPECT_EQ (f.dispersionSectionsLeftHigh, left);
        EXPECT_EQ (f.dispersionSectionsRightHigh, right);
        EXPECT_EQ (f.dispersionFreqHz, r.dispersionHz) << r.type;
        EXPECT_EQ (f.toneLowCornerHz, r.toneLowHz) << r.type;
        EXPECT_EQ (f.toneHighCornerHz, r.toneHighHz) << r.type;
    }
    // These are the bits of the float nearest 0.618. The golden ratio's 0.618034 has other bits
    // and would fail here.
    EXPECT_EQ (bitsOf (kUnobtaniumTank.diffusionGain1), 0x3F1E353Fu);

    TypedEngine l (kLithium);
    // The cosine and sine of 22.5 degrees. The sine is stored with both signs, in the order in
    // which runBlockRotation takes its factors.
    EXPECT_EQ (l.tank().pairRotation[0], 0.92387953f);
    EXPECT_EQ (l.tank().pairRotation[1], -0.38268343f);
    EXPECT_EQ (l.tank().pairRotation[2], 0.38268343f);
}

TEST (Tank32, EachInputReachesItsOwnLinesOnly)
{
    // The diffused input enters a line after its entry delay, not before, so an impulse reaches
    // all the lines it feeds in the same block: the left input the even lines, the right the
    // odd ones, from the first line that takes input. The lines below stay silent until the
    // first mixing (Copper's output taps; Unobtanium's and Lithium's whole first group).
    struct Row { int type; int firstFed; };
    for (const Row& r : { Row { kCopper, 2 }, Row { kAluminum, 2 }, Row { kUnobtanium, 4 }, Row { kLithium, 4 } })
        for (int side = 0; side < 2; ++side)
        {
            TypedEngine t (r.type);
            const Stereo in = impulse (64, 0, side == 0 ? 1.0f : 0.0f, side == 0 ? 0.0f : 1.0f);
            Stereo out (64);
            // Calls process directly so that the memories can be looked at between blocks. 64
            // samples at 48 kHz are 32 in the 24 kHz tank, one block of the lines.
            t.e.process (in.left.data(), in.right.data(), out.left.data(), out.right.data(), 64);
            const Stereo silence (64);
            std::vector<int> seen;
            // Ends after the first block that leaves a signal in a main segment, so later mixing
            // cannot add lines to the list. If nothing arrives in 40 blocks, seen stays empty and
            // the comparison fails.
            for (int block = 0; block < 40 && seen.empty(); ++block)
            {
                t.e.process (silence.left.data(), silence.right.data(), out.left.data(), out.right.data(), 64);
                for (int k = 0; k < 32; ++k)
                {
                    const float* m = t.e.mainSegments[k].data();
                    const std::vector<float> memory (m, m + t.e.mainSegments[k].activeCapacity());
                    if (maxAbs (memory) > 1e-6f)
                        seen.push_back (k);
                }
            }
            std::vector<int> expected;
            for (int k = r.firstFed + side; k < 32; k += 2)
                expected.push_back (k);
            EXPECT_EQ (seen, expected) << r.type << " side " << side;
        }
}

TEST (Tank32, EveryDelayFitsItsLineMemory)
{
    // Up to a 192 kHz host no read comes near the end of its memory (nothing wraps), at both
    // Size limits and full modulation depth. Above that the lines read as far back as they have.
    // At the lowest rates and Size 0 some lines are shorter than their entry delay plus a block
    // (Copper's line 0 by 11 samples at 22.05 kHz): their main segments are read at once rather
    // than at a negative delay, which would read a whole line's memory back.
    const int n = 32;
    for (int type : { kCopper, kAluminum, kUnobtanium, kLithium })
        for (int rate : { 8000, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 })
            for (float size : { 0.0f, 200.0f })
            {
                TypedEngine t (type, rate);
                setPlain (t.e, kSize, size);
                setPlain (t.e, kModDepth, 100.0f);
                const TankState& s = t.tank();
                // Up to this rate the comparisons are strict, so a read that uses its memory to
                // the last sample fails. Above it a line may use exactly what it has.
                const bool roomy = rate <= 192000;
                // The cast drops the fraction of the modulation depth, and the added 2 more than
                // makes up for it.
                const int reach = (int) t.e.lfoDepths[0] + 2;
                for (int k = 0; k < 32; ++k)
                {
                    const bool fed = type != kAluminum && k >= (type == kCopper ? 2 : 4); // Aluminum has no entries
                    if (fed)
                    {
                        const int cap = t.e.entrySegments[k].activeCapacity();
                        EXPECT_LE (cap, t.e.entrySegments[k].capacity());
                        EXPECT_LE (s.entryLength[k] + n, cap) << type << " " << rate << " " << size << " entry " << k;
                        if (roomy)
                            EXPECT_LT (s.entryLength[k] + n, cap) << type << " " << rate << " " << size << " entry " << k;
                    }
                    const int cap = t.e.mainSegments[k].activeCapacity();
                    // A fixed line needs its delay and one block; a modulated line also needs the
                    // furthest swing of its read position.
                    const float need = k < 16 ? (float) s.mainLength[k] + (float) n : s.mainLengthMod[k] + (float) (reach + n);
                    EXPECT_LE (need, (float) cap) << type << " " << rate << " " << size << " main " << k;
                    if (roomy)
                        EXPECT_LT (need, (float) cap) << type << " " << rate << " " << size << " main " << k;
                    // Guards the lower end, where an entry plus a block can be longer than the
                    // line itself.
                    EXPECT_GE (k < 16 ? (float) s.mainLength[k] : s.mainLengthMod[k], 0.0f) << type << " " << rate << " " << size << " " << k;
                }
                const int lastStage = type == kAluminum ? 8 : 9; // Aluminum's lines hear stage 8 at most
                for (int j = 0; j <= lastStage && roomy; ++j)
                {
                    // Memory 0 is measured against the delay of stage 2, which is the longer of
                    // the two; the other memories go with the stage of their own number. The left
                    // chain has memories 0..9 and the right 10..19.
                    const int stage = j == 0 ? 2 : j;
                    EXPECT_LT (std::max (s.diffusionDelayL[stage], n + 1), t.e.diffusionLines[j].activeCapacity()) << type << " " << rate;
                    EXPECT_LT (std::max (s.diffusionDelayR[stage], n + 1), t.e.diffusionLines[10 + j].activeCapacity()) << type << " " << rate;
                }
                if (! roomy) // the clamped reads still make a sound reverb
                {
                    // Half a second at the host rate. At Mix 100 the output is the reverb itself,
                    // so a silent or runaway tank cannot hide behind the dry signal.
                    setPlain (t.e, kMix, 100.0f);
                    const Stereo out = render (t.e, impulse ((std::size_t) rate / 2), 512);
                    EXPECT_TRUE (allFinite (out)) << type << " " << rate << " " << size;
                    EXPECT_GT (maxAbs (out.left), 1e-3f) << type << " " << rate << " " << size;
                    EXPECT_LT (maxAbs (out.left), 1.0f) << type << " " << rate << " " << size;
                }
            }
}

TEST (Tank32, MixingPreservesEnergyAndEveryPathGivesTheSameBits)
{
    // cpuFeatures() hands out the shared flags themselves, so changing them affects the whole
    // program. They are put back after each coupling, or later tests would run on the narrowed
    // paths.
    const CpuFeatures saved = cpuFeatures();
    for (PairCoupling coupling : { PairCoupling::exchange, PairCoupling::rotate })
    {
        // Starts from zeros, then gets the scale, a rotation of 22.5 degrees (theta is pi / 8) and
        // noise in its lines. The mix works in place, so each run takes a fresh copy of this
        // state.
        TankState reference {};
        reference.mixScale = 0.25f;
        const double theta = 0.39269908169872414;
        reference.pairRotation[0] = (float) std::cos (theta);
        reference.pairRotation[1] = (float) -std::sin (theta);
        reference.pairRotation[2] = (float) std::sin (theta);
        const Stereo x = noise (32 * 32, 1.0f, 99u);
        for (int k = 0; k < 32; ++k)
            std::copy (x.left.begin() + 32 * k, x.left.begin() + 32 * (k + 1), reference.line[k].s);

        TankState plain = reference;
        tank32Mix (plain, 32, coupling, MixForm::plain);
        // The mix combines the lines at one instant and nothing across time, so the energy has to
        // hold for each sample position separately, not just for the block as a whole.
        for (int i = 0; i < 32; ++i)
        {
            double before = 0.0, after = 0.0;
            for (int k = 0; k < 32; ++k)
            {
                before += (double) reference.line[k].s[i] * reference.line[k].s[i];
                after += (double) plain.line[k].s[i] * plain.line[k].s[i];
            }
            EXPECT_NEAR (after, before, 1e-5 * before) << (int) coupling << " sample " << i;
        }
        // The widest paths, then without AVX-512, then SSE2 alone.
        for (int wide : { 2, 1, 0 })
            for (int n : { 32, 29 })
            {
                // Combined with the saved flags, so that a path the processor lacks is not
                // switched on. On such a machine some of the three passes simply repeat a narrower
                // path.
                cpuFeatures().avx = wide > 0 && saved.avx;
                cpuFeatures().avx512 = wide > 1 && saved.avx512;
                TankState fast = reference, slow = reference;
                tank32Mix (fast, n, coupling, MixForm::fastest);
                tank32Mix (slow, n, coupling, MixForm::plain);
                // Compares the full 32 samples even when n is 29. That length is no multiple of a
                // vector width, so it exercises the leftover samples, and the two forms also have
                // to agree on what stands after them.
                for (int k = 0; k < 32; ++k)
                    for (int i = 0; i < 32; ++i)
                        ASSERT_EQ (bitsOf (fast.line[k].s[i]), bitsOf (slow.line[k].s[i])) << k << " " << i << " wide " << wide;
            }
        cpuFeatures() = saved;
    }
}

TEST (Tank32, LithiumMixingIsTheExchangeFreeMixThenBlockRotation)
{
    TypedEngine l (kLithium);
    TankState rotated {};
    rotated.mixScale = 0.25f;
    // Takes the rotation from a running Lithium engine, so the figures tested are the ones that
    // type plays with.
    std::copy (l.tank().pairRotation, l.tank().pairRotation + 3, rotated.pairRotation);
    const Stereo x = noise (32 * 32, 1.0f, 7u);
    for (int k = 0; k < 32; ++k)
        std::copy (x.right.begin() + 32 * k, x.right.begin() + 32 * (k + 1), rotated.line[k].s);
    // The copy is made before either mix runs, so both start from the same noise.
    TankState exchanged = rotated;
    tank32Mix (rotated, 32, PairCoupling::rotate);
    tank32Mix (exchanged, 32, PairCoupling::exchange);
    const float cs = rotated.pairRotation[0], sn = rotated.pairRotation[1], ms = rotated.pairRotation[2];
    for (int r = 0; r < 16; ++r)
    {
        float p[32], q[32];
        // The exchange put u on the odd line and v on the even one.
        runBlockRotation (exchanged.line[2 * r + 1].s, exchanged.line[2 * r].s, p, q, 32, cs, sn, ms);
        // Demands equal bits, which ties the rotating mix to the same arithmetic as the separate
        // block rotation, not just to a close result.
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (bitsOf (rotated.line[2 * r].s[i]), bitsOf (p[i])) << r;
            ASSERT_EQ (bitsOf (rotated.line[2 * r + 1].s[i]), bitsOf (q[i])) << r;
        }
    }

    // One even line alone: one pass leaves cos^2 of the energy in the even group, sin^2 in the odd.
    TankState one {};
    one.mixScale = 0.25f;
    std::copy (l.tank().pairRotation, l.tank().pairRotation + 3, one.pairRotation);
    std::fill (one.line[6].s, one.line[6].s + 32, 1.0f);
    tank32Mix (one, 32, PairCoupling::rotate);
    double even = 0.0, odd = 0.0;
    for (int k = 0; k < 32; ++k)
        (k % 2 == 0 ? even : odd) += (double) one.line[k].s[0] * one.line[k].s[0];
    // cos^2 and sin^2 of 22.5 degrees: 0.853553 and 0.146447, which add up to the energy of 1 that
    // went in.
    EXPECT_NEAR (even, 0.853553, 1e-5);
    EXPECT_NEAR (odd, 0.146447, 1e-5);
}

TEST (BlockRotation, PreservesEnergyTurnsByItsAngleAndIsTheIdentityAtZero)
{
    struct Row { double degrees; };
    const Stereo x = noise (32, 1.0f, 3u);
    for (const Row& r : { Row { 22.5 }, Row { 0.0 }, Row { -60.0 }, Row { 90.0 } })
    {
        const double theta = r.degrees * 3.14159265358979 / 180.0;
        // The sine goes in twice, negated for p and as it is for q: p = cs * u + sn * v and q = ms
        // * u + cs * v. At 90 degrees that turns (u, v) into (-v, u).
        const float cs = (float) std::cos (theta), sn = (float) -std::sin (theta), ms = (float) std::sin (theta);
        float p[32], q[32];
        runBlockRotation (x.left.data(), x.right.data(), p, q, 32, cs, sn, ms);
        for (int i = 0; i < 32; ++i)
        {
            const double u = x.left[(std::size_t) i], v = x.right[(std::size_t) i];
            // The tolerance is a fraction of the pair's own energy, so quiet pairs are held to the
            // same accuracy as loud ones.
            EXPECT_NEAR ((double) p[i] * p[i] + (double) q[i] * q[i], u * u + v * v, 1e-6 * (u * u + v * v)) << r.degrees;
            // The angle of (p, q) less the angle of (u, v) is theta.
            double turn = std::atan2 ((double) q[i], (double) p[i]) - std::atan2 (v, u);
            // atan2 jumps by a full turn at 180 degrees. A pair at 170 turned by 22.5 lands at
            // -167.5, a raw difference of -337.5; remainder brings it back to 22.5.
            turn = std::remainder (turn, 2.0 * 3.14159265358979);
            EXPECT_NEAR (turn * 180.0 / 3.14159265358979, r.degrees, 1e-4) << i;
            // At zero the factors are 1 and signed zeros, so the inputs have to come back
            // unchanged and no tolerance is needed.
            if (r.degrees == 0.0)
            {
                EXPECT_EQ (p[i], x.left[(std::size_t) i]);
                EXPECT_EQ (q[i], x.right[(std::size_t) i]);
            }
        }
    }
}

TEST (Tank32, ATypeChangeLeavesNoTraceOfTheTypeBefore)
{
    // After a type has played at its largest size, a change to any other type leaves every
    // line memory all zero (over its whole capacity, not only the part the new type uses),
    // though the change zeroes only the memory the old type was using.
    const Stereo in = noise (24000, 0.5f);
    // Looks at capacity(), not activeCapacity(): a remainder beyond the part now in use would
    // sound later, once a type with longer lines takes that memory.
    auto allZero = [] (const DelayLine& line) {
        const float* d = line.data();
        return std::all_of (d, d + line.capacity(), [] (float v) { return v == 0.0f; });
    };
    for (int rate : { 48000, 192000 })
        for (int a = 0; a < numBuiltPlateTypes(); ++a)
            for (int b = 0; b < numBuiltPlateTypes(); ++b)
            {
                // Selecting the type that is already running is no change, so the pairs are
                // ordered ones of two different types.
                if (a == b)
                    continue;
                // A new engine for each pair, so whatever is found afterwards was left by type a.
                // Full Size and modulation make that type use as much of its memory as it can.
                TypedEngine t (builtPlateType (a).type, rate);
                setPlain (t.e, kSize, 200.0f);
                setPlain (t.e, kModDepth, 100.0f);
                render (t.e, in, 512);
                // Changes the type by the parameter alone, with no prepare in between, and the
                // memories are read before another block is processed. What is zero has therefore
                // been zeroed by the change itself.
                setPlain (t.e, kType, (float) builtPlateType (b).type + 1.0f);
                const std::string change = std::string (builtPlateType (a).name) + " to " + builtPlateType (b).name;
                // Covers the 32 segments of both kinds and the 20 diffusion lines for each pair,
                // whatever the new type uses, since a 32-line type may have been followed by one
                // with 16 lines.
                for (int k = 0; k < 32; ++k)
                {
                    EXPECT_TRUE (allZero (t.e.mainSegments[k])) << change << " main " << k << " at " << rate;
                    EXPECT_TRUE (allZero (t.e.entrySegments[k])) << change << " entry " << k << " at " << rate;
                }
                for (int j = 0; j < 20; ++j)
                    EXPECT_TRUE (allZero (t.e.diffusionLines[j])) << change << " diffusion " << j << " at " << rate;
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_TRUE (allZero (t.e.preDelayLine[ch])) << change << " at " << rate;
            }
}
