// Properties every plate type must have, measured on rendered responses. One harness for all
// built types; what may differ between types is in the tolerance table.

#include "EngineTestSupport.h"
#include "LoopGain.h"
#include "SignalTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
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

// Octave band: two band-pass biquads (constant peak gain) in series, in double.
std::vector<double> octaveBand (const std::vector<float>& x, double centreHz, double rateHz)
{
    const double w0 = kTwoPi * centreHz / rateHz;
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

// RT60 in an octave band from the backward-integrated energy decay, fitted between -5 and
// -25 dB.
double rt60 (const Stereo& response, double rateHz, double centreHz = 1000.0)
{
    const std::vector<double> l = octaveBand (response.left, centreHz, rateHz);
    const std::vector<double> r = octaveBand (response.right, centreHz, rateHz);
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

// What each type is meant to do, written out here rather than read from its own tables: the
// corners of its three damping stages, its decay tables' band times at Decay 3 and 10 s (whole
// table entries: low band, first and second upper shelf), the range of its line lengths at
// Size 100 % and a 48 kHz host, and whether its tank runs at the host rate (halved above
// 50 kHz) rather than at half of it (a quarter above).
// At Decay 1 s the output's early part, from the diffusion chains, weighs in the fit more than
// the tank model allows for; MidBandRt60FollowsDecay covers that setting.
struct IntendedDecay
{
    int type;
    double corner1, corner2, corner3;
    struct Entry { double decay, low, high1, high2; } entries[2];
    double shortestLine, longestLine;
    bool hostRateTank;
};

const IntendedDecay kIntendedDecays[] = {
    { kChrome, 360, 3600, 8617, { { 3, 3.1, 0.9, 0.67 }, { 10, 14, 1.5, 0.67 } }, 767.064, 7962.5, false },
    { kSteel, 360, 3600, 8617, { { 3, 3.1, 0.9, 0.67 }, { 10, 14, 1.5, 0.67 } }, 985.017, 11990.5, false },
    { kCobalt, 770, 3600, 9000, { { 3, 3.1, 1.35, 0.67 }, { 10, 14, 1.6, 0.67 } }, 767.064, 7962.5, false },
    { kBrass, 120, 3600, 9000, { { 3, 3.1, 0.9, 0.5 }, { 10, 14, 1.5, 0.5 } }, 767.064, 7962.5, false },
    { kCopper, 300, 3900, 8500, { { 3, 3.1, 0.9, 0.67 }, { 10, 14, 1.5, 0.67 } }, 358.5, 47548.5, false },
    { kAluminum, 300, 3900, 8500, { { 3, 3.75, 1.15, 0.5 }, { 10, 12.5, 1.5, 0.5 } }, 323.33, 47231.512, false },
    { kUnobtanium, 300, 3900, 9000, { { 3, 3.75, 0.9, 0.8 }, { 10, 12.5, 1.5, 0.9 } }, 358.5, 44350.5, false },
    { kOsmium, 100, 2900, 8000, { { 3, 6, 0.8, 0.5 }, { 10, 20, 0.8, 0.5 } }, 1133.08, 11160.3, false },
    { kAdamantium, 200, 3600, 8000, { { 3, 3.1, 1.6745, 0.91 }, { 10, 14, 1.68, 0.91 } }, 1562.67, 16483, true },
    { kTitanium, 100, 2200, 8000, { { 3, 3.81, 1.42, 1.3 }, { 10, 12.7, 1.577, 1.3 } }, 1534.13, 15925, true },
    { kRadium, 200, 3600, 8000, { { 3, 3.1, 1.6745, 0.91 }, { 10, 14, 1.68, 0.91 } }, 1534.13, 15925, true },
    { kLithium, 300, 3900, 8500, { { 3, 3.1, 0.9, 0.67 }, { 10, 14, 1.5, 0.67 } }, 358.5, 44350.5, false },
};

const IntendedDecay* intendedDecayFor (int type)
{
    for (const auto& d : kIntendedDecays)
        if (d.type == type)
            return &d;
    return nullptr;
}

std::complex<double> onePoleLowpass (double cornerHz, double hz, double rateHz)
{
    const double c = 1.0 - std::exp (-kTwoPi * cornerHz / rateHz);
    return c / (1.0 - (1.0 - c) * std::polar (1.0, -kTwoPi * hz / rateHz));
}

// The RT60 at one frequency of a loop of `length` samples with the intended three damping
// stages: 60 dB after tau seconds is a gain of loopGain (length, tau) per pass, the low band
// enters through the first corner, and each shelf applies its ratio to the mid gain.
double intendedRt60 (const IntendedDecay& d, const IntendedDecay::Entry& e, double hz, double length, double rateHz,
                     bool thirdStage)
{
    const double mid = loopGain (length, e.decay, rateHz), low = loopGain (length, e.low, rateHz);
    const double shelf1 = loopGain (length, e.high1, rateHz) / mid, shelf2 = loopGain (length, e.high2, rateHz) / shelf1;
    const auto h1 = onePoleLowpass (d.corner1, hz, rateHz), h2 = onePoleLowpass (d.corner2, hz, rateHz),
               h3 = onePoleLowpass (d.corner3, hz, rateHz);
    const std::complex<double> third = thirdStage ? h3 + (1.0 - h3) * shelf2 : 1.0;
    const double g = std::abs ((mid + h1 * (low - mid)) * (h2 + (1.0 - h2) * shelf1) * third);
    return -60.0 * length / (rateHz * 20.0 * std::log10 (g));
}

struct Rt60Range
{
    double low, high;
};

// What an octave-band measurement may give: the intended RT60 over the band (centre and both
// edges) and over the type's line lengths, widened by the statistical spread of a decay fitted
// over a band of B Hz for a decay of T seconds, about 1/sqrt(B T) (the modes the band holds);
// three times that. Above 50 kHz some types' kernels leave out the third damping stage, so
// both forms count there.
Rt60Range expectedRt60 (const IntendedDecay& d, const IntendedDecay::Entry& e, double centreHz, double tankRateHz,
                        double lengthScale, bool highRate)
{
    Rt60Range r { HUGE_VAL, 0.0 };
    for (bool thirdStage : { true, false })
        for (double length : { d.shortestLine, d.longestLine })
            for (double k : { 0.70710678, 1.0, 1.41421356 })
            {
                if (! thirdStage && ! highRate)
                    continue;
                const double t = intendedRt60 (d, e, centreHz * k, length * lengthScale, tankRateHz, thirdStage);
                r.low = std::min (r.low, t);
                r.high = std::max (r.high, t);
            }
    const double spread = 3.0 / std::sqrt (0.70710678 * centreHz * 0.5 * (r.low + r.high));
    return { r.low * (1.0 - spread), r.high * (1.0 + spread) };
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

TEST_P (PlateAcoustics, BandDecayTimesAreTheIntendedOnes)
{
    // The low band two octaves below the first corner decays with the low table's time, the
    // band between the first two corners with the Decay setting itself and the band between the
    // upper two with the first shelf's time, each shaded by the neighbouring stages as the
    // intended damping shades it. At 96 kHz the high-rate kernel runs.
    const IntendedDecay* d = intendedDecayFor (def().type);
    ASSERT_NE (d, nullptr) << "add " << def().name << " to kIntendedDecays";
    const double lowHz = d->corner1 / 4.0, midHz = std::sqrt (d->corner1 * d->corner2),
                 highHz = std::sqrt (d->corner2 * d->corner3);
    for (int rate : { 44100, 48000, 96000 })
    {
        const double tankRate = d->hostRateTank ? (rate > 50000 ? rate / 2.0 : rate) : (rate > 50000 ? rate / 4.0 : rate / 2.0);
        // Lengths follow the tank's rate; the table gives them for a 48 kHz host.
        const double lengthScale = tankRate / (d->hostRateTank ? 48000.0 : 24000.0);
        double previousMid = 0.0;
        for (const auto& e : d->entries)
        {
            PlateEngine engine;
            setUpEngine (engine, rate);
            setPlain (engine, kDecay, (float) e.decay);
            const Stereo out = render (engine, impulse ((std::size_t) (rate * (std::max (e.low, e.decay) + 0.5))), 1024);
            const std::string where = def().name + std::string (" Decay ") + std::to_string ((int) e.decay) + " s at " + std::to_string (rate);

            const bool highRate = rate > 50000;
            const Rt60Range low = expectedRt60 (*d, e, lowHz, tankRate, lengthScale, highRate);
            const double lowMeasured = rt60 (out, rate, lowHz);
            EXPECT_GE (lowMeasured, low.low) << where << ", " << lowHz << " Hz (low table " << e.low << " s)";
            EXPECT_LE (lowMeasured, low.high) << where << ", " << lowHz << " Hz (low table " << e.low << " s)";

            const Rt60Range mid = expectedRt60 (*d, e, midHz, tankRate, lengthScale, highRate);
            const double midMeasured = rt60 (out, rate, midHz);
            EXPECT_GE (midMeasured, mid.low) << where << ", " << midHz << " Hz";
            EXPECT_LE (midMeasured, mid.high) << where << ", " << midHz << " Hz";
            EXPECT_GT (midMeasured, previousMid) << where;
            previousMid = midMeasured;

            const Rt60Range high = expectedRt60 (*d, e, highHz, tankRate, lengthScale, highRate);
            const double highMeasured = rt60 (out, rate, highHz);
            EXPECT_GE (highMeasured, high.low) << where << ", " << highHz << " Hz (first shelf " << e.high1 << " s)";
            EXPECT_LE (highMeasured, high.high) << where << ", " << highHz << " Hz (first shelf " << e.high1 << " s)";
        }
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
