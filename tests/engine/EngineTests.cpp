#include "EngineTestSupport.h"
#include "SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct Engine : ::testing::Test
{
    PlateEngine engine;
    void SetUp() override { setDefaults (engine); }
};
} // namespace

TEST_F (Engine, ConstructionLeavesChromeReadyAndParametersUnset)
{
    PlateEngine fresh;
    EXPECT_TRUE (fresh.ready);
    EXPECT_EQ (fresh.type, kChrome);
    EXPECT_EQ (fresh.internalRate, 24000.0f);
    // The processor's first assignment of each parameter must still count as a change.
    for (const auto& p : fresh.params)
        EXPECT_EQ (p.value, -10000.0f);
}

TEST_F (Engine, PrepareWithTheSameRateKeepsTheTailANewRateSilencesIt)
{
    const Stereo hit = impulse (64 * 200);
    render (engine, hit, 512);
    const Stereo silence (64 * 40);

    engine.prepare (48000);
    EXPECT_GT (maxAbs (render (engine, silence, 64).left), 1e-4f);

    engine.prepare (44100);
    EXPECT_EQ (engine.hostRate, 44100.0f);
    EXPECT_EQ (engine.internalRate, 22050.0f);
    EXPECT_LT (maxAbs (render (engine, silence, 64).left), 1e-9f);
    EXPECT_TRUE (engine.ready);
}

TEST_F (Engine, InternalRatePerTypeGroup)
{
    struct Row { int stagesNormal, stagesHigh, block; float hostRateHz, internalRateHz; };
    const Row rows[] = {
        { 1, 2, 32, 44100.0f, 22050.0f }, { 1, 2, 32, 48000.0f, 24000.0f },
        { 1, 2, 32, 96000.0f, 24000.0f }, { 1, 2, 32, 192000.0f, 48000.0f },
        { 0, 1, 64, 44100.0f, 44100.0f }, { 0, 1, 64, 48000.0f, 48000.0f },
        { 0, 1, 64, 96000.0f, 48000.0f }, { 0, 1, 64, 192000.0f, 96000.0f },
    };
    for (const auto& r : rows)
    {
        const PlateTypeDef def = bareType (bareFrame (r.block, r.stagesNormal, r.stagesHigh));
        PlateEngine e;
        setDefaults (e);
        e.prepare ((int) r.hostRateHz);
        e.initType (def);
        EXPECT_EQ (e.internalRate, r.internalRateHz) << r.hostRateHz << " stages " << r.stagesNormal;
        EXPECT_EQ (e.controlBlock, (float) r.block);
        EXPECT_FLOAT_EQ (e.blockSmoothingCoef, smoothingCoef (50.0f, r.internalRateHz / (float) r.block));
    }

    // Each type's tank rate at each host rate, and its frame block.
    struct TypeRow { int type; float at44k1, at48k, at96k, at192k; int block; };
    const TypeRow types[] = {
        { kChrome, 22050, 24000, 24000, 48000, 32 },     { kSteel, 22050, 24000, 24000, 48000, 32 },
        { kCobalt, 22050, 24000, 24000, 48000, 32 },     { kBrass, 22050, 24000, 24000, 48000, 32 },
        { kCopper, 22050, 24000, 24000, 48000, 32 },     { kAluminum, 22050, 24000, 24000, 48000, 32 },
        { kUnobtanium, 22050, 24000, 24000, 48000, 32 }, { kOsmium, 22050, 24000, 24000, 48000, 32 },
        { kAdamantium, 44100, 48000, 48000, 96000, 64 }, { kTitanium, 44100, 48000, 48000, 96000, 64 },
        { kRadium, 44100, 48000, 48000, 96000, 64 },     { kLithium, 22050, 24000, 24000, 48000, 32 },
    };
    for (const auto& r : types)
    {
        const int hostRates[] = { 44100, 48000, 96000, 192000 };
        const float internalRates[] = { r.at44k1, r.at48k, r.at96k, r.at192k };
        for (int i = 0; i < 4; ++i)
            for (bool typeFirst : { true, false }) // a new rate for the type, a new type at the rate
            {
                PlateEngine e;
                setDefaults (e);
                if (typeFirst)
                    setPlain (e, kType, (float) r.type + 1.0f);
                e.prepare (hostRates[i]);
                setPlain (e, kType, (float) r.type + 1.0f);
                ASSERT_EQ (e.type, r.type);
                EXPECT_EQ (e.internalRate, internalRates[i]) << plateTypeName (r.type) << " at " << hostRates[i];
                EXPECT_EQ (e.highRate, hostRates[i] > 50000) << plateTypeName (r.type) << " at " << hostRates[i];
                EXPECT_EQ (e.controlBlock, (float) r.block) << plateTypeName (r.type);
            }
    }
}

