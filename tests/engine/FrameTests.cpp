#include "EngineTestSupport.h"
#include "SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Records the largest difference between the two tank inputs, then passes them through.
float gTankInputDifference = 0.0f;
float gTankInputPeak = 0.0f;
void recordingTank (PlateEngine& e, const float* inL, const float* inR, bool)
{
    const int n = e.current->frame.blockSamples;
    for (int i = 0; i < n; ++i)
    {
        gTankInputDifference = std::max (gTankInputDifference, std::abs (inL[i] - inR[i]));
        gTankInputPeak = std::max (gTankInputPeak, std::abs (inL[i]));
        e.tankOutL[i] = inL[i];
        e.tankOutR[i] = inR[i];
    }
}

struct Frame : ::testing::Test
{
    PlateEngine engine;
    PlateTypeDef bare = bareType (bareFrame());

    void SetUp() override
    {
        setDefaults (engine);
        engine.initType (bare);
    }

    void use (const PlateTypeDef& def, int hostRateHz = 48000)
    {
        engine.prepare (hostRateHz);
        engine.initType (def);
    }

    // `in` rendered fully wet through a fresh `def`.
    Stereo renderWet (const PlateTypeDef& def, const Stereo& in)
    {
        use (def);
        setPlain (engine, kMix, 100.0f);
        return render (engine, in, 512);
    }
};
} // namespace

TEST_F (Frame, AnySplitIntoHostBlocksGivesTheSameOutput)
{
    struct Row { int hostRateHz; int blockSamples; int stagesNormal; };
    const Row rows[] = { { 48000, 32, 1, }, { 96000, 32, 1 }, { 48000, 64, 0 }, { 96000, 64, 0 } };
    for (const auto& r : rows)
    {
        const PlateTypeDef def = bareType (bareFrame (r.blockSamples, r.stagesNormal, r.stagesNormal + 1));
        const Stereo in = noise (20000, 0.5f);
        std::vector<Stereo> outs;
        for (int block : { 1, 37, 64, 512, 1000 })
        {
            PlateEngine e;
            setDefaults (e);
            setPlain (e, kMix, 60.0f);
            e.prepare (r.hostRateHz);
            e.initType (def);
            outs.push_back (render (e, in, block));
        }
        for (std::size_t i = 1; i < outs.size(); ++i)
        {
            EXPECT_EQ (outs[i].left, outs[0].left) << r.hostRateHz << " split " << i;
            EXPECT_EQ (outs[i].right, outs[0].right) << r.hostRateHz << " split " << i;
        }
    }
}

TEST_F (Frame, WetArrivesOneFrameBlockPlusPreDelayLate)
{
    // Frame blocks of 32 internal samples at half the host rate, and of 64 at the host rate.
    const PlateTypeDef fullRate = bareType (bareFrame (64, 0, 1));
    struct Row { const PlateTypeDef* def; int hostRateHz; float preDelayMs; std::size_t earliest; };
    const Row rows[] = { { &bare, 48000, 0.0f, 64 }, { &bare, 96000, 0.0f, 128 }, { &bare, 48000, 10.0f, 64 + 2 * 242 },
                         { &bare, 44100, 0.0f, 64 }, { &fullRate, 48000, 0.0f, 64 }, { &fullRate, 96000, 0.0f, 128 },
                         { &fullRate, 48000, 10.0f, 64 + 482 }, { &fullRate, 96000, 10.0f, 128 + 2 * 482 } };
    for (const auto& r : rows)
    {
        use (*r.def, r.hostRateHz);
        setPlain (engine, kMix, 100.0f);
        setPlain (engine, kPreDelay, r.preDelayMs);
        engine.clear();
        const Stereo out = render (engine, impulse (4096, 0, 1.0f, 0.0f), 4096);
        // Mix 100 leaves a dry gain of cos(pi/2) in float, -4.4e-8.
        EXPECT_LT (maxAbs (out.left, 0, r.earliest), 1e-7f) << r.hostRateHz << " " << r.preDelayMs;
        EXPECT_GT (maxAbs (out.left, r.earliest, r.earliest + 256), 1e-3f) << r.hostRateHz << " " << r.preDelayMs;
    }
}

TEST_F (Frame, MixZeroIsTheDryInputAndMixConvergesAfterAChange)
{
    setPlain (engine, kMix, 0.0f);
    const Stereo in = noise (5000, 0.8f);
    const Stereo out = render (engine, in, 333);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);

    setPlain (engine, kMix, 100.0f);
    render (engine, noise (24000, 0.5f), 512);
    setPlain (engine, kMix, 0.0f);
    const Stereo longer = noise (48000, 0.8f);
    const Stereo later = render (engine, longer, 512); // 50 ms time constant: 1e-4 after ~0.46 s
    for (std::size_t i = 24000; i < longer.size(); ++i)
        ASSERT_NEAR (later.left[i], longer.left[i], 1e-4f) << i;
}

