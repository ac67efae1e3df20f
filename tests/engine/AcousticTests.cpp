// Properties every plate type must have, measured on rendered responses. One harness for all
// built types; what may differ between types is in the tolerance table.

#include "EngineTestSupport.h"
#include "SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct AcousticTolerance
{
    int type;
    // Measured 1 kHz-octave RT60 over the Decay setting, at 1, 3 and 10 s. The shelf at the
    // second damping corner reaches down into the octave, and since its decay time stays short
    // (1.5 s for Chrome) long settings measure shorter than set.
    double minRt60Ratio;
    double maxRt60Ratio;
    // From here on, after a burst at Decay 1 s, the output is below -180 dB. The 32-line types
    // with a long last diffusion stage (about 0.5 s at gain 0.618) keep a faint tail there that
    // falls by only about 8 dB/s, whatever the Decay.
    double silentAfterSeconds = 10.0;
};

const AcousticTolerance kTolerances[] = {
    { kChrome, 0.78, 1.08 },
    { kSteel, 0.80, 1.05 },  // longer lines; 0.91 / 0.93 / 0.85
    { kCobalt, 0.85, 1.05 }, // 0.92 / 0.98 / 0.97
    { kBrass, 0.78, 1.10 },  // 1.02 / 0.94 / 0.84
    // Measured 1.09 / 1.02 / 0.98 at 1 / 3 / 10 s.
    { kCopper, 0.92, 1.16, 13.0 },
    // Measured 0.85 / 0.96 / 0.96: at Decay 1 s the band above the 3.9 kHz corner lasts only
    // 0.8 s, and the shelf reaches down into the octave.
    { kAluminum, 0.78, 1.04 },
    // Measured 1.14 / 1.11 / 0.94: the low shelf's band rings 1.25 times as long as the Decay
    // (T_low) and reaches up into the octave at short settings.
    { kUnobtanium, 0.88, 1.22, 14.0 },
    // The 2.9 kHz corner with its short upper decay (0.8 s) reaches well into the octave:
    // 1.05 / 0.92 / 0.76.
    { kOsmium, 0.70, 1.12 },
    { kAdamantium, 0.75, 1.08 }, // 0.98 / 0.90 / 0.79
    // The 2.2 kHz corner, with upper decay times of at most 1.58 s: 1.04 / 0.90 / 0.69.
    { kTitanium, 0.62, 1.12 },
    { kRadium, 0.75, 1.08 },     // 0.99 / 0.90 / 0.79
    // Measured 0.86 / 0.97 / 0.96: the output taps are lines 0 and 1, whose loops are about half
    // the length their gains assume, so the early part of the decay is steeper at short settings.
    { kLithium, 0.80, 1.04 },
};

const AcousticTolerance* toleranceFor (int type)
{
    for (const auto& t : kTolerances)
        if (t.type == type)
            return &t;
    return nullptr;
}

// Octave band around 1 kHz: two band-pass biquads (constant peak gain) in series, in double.
std::vector<double> octaveBand1k (const std::vector<float>& x, double rateHz)
{
    const double w0 = kTwoPi * 1000.0 / rateHz;
    const double alpha = std::sin (w0) / (2.0 * 1.4142136);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> y (x.begin(), x.end());
    for (int pass = 0; pass < 2; ++pass)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y)
        {
            const double out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = v; y2 = y1; y1 = out;
            v = out;
        }
    }
    return y;
}