TEST_F (Engine, MixPreDelayAndModulationValues)
{
    struct MixRow { float percent, wet, dry; };
    for (const MixRow& r : { MixRow { 0.0f, 0.0f, 1.0f }, MixRow { 50.0f, 0.70710678f, 0.70710678f },
                             MixRow { 100.0f, 1.0f, 0.0f } })
    {
        setPlain (engine, kMix, r.percent);
        EXPECT_NEAR (engine.wetTarget, r.wet, 1e-6f) << r.percent;
        EXPECT_NEAR (engine.dryTarget, r.dry, 1e-6f) << r.percent;
    }

    struct DelayRow { float ms, samples; };
    for (const DelayRow& r : { DelayRow { 0.0f, 2.0f }, DelayRow { 500.0f, 12002.0f }, DelayRow { 100.0f, 2402.0f } })
    {
        setPlain (engine, kPreDelay, r.ms);
        EXPECT_NEAR (engine.preDelaySamples, r.samples, 1e-3f) << r.ms;
    }

    // Full depth is 128 host samples, in tank samples.
    struct DepthRow { int stagesNormal; float depthSamples; };
    for (const DepthRow& r : { DepthRow { 1, 64.0f }, DepthRow { 0, 128.0f } })
    {
        const PlateTypeDef def = bareType (bareFrame (32, r.stagesNormal, r.stagesNormal + 1));
        PlateEngine e;
        setDefaults (e);
        e.initType (def);
        setPlain (e, kModDepth, 100.0f);
        EXPECT_FLOAT_EQ (e.modDepthSamples, r.depthSamples);
        EXPECT_FLOAT_EQ (e.lfoDepths[3], r.depthSamples * 0.618034f);
        EXPECT_FLOAT_EQ (e.modDepthPlusOne, r.depthSamples + 1.0f);
    }

    setPlain (engine, kModRate, 0.5f);
    EXPECT_NEAR ((double) engine.lfos[0].increment, 2863311.0, 2.0);
    EXPECT_NEAR (engine.lfos[0].radiansPerTick, 6.2831853f * 0.5f / 750.0f, 1e-7f);
    EXPECT_NEAR ((double) engine.lfos[1].increment, 2863311.0 * 1.173985, 4.0);
}

TEST_F (Engine, EqualiserAtZeroDecibelsIsIdentity)
{
    setPlain (engine, kLowEqGain, 0.0f);
    setPlain (engine, kHighEqGain, 0.0f);
    for (const FirstOrderSection* s : { &engine.eqLowSection[0], &engine.eqHighSection[1] })
    {
        EXPECT_FLOAT_EQ (s->b0, 1.0f);
        EXPECT_FLOAT_EQ (s->b1, s->a1);
    }
    setPlain (engine, kLowEqGain, 12.0f);
    EXPECT_NEAR (engine.eqLowGainLin, 3.9810717f, 1e-5f);
}

TEST_F (Engine, WidthMatrix)
{
    struct Row { float percent, directLow, crossLow, directHigh, crossHigh; };
    const Row rows[] = { { 100.0f, 1.0f, 0.0f, 1.0f, 0.0f },
                         { 0.0f, 0.70710678f, 0.70710678f, 0.70710678f, 0.70710678f },
                         { 200.0f, 1.0f, -0.70710678f, 1.0f, 0.0f } };
    for (const auto& r : rows)
    {
        setPlain (engine, kWidth, r.percent);
        EXPECT_NEAR (engine.widthDirectLow, r.directLow, 1e-6f) << r.percent;
        EXPECT_NEAR (engine.widthCrossLow, r.crossLow, 1e-6f) << r.percent;
        EXPECT_NEAR (engine.widthDirectHigh, r.directHigh, 1e-6f) << r.percent;
        EXPECT_NEAR (engine.widthCrossHigh, r.crossHigh, 1e-6f) << r.percent;
    }
}

TEST_F (Engine, UpdatesSurviveUnsetAndHostileValues)
{
    // Parameters still hold their "never set" marker during construction; a processor could
    // also hand over anything. Every update must stay finite and in range.
    const float hostile[] = { -10000.0f, 1.0e30f, -1.0e30f, std::nanf (""), INFINITY, -INFINITY };
    for (float v : hostile)
        for (int i = 0; i < kNumParams; ++i)
        {
            PlateEngine e;
            setDefaults (e);
            e.params[i].value = v;
            e.updateParameter (i);
            EXPECT_TRUE (std::isfinite (e.preDelaySamples) && std::isfinite (e.modDepthSamples)
                         && std::isfinite (e.tank.outputGain) && std::isfinite (e.wetTarget))
                << "param " << i << " value " << v;
            const Stereo out = render (e, impulse (2048), 256);
            EXPECT_TRUE (allFinite (out)) << "param " << i << " value " << v;
        }

    // Indices outside the table change nothing; in particular they do not apply the values of
    // the first or last parameter, set here but not yet applied.
    PlateEngine outside, untouched;
    for (auto* e : { &outside, &untouched })
    {
        setDefaults (*e);
        e->params[0].value = 0.0f;
        e->params[kNumParams - 1].value = 2.0f;
    }
    outside.updateParameter (-1);
    outside.updateParameter (kNumParams);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (outside.params[i].value, untouched.params[i].value) << paramHostName (i);
    const Stereo in = noise (4096, 0.5f);
    EXPECT_EQ (render (outside, in, 256).left, render (untouched, in, 256).left);
}