TEST_F (Frame, NothingHappensForAnEmptyCall)
{
    const float wet = engine.wetGain, dry = engine.dryGain;
    const int position = engine.ioPosition;
    float x = 1.0f, y = 5.0f;
    engine.process (&x, &x, &y, &y, 0);
    EXPECT_EQ (y, 5.0f);
    EXPECT_EQ (engine.wetGain, wet);
    EXPECT_EQ (engine.dryGain, dry);
    EXPECT_EQ (engine.ioPosition, position);
}

TEST_F (Frame, MonoInputGivesEqualTankInputs)
{
    PlateTypeDef recording = bareType (bareFrame());
    recording.tankStep = &recordingTank;
    PlateTypeDef monoSum = bareType (bareFrame (32, 1, 2, true));
    monoSum.tankStep = &recordingTank;

    // One channel passed twice (the processor's mono input).
    use (recording);
    const Stereo in = noise (4096, 0.5f);
    Stereo out (in.size());
    gTankInputDifference = gTankInputPeak = 0.0f;
    engine.process (in.left.data(), in.left.data(), out.left.data(), out.right.data(), (int) in.size());
    EXPECT_EQ (gTankInputDifference, 0.0f);
    EXPECT_GT (gTankInputPeak, 0.1f);

    // A mono-sum type: left only and right only give the same tank input at half level.
    for (bool left : { true, false })
    {
        use (monoSum);
        gTankInputDifference = gTankInputPeak = 0.0f;
        Stereo one (in.size());
        (left ? one.left : one.right) = in.left;
        render (engine, one, 256);
        EXPECT_EQ (gTankInputDifference, 0.0f) << left;
        EXPECT_GT (gTankInputPeak, 0.05f) << left;
    }
}

TEST_F (Frame, ChannelExchangeAfterDispersion)
{
    PlateTypeDef exchanging = bareType (bareFrame());
    exchanging.frame.exchangeAfterDispersion = true;
    use (exchanging);
    setPlain (engine, kMix, 100.0f);
    const Stereo out = render (engine, impulse (4096, 0, 1.0f, 0.0f), 512);
    EXPECT_GT (maxAbs (out.right), 0.1f);
    EXPECT_LT (maxAbs (out.left), 1e-6f);
}

TEST_F (Frame, HostRateStagesScaleAfterTheSoftClip)
{
    PlateTypeDef plain = bareType (bareFrame());
    PlateTypeDef scaled = plain;
    scaled.frame.stagesNormal.outputScale = 0.5f;
    Stereo loud (9600);
    loud.left = sine (9600, 200.0, 48000.0, 10.0);
    loud.right = loud.left;

    const Stereo reference = renderWet (plain, loud);
    const Stereo out = renderWet (scaled, loud);

    // Clipped to a near square, the output allpass still lifts the peaks to about 2.8; the
    // scale comes after the clip, so it halves them.
    const float peak = maxAbs (reference.left, 4800);
    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (peak, 4.0f);
    for (std::size_t i = 4800; i < out.size(); ++i)
        ASSERT_NEAR (out.left[i], 0.5f * reference.left[i], 1e-6f * peak) << i;
}

TEST_F (Frame, RandomAmplitudeModulationStaysInsideItsDepth)
{
    PlateTypeDef plain = bareType (bareFrame());
    PlateTypeDef modulated = plain;
    modulated.frame.stagesNormal.noiseModDepth = -0.1f;
    Stereo dc (48000);
    std::fill (dc.left.begin(), dc.left.end(), 0.01f);
    dc.right = dc.left;

    const Stereo reference = renderWet (plain, dc);
    const Stereo out = renderWet (modulated, dc);

    // The noise lies in [-3, 1) with mean -1, so the factor 1 - 0.1 n stays in (0.9, 1.3] and
    // averages 1.1 once the 50 Hz smoothing has settled; it must move, slowly.
    for (const auto* ch : { &out.left, &out.right })
    {
        const auto& ref = ch == &out.left ? reference.left : reference.right;
        double sum = 0.0, lowest = 2.0, highest = 0.0;
        const std::size_t from = 4800;
        for (std::size_t i = from; i < ch->size(); ++i)
        {
            const double ratio = (*ch)[i] / ref[i];
            ASSERT_GT (ratio, 0.9) << i;
            ASSERT_LE (ratio, 1.3) << i;
            sum += ratio;
            lowest = std::min (lowest, ratio);
            highest = std::max (highest, ratio);
        }
        EXPECT_NEAR (sum / (double) (ch->size() - from), 1.1, 0.01);
        EXPECT_GT (highest - lowest, 1e-3);
        EXPECT_LT (highest - lowest, 0.1);
    }
    EXPECT_NE (out.left, out.right); // each channel has its own block of the noise
}

