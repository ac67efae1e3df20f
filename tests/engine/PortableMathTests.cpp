// The engine's own maths: correctly rounded float results on the kinds of inputs the engine
// gives it, so Linux and Windows builds compute the same coefficients bit for bit.

#include "PortableMath.h"
#include "WavetableLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace corvane;

namespace
{
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// True when no other float is nearer to `exact` than f.
bool isNearest (float f, long double exact)
{
    // Floats are ordered, so beating the two neighbours beats them all. Each side is measured
    // separately because the spacing halves just below a power of two. An exact tie passes for
    // either float, and NaN fails.
    const long double d = std::fabs ((long double) f - exact);
    const float up = std::nextafter (f, std::numeric_limits<float>::infinity());
    const float down = std::nextafter (f, -std::numeric_limits<float>::infinity());
    return d <= std::fabs ((long double) up - exact) && d <= std::fabs ((long double) down - exact);
}

// One function under test, paired with its long double reference. Inputs are floats, which widen
// exactly to both argument types, so the two sides start from the same number.
struct Case
{
    const char* what;
    std::function<float (double)> portable;
    std::function<long double (long double)> exact;
    std::vector<float> inputs;
};

// Exponents of the form used for decay gains, then for one-pole style corners. The first group
// runs from about -4e-5 down to about -244 (length near 38900, 0.05 s, 22050 Hz), where the true
// exp is far below the smallest float and the nearest result is zero.
std::vector<float> loopGainExponents()
{
    std::vector<float> x;
    for (float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (float seconds : { 0.05f, 0.1f, 0.5f, 2.0f, 3.0f, 7.5f, 30.0f })
            for (float length = 37.0f; length < 40000.0f; length *= 1.0371f)
                x.push_back (-6.9077554f * length / (seconds * rate));
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f, 1500.0f })
    {
        x.push_back (-1000.0f / (rate * 50.0f));
        x.push_back (-4398.23f / rate);
        for (float corner = 20.0f; corner < 20000.0f; corner *= 1.05f)
            x.push_back (-6.2831853f * corner / rate);
    }
    return x;
}

std::vector<float> range (float from, float to, float step)
{
    // Each value is computed from its index rather than by repeated adding, so rounding does not
    // build up. The end is included when a step lands on it: 1.5 to 8 by 0.0625 gives 105 values.
    // The step must be positive or the loop would not end.
    std::vector<float> x;
    for (int i = 0; from + (float) i * step <= to; ++i)
        x.push_back (from + (float) i * step);
    return x;
}
} // namespace

// Inputs whose exp lies within a few thousandths of a bit of halfway between two floats, met in
// the saved renders and the plug-in comparison: glibc's expf rounds these the wrong way.
TEST (PortableMath, ExpRoundsHalfwayCasesCorrectly)
{
    // Hex literals fix the exact bits. The first three lie just under half way, so the lower float
    // is right; the fourth lies just over, so the upper one is.
    const struct { float x, expected; } cases[] = {
        { -0x1.d91c14p-3f, 0x1.9663eap-1f },  // -0.231010586: 0.49884 of a bit above the lower float
        { -0x1.42fb8ep+0f, 0x1.21fb8ap-2f },  // -1.26165092: 0.49952
        { -0x1.7b9ec4p-2f, 0x1.616682p-1f },  // -0.37072283: 0.49993
        { -0x1.97b328p+0f, 0x1.a0908ap-3f },  // -1.59257746: 0.50036
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (portable::exp (c.x), c.expected) << std::hexfloat << c.x;
        // Checks the expected literal too: an error in the table would fail here even if the
        // function agreed with it.
        EXPECT_TRUE (isNearest (portable::exp (c.x), std::exp ((long double) c.x))) << std::hexfloat << c.x;
    }
}