// RT60 from the backward-integrated energy decay, fitted between -5 and -25 dB.
double rt60 (const Stereo& response, double rateHz)
{
    const std::vector<double> l = octaveBand1k (response.left, rateHz);
    const std::vector<double> r = octaveBand1k (response.right, rateHz);
    std::vector<double> edc (l.size());
    double sum = 0.0;
    for (std::size_t i = l.size(); i-- > 0;)
    {
        sum += l[i] * l[i] + r[i] * r[i];
        edc[i] = sum;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
    for (std::size_t i = 0; i < edc.size(); ++i)
    {
        const double db = 10.0 * std::log10 (edc[i] / edc[0]);
        if (db > -5.0)
            continue;
        if (db < -25.0)
            break;
        const double t = (double) i / rateHz;
        sx += t; sy += db; sxx += t * t; sxy += t * db; count += 1;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx); // dB per second
    return -60.0 / slope;
}

struct PlateAcoustics : ::testing::TestWithParam<int>
{
    const PlateTypeDef& def() const { return builtPlateType (GetParam()); }

    // An engine on this type at a host rate, defaults otherwise, fully wet.
    void setUpEngine (PlateEngine& e, int hostRateHz = 48000)
    {
        setDefaults (e);
        setPlain (e, kType, (float) def().type + 1.0f);
        e.prepare (hostRateHz);
        setPlain (e, kMix, 100.0f);
    }
};

std::string typeName (const ::testing::TestParamInfo<int>& info)
{
    return builtPlateType (info.param).name;
}
} // namespace

TEST_P (PlateAcoustics, HasATolerance)
{
    EXPECT_NE (toleranceFor (def().type), nullptr) << "add " << def().name << " to kTolerances";
}

TEST_P (PlateAcoustics, MidBandRt60FollowsDecay)
{
    const AcousticTolerance* tol = toleranceFor (def().type);
    ASSERT_NE (tol, nullptr);
    double previous = 0.0;
    for (float decaySeconds : { 1.0f, 3.0f, 10.0f })
    {
        PlateEngine e;
        setUpEngine (e);
        setPlain (e, kDecay, decaySeconds);
        const std::size_t n = (std::size_t) (48000.0 * (1.6 * decaySeconds + 1.0));
        const double measured = rt60 (render (e, impulse (n), 1024), 48000.0);
        EXPECT_GE (measured, tol->minRt60Ratio * decaySeconds) << def().name << " decay " << decaySeconds;
        EXPECT_LE (measured, tol->maxRt60Ratio * decaySeconds) << def().name << " decay " << decaySeconds;
        EXPECT_GT (measured, previous) << def().name << " decay " << decaySeconds;
        previous = measured;
    }
}

TEST_P (PlateAcoustics, WithoutModulationRendersRepeatAndAreTimeInvariant)
{
    PlateEngine a, b;
    setUpEngine (a);
    setUpEngine (b);
    const Stereo in = noise (24000, 0.3f);
    EXPECT_EQ (render (a, in, 512).left, render (b, in, 512).left);

    // A random amplitude modulation is repeatable from its seed, but not shift-invariant.
    if (def().frame.stagesNormal.noiseModDepth != 0.0f)
        return;

    // The same impulse two frame blocks later gives the same response two frame blocks later.
    // (Shifting by whole frame blocks keeps the block grid and the offset signs aligned.)
    const std::size_t shift = 128, at = 1000, n = 48000;
    PlateEngine early, late;
    setUpEngine (early);
    setUpEngine (late);
    const Stereo x = render (early, impulse (n, at), 256);
    const Stereo y = render (late, impulse (n, at + shift), 256);
    const float peak = maxAbs (x.left);
    ASSERT_GT (peak, 1e-3f);
    for (std::size_t i = at; i + shift < n; ++i)
        ASSERT_NEAR (y.left[i + shift], x.left[i], 1e-5f * peak) << i;
}

TEST_P (PlateAcoustics, HostBlockSizeDoesNotChangeTheOutput)
{
    const Stereo in = noise (30000, 0.4f);
    Stereo reference;
    for (int block : { 1, 37, 512, 4096 })
    {
        PlateEngine e;
        setUpEngine (e);
        setPlain (e, kModDepth, 60.0f);
        setPlain (e, kMix, 50.0f);
        const Stereo out = render (e, in, block);
        if (reference.size() == 0)
        {
            reference = out;
            continue;
        }
        EXPECT_EQ (out.left, reference.left) << def().name << " block " << block;
        EXPECT_EQ (out.right, reference.right) << def().name << " block " << block;
    }
}