TEST_F (Frame, InPlaceAndMonoOutputCalls)
{
    const Stereo in = noise (3000, 0.5f);
    PlateEngine reference;
    setDefaults (reference);
    setPlain (reference, kMix, 70.0f);
    reference.initType (bare);
    const Stereo expected = render (reference, in, 100);

    setPlain (engine, kMix, 70.0f);
    engine.initType (bare);
    Stereo buffer = in;
    for (std::size_t k = 0; k < in.size(); k += 100)
        engine.process (buffer.left.data() + k, buffer.right.data() + k,
                        buffer.left.data() + k, buffer.right.data() + k, 100);
    EXPECT_EQ (buffer.left, expected.left);
    EXPECT_EQ (buffer.right, expected.right);
}

TEST_F (Frame, WidthZeroSumsEachBandToMonoAndHundredKeepsChannelsApart)
{
    const Stereo in = noise (9600, 0.5f);
    Stereo leftOnly (in.size());
    leftOnly.left = in.left;

    setPlain (engine, kMix, 100.0f);
    setPlain (engine, kWidth, 0.0f);
    Stereo out = render (engine, in, 512);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out.left[i], out.right[i], 1e-6f) << i;

    setPlain (engine, kWidth, 100.0f);
    engine.clear();
    out = render (engine, leftOnly, 512);
    EXPECT_GT (rms (out.left.data(), out.size()), 0.1);
    EXPECT_LT (maxAbs (out.right), 1e-6f); // cross gains are cos(pi/2) in float

    // 200 %: the low band crosses over inverted at 0.7071, the high band stays apart (but for
    // what the 700 Hz one-pole crossover lets through).
    struct Row { double freqHz; double crossRatio; double tolerance; };
    for (const Row& r : { Row { 40.0, 0.7071, 0.03 }, Row { 12000.0, 0.0, 0.06 } })
    {
        setPlain (engine, kWidth, 200.0f);
        engine.clear();
        Stereo tone (48000);
        tone.left = sine (48000, r.freqHz, 48000.0, 0.5);
        out = render (engine, tone, 512);
        const double ratio = rms (out.right.data() + 24000, 24000) / rms (out.left.data() + 24000, 24000);
        EXPECT_NEAR (ratio, r.crossRatio, r.tolerance) << r.freqHz;
    }
}

TEST_F (Frame, CallsCompletingManyOrNoFrameBlocksMatchOneSampleCalls)
{
    // Odd lengths put the block ends anywhere; 8192 is more than one batch, and the short calls
    // complete no block at all. In-place calls and a Mix change mid-way (gains gliding across
    // several blocks of one call) included.
    const int calls[] = { 1, 5, 8192, 63, 2, 4097, 64, 1, 700, 129, 3000, 31, 2048, 33 };
    for (int rate : { 44100, 48000, 96000 })
    {
        const Stereo in = noise (40000, 0.5f);
        PlateEngine reference, batched;
        for (PlateEngine* e : { &reference, &batched })
        {
            setDefaults (*e);
            setPlain (*e, kMix, 60.0f);
            setPlain (*e, kModDepth, 100.0f);
            e->prepare (rate);
        }
        const std::size_t change = 20000;
        Stereo expected (in.size());
        for (std::size_t k = 0; k < in.size(); ++k)
        {
            if (k == change)
                setPlain (reference, kMix, 25.0f);
            reference.process (in.left.data() + k, in.right.data() + k, expected.left.data() + k,
                               expected.right.data() + k, 1);
        }

        // The call that reaches the change ends there, so both engines switch at the same sample.
        Stereo buffer = in;
        std::size_t k = 0;
        for (int call = 0; k < in.size(); ++call)
        {
            if (k == change)
                setPlain (batched, kMix, 25.0f);
            const std::size_t limit = k < change ? change : in.size();
            const int n = (int) std::min ((std::size_t) calls[call % 14], limit - k);
            batched.process (buffer.left.data() + k, buffer.right.data() + k, buffer.left.data() + k,
                             buffer.right.data() + k, n);
            k += (std::size_t) n;
        }
        EXPECT_EQ (buffer.left, expected.left) << rate;
        EXPECT_EQ (buffer.right, expected.right) << rate;
    }
}