TEST (PortableMath, CorrectlyRoundedOnTheEngineInputs)
{
    std::vector<float> dbOver20, dbOver40, skewBases, widthAngles, filterAngles;
    for (float db = -24.0f; db <= 24.0f; db += 0.25f)
    {
        dbOver20.push_back (db / 20.0f);
        dbOver40.push_back (db / 40.0f);
    }
    // These angles run from a quarter of pi to three quarters, so the cosine passes through zero,
    // where floats lie so close together that a tiny absolute error spans many of them.
    for (float w = 0.0f; w <= 2.0f; w += 0.01f)
        widthAngles.push_back ((0.5f * w + 0.5f) * 3.1415927f / 2.0f);
    // At 44100 Hz the top frequencies pass half the rate, so the angle reaches about 3.33, just
    // beyond pi, and the sine changes sign within the list.
    for (float f = 20.0f; f < 24000.0f; f *= 1.03f)
        for (float rate : { 44100.0f, 48000.0f, 96000.0f })
            filterAngles.push_back (f * 6.28318f / rate);
    const std::vector<float> mixAngles = range (0.0f, 1.5707964f, 0.0078125f);
    const std::vector<float> unit = range (0.001f, 1.0f, 0.001f);

    // The references raise to the same rounded constants as the engine's side, such as the float
    // 0.032258064f and not a true 1/31. Otherwise the difference between the exponents would be
    // counted as a rounding error.
    const Case cases[] = {
        { "exp", [] (double x) { return portable::exp (x); }, [] (long double x) { return std::exp (x); }, loopGainExponents() },
        { "10^(dB/20)", [] (double x) { return portable::pow (10.0, x); }, [] (long double x) { return std::pow (10.0L, x); }, dbOver20 },
        { "10^(dB/40)", [] (double x) { return portable::pow (10.0, x); }, [] (long double x) { return std::pow (10.0L, x); }, dbOver40 },
        { "line ratio^(k/31)", [] (double x) { return portable::pow (x, 0.032258064f); }, [] (long double x) { return std::pow (x, (long double) 0.032258064f); }, range (1.5f, 8.0f, 0.0625f) },
        { "skew^(1/0.3)", [] (double x) { return portable::pow (x, 1.0 / 0.3f); }, [] (long double x) { return std::pow (x, (long double) (1.0 / 0.3f)); }, unit },
        { "sin", [] (double x) { return portable::sin (x); }, [] (long double x) { return std::sin (x); }, widthAngles },
        { "cos", [] (double x) { return portable::cos (x); }, [] (long double x) { return std::cos (x); }, widthAngles },
        { "sin (filter)", [] (double x) { return portable::sin (x); }, [] (long double x) { return std::sin (x); }, filterAngles },
        { "cos (filter)", [] (double x) { return portable::cos (x); }, [] (long double x) { return std::cos (x); }, filterAngles },
        { "sin (mix)", [] (double x) { return portable::sin (x); }, [] (long double x) { return std::sin (x); }, mixAngles },
        { "log", [] (double x) { return portable::log (x); }, [] (long double x) { return std::log (x); }, unit },
        { "log10", [] (double x) { return portable::log10 (x); }, [] (long double x) { return std::log10 (x); }, unit },
    };
    for (const Case& c : cases)
    {
        // An empty list would pass without testing anything.
        ASSERT_FALSE (c.inputs.empty()) << c.what;
        int wrong = 0;
        // The count rises only on a miss, and every miss is counted, but only the first three are
        // printed.
        for (float x : c.inputs)
            if (! isNearest (c.portable (x), c.exact (x)) && ++wrong <= 3)
                ADD_FAILURE() << c.what << " (" << std::hexfloat << x << ") = " << c.portable (x);
        EXPECT_EQ (wrong, 0) << c.what << " of " << c.inputs.size();
    }
}

// The modulation's sine table: exact at the quarter turns, where MinGW's sin (pi) is not,
// and correctly rounded everywhere else.
TEST (PortableMath, TableSineIsExactAtQuarterTurns)
{
    EXPECT_EQ (portable::sineOfTurn (0, 256), 0.0f);
    EXPECT_EQ (portable::sineOfTurn (64, 256), 1.0f);
    EXPECT_EQ (portable::sineOfTurn (128, 256), 0.0f);
    EXPECT_EQ (portable::sineOfTurn (192, 256), -1.0f);
    EXPECT_EQ (portable::sineOfTurn (256, 256), 0.0f);
    // Negative steps wrap round the turn: -64 is the same point as 192.
    EXPECT_EQ (portable::sineOfTurn (-64, 256), -1.0f);
    for (int i = 0; i <= 256; ++i)
    {
        EXPECT_EQ (WavetableLfo::tableEntry (i), portable::sineOfTurn (i, 256)) << i;
        // Quarter turns are left to the exact checks above, because kPi is itself rounded and the
        // reference sine of half a turn need not come out as zero.
        if (i % 64 != 0)
            EXPECT_TRUE (isNearest (portable::sineOfTurn (i, 256), std::sin (2.0L * kPi * i / 256.0L))) << i;
    }
}
