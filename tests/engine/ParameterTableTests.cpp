/*
 * Checks the mapping between a host's normalised 0 to 1 parameter values and the plain values the
 * engine works in, in both directions. The fixture's helper converts to plain through a copied
 * table entry, while the way back goes through the engine, so both have to agree with the same
 * literal rows. The last tests cover how a plain value picks a plate type and what names types and
 * parameters report.
 */
#include "PlateEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;

namespace
{
struct ParamTable : ::testing::Test
{
    PlateEngine engine;

    float plainAt (int index, float normalised)
    {
        // A copy, so a probe leaves the engine's own entry as it was for the next one.
        ParamSpec p = engine.params[index];
        p.normalised = normalised;
        p.updateFromNormalised (p.curve);
        return p.value;
    }
};
} // namespace

TEST_F (ParamTable, DecayBreakpointsBothWays)
{
    struct Row { float norm, plain; };
    const Row rows[] = {
        { 0.0f, 0.5f }, { 0.5f, 3.0f }, { 0.76f, 6.0f }, { 0.82f, 9.0f },
        { 0.88f, 13.5f }, { 0.94f, 20.0f }, { 1.0f, 30.0f },
    };
    for (const auto& r : rows)
    {
        // The tolerance is relative: 3e-4 at 30 but 5e-6 at 0.5.
        EXPECT_NEAR (plainAt (kDecay, r.norm), r.plain, 1e-5f * r.plain) << "norm " << r.norm;
        EXPECT_NEAR (engine.toNormalised (kDecay, r.plain), r.norm, 1e-6f) << "plain " << r.plain;
    }
    EXPECT_EQ (plainAt (kDecay, 0.5f), 3.0f);
    EXPECT_EQ (plainAt (kDecay, 1.0f), 30.0f);

    // Between breaks: a round trip lands where it started.
    for (float n = 0.01f; n < 1.0f; n += 0.0371f)
        EXPECT_NEAR (engine.toNormalised (kDecay, plainAt (kDecay, n)), n, 2e-6f);
}

TEST_F (ParamTable, SkewCentresSitAtHalf)
{
    struct Row { int index; float centre; float skew; };
    const Row rows[] = {
        { kPreDelay, 100.0f, 0.431f }, { kModRate, 1.0f, 0.420f },
        { kLowEqFreq, 1000.0f, 0.986f }, { kHighEqFreq, 10000.0f, 0.986f },
    };
    for (const auto& r : rows)
    {
        EXPECT_NEAR (engine.params[r.index].skew, r.skew, 1e-3f) << r.index;
        EXPECT_NEAR (plainAt (r.index, 0.5f), r.centre, 1e-4f * r.centre) << r.index;
        EXPECT_NEAR (engine.toNormalised (r.index, r.centre), 0.5f, 1e-6f) << r.index;
    }
    // The bottom has to be exact. A negative input must be held at the minimum, since a negative
    // base raised to a fractional power is NaN, which equals nothing.
    EXPECT_EQ (plainAt (kPreDelay, 0.0f), 0.0f);
    EXPECT_EQ (plainAt (kPreDelay, -0.5f), 0.0f);
}

TEST_F (ParamTable, DefaultsFollowFromTheTable)
{
    struct Row { int index; float normalised; float tolerance; };
    // A tolerance of 0 makes EXPECT_NEAR demand exact equality; the others allow for literals
    // rounded to three places or for the curve's arithmetic.
    const Row rows[] = {
        { kMix, 1.0f, 0 }, { kPreDelay, 0.0f, 0 }, { kDecay, 0.5f, 0 }, { kSize, 0.5f, 0 },
        { kWidth, 0.5f, 0 }, { kModRate, 0.365f, 1e-3f }, { kModDepth, 0.0f, 0 },
        { kLowEqFreq, 0.349f, 1e-3f }, { kLowEqGain, 0.5f, 0 }, { kHighEqFreq, 0.5f, 1e-6f },
        { kHighEqGain, 0.5f, 0 }, { kType, 1.0f / 24.0f, 0 },
    };
    for (const auto& r : rows)
        EXPECT_NEAR (engine.defaultNormalisedValue (r.index), r.normalised, r.tolerance) << r.index;
}

TEST_F (ParamTable, ToNormalisedClampsOutOfRange)
{
    EXPECT_EQ (engine.toNormalised (kPreDelay, 900.0f), 1.0f);
    EXPECT_EQ (engine.toNormalised (kPreDelay, -5.0f), 0.0f);
    EXPECT_EQ (engine.toNormalised (kDecay, 100.0f), 1.0f);
    EXPECT_EQ (engine.toNormalised (kDecay, 0.0f), 0.0f);
    EXPECT_EQ (engine.toNormalised (kLowEqGain, 40.0f), 1.0f);
}

TEST_F (ParamTable, TypeRule)
{
    struct Row { float normalised; int type; };
    // The fraction is dropped, not rounded: 1.9 / 24 gives plain 1.9, still Chrome. Plain 12 is
    // the last type, so 13 and above fall back to Chrome, as do zero, negatives and NaN.
    const Row rows[] = {
        { 0.0f, kChrome }, { 1.0f / 24.0f, kChrome }, { 1.9f / 24.0f, kChrome },
        { 12.0f / 24.0f, kLithium }, { 13.0f / 24.0f, kChrome }, { 1.0f, kChrome },
        { -0.3f, kChrome }, { std::numeric_limits<float>::quiet_NaN(), kChrome },
    };
    for (const auto& r : rows)
        EXPECT_EQ (plateTypeFromPlain (plainAt (kType, r.normalised)), r.type) << r.normalised;

    // The selector sends (k + 1) / 24 for type k; every one must land on its own type.
    for (int k = 0; k < kNumPlateTypes; ++k)
        EXPECT_EQ (plateTypeFromPlain (plainAt (kType, (float) (k + 1) / 24.0f)), k) << k;

    // Exact, because with the fraction dropped a plain value a hair under a whole number would
    // select the wrong type.
    EXPECT_EQ (plainAt (kType, 1.0f / 24.0f), 1.0f);
}

TEST (PlateTypeNames, AllTwelve)
{
    // In selector order: presets and host sessions store the index.
    const char* names[kNumPlateTypes] = { "Chrome", "Steel", "Cobalt", "Brass", "Copper", "Aluminum",
                                          "Unobtanium", "Osmium", "Adamantium", "Titanium", "Radium", "Lithium" };
    for (int type = 0; type < kNumPlateTypes; ++type)
        EXPECT_STREQ (plateTypeName (type), names[type]) << type;
    EXPECT_STREQ (plateTypeName (99), "Chrome");
    EXPECT_STREQ (plateTypeName (-1), "Chrome");
    EXPECT_STREQ (paramHostName (kLowEqFreq), "LowEQFreq");
    // An unknown index gives an empty string, not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ (paramHostName (12), "");
    EXPECT_STREQ (paramHostName (-1), "");
}