TEST_F (Engine, RateChangeGivesTheSameSoundAsStartingAtThatRate)
{
    // Coefficients that depend on the internal rate follow a rate change, so history does not
    // matter: 96 kHz then 44.1 kHz sounds exactly like 44.1 kHz from the start.
    PlateEngine viaOtherRate;
    setDefaults (viaOtherRate);
    viaOtherRate.prepare (96000);
    viaOtherRate.prepare (44100);
    PlateEngine direct;
    setDefaults (direct);
    direct.prepare (44100);

    EXPECT_EQ (viaOtherRate.toneLowCoef, direct.toneLowCoef);
    EXPECT_EQ (viaOtherRate.dispersionCoef, direct.dispersionCoef);
    EXPECT_EQ (viaOtherRate.tank.dampCoef[2], direct.tank.dampCoef[2]);
    EXPECT_EQ (viaOtherRate.blockSmoothingCoef, direct.blockSmoothingCoef);

    const Stereo in = noise (44100, 0.3f);
    const Stereo a = render (viaOtherRate, in, 512);
    const Stereo b = render (direct, in, 512);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST_F (Engine, TypeUpdateClearsTheTailAndReadiesEveryType)
{
    render (engine, impulse (64 * 100), 512);
    setPlain (engine, kType, 1.0f); // Chrome again: the tail is cut, `ready` stays set
    EXPECT_TRUE (engine.ready);
    EXPECT_LT (maxAbs (render (engine, Stereo (64 * 20), 64).left), 1e-9f);

    // Each type in turn, from a ringing tail of the one before: it runs its own tank (not a
    // pass-through) and starts from silence.
    for (int t = 0; t < kNumPlateTypes; ++t)
    {
        render (engine, impulse (64 * 150), 64);
        ASSERT_GT (maxAbs (render (engine, Stereo (64 * 20), 64).left), 1e-5f) << plateTypeName (engine.type);
        setPlain (engine, kType, (float) t + 1.0f);
        EXPECT_EQ (engine.selectedType, t);
        EXPECT_EQ (engine.type, t);
        EXPECT_TRUE (engine.ready) << plateTypeName (t);
        ASSERT_NE (engine.current, nullptr) << plateTypeName (t);
        EXPECT_EQ (engine.current->type, t);
        EXPECT_LT (maxAbs (render (engine, Stereo (64 * 20), 64).left), 1e-9f) << plateTypeName (t);
    }
    setPlain (engine, kType, 1.0f);
    EXPECT_TRUE (engine.ready);
    EXPECT_EQ (engine.type, kChrome);
}

TEST_F (Engine, ClearKeepsTheSound)
{
    // 100 frame blocks keep the alternating offsets on the same sign, so the two renders
    // start from identical states.
    const Stereo in = impulse (64 * 100, 5);
    const Stereo first = render (engine, in, 64);
    engine.clear();
    const Stereo second = render (engine, in, 64);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (first.left[i], second.left[i], 1e-7f) << i;
}

TEST_F (Engine, FirstBlockPlaysTheSettingsAsTheyAre)
{
    setPlain (engine, kMix, 50.0f);
    Stereo in (64);
    std::fill (in.left.begin(), in.left.end(), 1.0f);
    const Stereo out = render (engine, in, 64);
    // Nothing wet yet (one frame block late); the dry gain is already at its target.
    EXPECT_NEAR (out.left[0], engine.dryTarget, 1e-7f);
    EXPECT_NEAR (out.left[63], engine.dryTarget, 1e-7f);
}

TEST_F (Engine, AnyHostRateGivesFiniteOutput)
{
    // Rates a host should never send still must not break the engine; the usual ones must work.
    for (int rate : { 0, -48000, 1, 8000, 11025, 22050, 32000, 88200, 176400, 384000, 768000, 2000000 })
    {
        PlateEngine e;
        setDefaults (e);
        setPlain (e, kModDepth, 100.0f);
        setPlain (e, kSize, 0.0f);
        e.prepare (rate);
        const Stereo out = render (e, noise (20000, 0.8f), 500);
        EXPECT_TRUE (allFinite (out)) << rate;
        EXPECT_TRUE (e.ready) << rate;
        e.prepare (rate); // the same rate again is a no-op even when it was out of range
        EXPECT_TRUE (allFinite (render (e, impulse (2000), 64))) << rate;
    }
}

TEST_F (Engine, SmoothedValuesLandOnTheirTargetsWhateverTheHistory)
{
    // Changes that arrive while audio plays: every glide must end exactly on its target, not a
    // few units in the last place short of it.
    const Stereo in = noise (48000, 0.5f);
    render (engine, in, 512);
    for (float mix : { 25.0f, 50.0f, 100.0f, 0.0f })
    {
        setPlain (engine, kMix, mix);
        setPlain (engine, kModDepth, mix * 0.7f);
        setPlain (engine, kWidth, 2.0f * mix);
        render (engine, in, 333); // two seconds: 40 time constants
        render (engine, in, 512);
        EXPECT_EQ (engine.wetGain, engine.wetScale * engine.wetTarget) << mix;
        EXPECT_EQ (engine.dryGain, engine.dryTarget) << mix;
        EXPECT_EQ (engine.tank.modDepthSmoothed[0], engine.lfoDepths[0]) << mix;
        EXPECT_EQ (engine.tank.modDepthSmoothed[1], engine.lfoDepths[1]) << mix;
    }
    // Mix 0 after all that is the dry input, bit for bit: a null test against the dry track.
    const Stereo out = render (engine, in, 100);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

// The editor's help line and the README's gallery both caption a type this way.
TEST (PlateTypeText, EveryDescriptionStartsWithItsTypeNameAndBadIndicesReadAsChrome)
{
    for (int type = 0; type < kNumPlateTypes; ++type)
    {
        const std::string description = plateTypeDescription (type);
        EXPECT_EQ (description.rfind (std::string (plateTypeName (type)) + ": ", 0), 0u) << description;
        EXPECT_GT (description.size(), std::string (plateTypeName (type)).size() + 2) << description;
    }
    for (int bad : { -1, (int) kNumPlateTypes, 1000 })
        EXPECT_STREQ (plateTypeDescription (bad), "Chrome: medium attack, bright") << bad;
}

TEST_F (Engine, NonFiniteInputSamplesAreSilence)
{
    // A NaN or infinity from the host sounds as a zero: not through the dry path, and not into
    // the tank, where it would stay until a reset. Small blocks take the collected path, large
    // ones the host-direct batch; a mix change keeps the gains gliding.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (int t = 0; t < numBuiltPlateTypes(); ++t)
        for (int block : { 37, 4096 })
        {
            Stereo dirty = noise (24000, 0.5f);
            Stereo clean = dirty;
            for (std::size_t i = 3000; i < 9000; i += 7)
            {
                dirty.left[i] = bad[i % 3];
                dirty.right[i + 1] = bad[(i + 1) % 3];
                clean.left[i] = 0.0f;
                clean.right[i + 1] = 0.0f;
            }
            auto run = [&] (const Stereo& in)
            {
                PlateEngine e;
                setDefaults (e);
                e.initType (builtPlateType (t));
                setPlain (e, kMix, 30.0f);
                Stereo out (in.size());
                for (std::size_t k = 0; k < in.size(); k += (std::size_t) block)
                {
                    if (k >= 6000 && k < 6000 + (std::size_t) block)
                        setPlain (e, kMix, 80.0f);
                    const int n = (int) std::min<std::size_t> ((std::size_t) block, in.size() - k);
                    e.process (in.left.data() + k, in.right.data() + k, out.left.data() + k, out.right.data() + k, n);
                }
                return out;
            };
            const Stereo a = run (dirty), b = run (clean);
            ASSERT_TRUE (allFinite (a)) << t << " " << block;
            EXPECT_EQ (a.left, b.left) << t << " " << block;
            EXPECT_EQ (a.right, b.right) << t << " " << block;
        }
}

TEST_F (Engine, InputNearTheFloatLimitLeavesNoNaNInTheTank)
{
    // Finite but near the float limit, a burst overflowed inside the tank, and the NaN it left
    // held the output at a constant until a reset.
    for (int t = 0; t < numBuiltPlateTypes(); ++t)
    {
        PlateEngine e;
        setDefaults (e);
        e.initType (builtPlateType (t));
        setPlain (e, kMix, 100.0f);
        Stereo in (24000);
        for (std::size_t i = 0; i < 2400; ++i)
            in.left[i] = in.right[i] = (i & 1) ? 3.0e38f : -3.0e38f;
        const Stereo out = render (e, in, 512);
        EXPECT_TRUE (allFinite (out)) << t;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (std::isfinite (e.toneLow[ch].y) && std::isfinite (e.toneHigh[ch].y)) << t;
            EXPECT_TRUE (std::isfinite (e.outputAllpassDenominator[ch].s) && std::isfinite (e.eqLowSection[ch].s)) << t;
        }
    }
}