TEST_P (PlateAcoustics, SilenceAfterTheTailAndNoSubnormalsInside)
{
    const AcousticTolerance* tol = toleranceFor (def().type);
    ASSERT_NE (tol, nullptr);
    const std::size_t silentFrom = (std::size_t) (48000.0 * tol->silentAfterSeconds);
    PlateEngine e;
    setUpEngine (e);
    setPlain (e, kDecay, 1.0f);
    setPlain (e, kModDepth, 100.0f);
    render (e, noise (4800, 0.9f), 512);
    const Stereo out = render (e, Stereo (silentFrom + 48000 * 2), 512);
    EXPECT_LT (maxAbs (out.left, silentFrom), 1e-9f) << def().name;
    EXPECT_LT (maxAbs (out.right, silentFrom), 1e-9f) << def().name;

    // The alternating offset keeps every memory either zero or normal.
    auto countSubnormals = [] (const float* x, std::size_t n) {
        std::size_t c = 0;
        for (std::size_t i = 0; i < n; ++i)
            c += std::fpclassify (x[i]) == FP_SUBNORMAL;
        return c;
    };
    std::size_t subnormals = 0;
    for (const auto* pool : { e.mainSegments, e.entrySegments })
        for (int k = 0; k < 32; ++k)
            subnormals += countSubnormals (pool[k].data(), (std::size_t) pool[k].capacity());
    for (const auto& line : e.diffusionLines)
        subnormals += countSubnormals (line.data(), (std::size_t) line.capacity());
    subnormals += countSubnormals (e.dispersionState.data(), e.dispersionState.size());
    subnormals += countSubnormals (&e.tank.dampState[0][0], 3 * kMaxTankLines);
    EXPECT_EQ (subnormals, 0u) << def().name;
}

TEST_P (PlateAcoustics, FiniteOutputForEveryParameterAtItsLimits)
{
    for (int rate : { 44100, 48000, 96000, 192000 })
    {
        const Stereo in = noise ((std::size_t) rate / 4, 1.0f);
        for (int index = 0; index < kType; ++index)
            for (float normalised : { 0.0f, 1.0f })
            {
                PlateEngine e;
                setUpEngine (e, rate);
                e.setNormalised (index, normalised);
                EXPECT_TRUE (allFinite (render (e, in, 512)))
                    << def().name << " " << paramHostName (index) << "=" << normalised << " at " << rate;
            }
        for (float normalised : { 0.0f, 1.0f }) // everything at once
        {
            PlateEngine e;
            setUpEngine (e, rate);
            for (int index = 0; index < kType; ++index)
                e.setNormalised (index, normalised);
            EXPECT_TRUE (allFinite (render (e, in, 512))) << def().name << " all=" << normalised << " at " << rate;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltTypes, PlateAcoustics, ::testing::Range (0, numBuiltPlateTypes()), typeName);

TEST (PlateSwitching, EveryTypeWhileAudioPlaysStaysFiniteAndBounded)
{
    // Random host blocks of 1 to 4096 samples, a new type every few blocks, at every rate group.
    std::uint32_t seed = 2024u;
    auto next = [&seed] (std::uint32_t range) { seed = seed * 1664525u + 1013904223u; return (seed >> 8) % range; };
    const Stereo in = noise (48000, 1.0f);
    for (int rate : { 44100, 48000, 96000, 192000 })
    {
        PlateEngine e;
        setDefaults (e);
        e.prepare (rate);
        setPlain (e, kModDepth, 100.0f);
        setPlain (e, kDecay, 10.0f);
        Stereo out (4096);
        std::size_t position = 0;
        for (int call = 0; call < 120; ++call)
        {
            if (call % 5 == 0)
                setPlain (e, kType, (float) builtPlateType ((int) next ((std::uint32_t) numBuiltPlateTypes())).type + 1.0f);
            const int n = 1 + (int) next (4096);
            if (position + (std::size_t) n > in.size())
                position = 0;
            e.process (in.left.data() + position, in.right.data() + position, out.left.data(), out.right.data(), n);
            position += (std::size_t) n;
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (out.left[(std::size_t) i]) && std::isfinite (out.right[(std::size_t) i]))
                    << plateTypeName (e.type) << " at " << rate << " call " << call;
                ASSERT_LT (std::max (std::abs (out.left[(std::size_t) i]), std::abs (out.right[(std::size_t) i])), 4.0f)
                    << plateTypeName (e.type) << " at " << rate << " call " << call;
            }
        }
    }
}
