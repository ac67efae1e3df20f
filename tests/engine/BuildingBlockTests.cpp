/*
 * Checks the engine's signal building blocks, mostly against closed-form answers: known ramps,
 * impulse responses, an independently computed noise sequence and analog filter gains. Delay-line
 * cases largely go through one helper that writes a block, lets the test read it and then
 * advances, the order in which delays are counted. Filter cases wrap a section in a lambda that
 * processes a buffer in place, and shared probes drive it with a sine, a constant or alternating
 * signs. Those lambdas hold the filter by reference, so its state carries over from one block, and
 * one probe, to the next unless cleared.
 */
#include "BlockRotation.h"
#include "DelayLine.h"
#include "Dispersion.h"
#include "Filters.h"
#include "Halfband.h"
#include "Noise.h"
#include "Saturation.h"
#include "SignalTools.h"
#include "WavetableLfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Writes x in blocks of n with the downward convention and calls `read` on each block
// before the write position moves; t0 is the absolute time of the block's first sample.
void streamBlocks (DelayLine& line, const std::vector<float>& x, int n,
                   const std::function<void (int t0)>& read)
{
    // A trailing piece shorter than n would be dropped, so callers size x as a whole number of
    // blocks.
    for (int t0 = 0; t0 + n <= (int) x.size(); t0 += n)
    {
        // Writing comes first so that a delay of 0 can already return the current block. Advancing
        // before the read would make each delay appear one block too short.
        line.writeBlock (x.data() + t0, n);
        read (t0);
        line.advance (n);
    }
}

// Returns 1, 2, ..., n. Starting at 1 keeps zero free to mean "never written", and the values used
// here are small enough to be exact in float, so tests can compare with EXPECT_EQ.
std::vector<float> counter (int n)
{
    std::vector<float> x ((std::size_t) n);
    for (int t = 0; t < n; ++t)
        x[(std::size_t) t] = (float) (t + 1);
    return x;
}
} // namespace

TEST (DelayLine, CapacityRoundsUpToWholeBlocks)
{
    // Requests round up to a multiple of 64 with a floor of 128: 16001 becomes 251 * 64 = 16064,
    // while 16000 is already 250 * 64 and stays. Zero and negative requests land on the floor.
    struct Row { int request, capacity; };
    const Row rows[] = { { 16000, 16000 }, { 16001, 16064 }, { 16063, 16064 }, { 65000, 65024 },
                         { 129, 192 }, { 128, 128 }, { 1, 128 }, { 0, 128 }, { -5, 128 } };
    for (const auto& r : rows)
    {
        DelayLine line;
        line.setCapacity (r.request);
        EXPECT_EQ (line.capacity(), r.capacity) << r.request;
    }
}

TEST (DelayLine, SameCapacityKeepsContentOtherCapacityZeroes)
{
    DelayLine line;
    line.setCapacity (1024);
    const std::vector<float> x = counter (64);
    line.writeBlock (x.data(), 64);
    line.advance (64);

    std::vector<float> out (64);
    line.setCapacity (1010); // also 1024: nothing happens
    // The position has already advanced past the block, so a delay of 64 points at its first
    // sample: out[0] is 1 and out[63] is 64.
    line.readBlock (out.data(), 64, 64, 1.0f);
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_EQ (out[63], 64.0f);

    // A request that rounds to a different size must discard the old samples; the same read that
    // returned 1 to 64 above now returns silence.
    line.setCapacity (2048);
    line.readBlock (out.data(), 64, 64, 1.0f);
    for (float v : out)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (line.writePosition(), 2047); // blocks written from the end down
}

TEST (DelayLine, ActiveLengthUsesLessMemoryAndComesBackSilent)
{
    DelayLine line;
    line.setCapacity (1024);
    const std::vector<float> x = counter (1024);
    line.writeBlock (x.data(), 1024);

    struct Row { int length, active; };
    for (const Row& r : { Row { 100, 128 }, Row { 129, 192 }, Row { 1000, 1024 }, Row { 5000, 1024 }, Row { 0, 128 } })
    {
        // The active length follows the same rounding as the capacity and is then capped by it:
        // 129 gives 192, 5000 gives 1024. The allocated capacity must not change in the process.
        line.setActiveLength (r.length);
        EXPECT_EQ (line.activeCapacity(), r.active) << r.length;
        EXPECT_EQ (line.capacity(), 1024);
    }

    // Shrink, clear, grow again: the memory that was left out must read as silence.
    line.setActiveLength (1024);
    // Fills the whole buffer with non-zero values, so any slot that neither the clear nor the
    // later growth resets shows up in the loop below.
    line.writeBlock (x.data(), 1024);
    line.setActiveLength (128);
    line.clear();
    line.setActiveLength (1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (line.data()[i], 0.0f) << i;
}

TEST (DelayLine, ReadBlockReturnsTheSampleWrittenDelayEarlier)
{
    struct Row { int capacity, block, delay; float gain; };
    // Each run is longer than its buffer, so the write position wraps. Blocks of 7 do not divide
    // 256, which makes some of them straddle the wrap point, and 249 is the longest delay there,
    // 256 - 7.
    const Row rows[] = { { 256, 32, 0, 1.0f }, { 256, 32, 1, 1.0f }, { 256, 32, 31, 0.5f },
                         { 256, 32, 32, 1.0f }, { 256, 32, 200, -2.0f }, { 256, 7, 249, 1.0f },
                         { 64, 32, 32, 1.0f } }; // delays up to capacity - block
    for (const auto& r : rows)
    {
        DelayLine line;
        line.setCapacity (r.capacity);
        const std::vector<float> x = counter (r.block * 40);
        std::vector<float> out ((std::size_t) r.block);
        int checked = 0;
        streamBlocks (line, x, r.block, [&] (int t0) {
            line.readBlock (out.data(), r.block, r.delay, r.gain);
            for (int i = 0; i < r.block; ++i)
            {
                // The absolute time at which the expected sample was written. With delay 200,
                // output time 200 maps to t = 0 and expects -2 * 1; earlier outputs reach before
                // the stream began and must read the zeros of a fresh line.
                const int t = t0 + i - r.delay;
                const float expected = t >= 0 ? r.gain * x[(std::size_t) t] : 0.0f;
                // Exact equality works because the gains are powers of two apart from sign, so
                // scaling the small integers never rounds.
                ASSERT_EQ (out[(std::size_t) i], expected) << "delay " << r.delay << " t " << t0 + i;
                ++checked;
            }
        });
        // Guards against the loop passing without having compared anything.
        EXPECT_GT (checked, 0);
    }
}

TEST (DelayLine, AllpassBlockLoopDelayIsDelayMinusBlock)
{
    // Impulse response of a Schroeder allpass with loop delay L: -g at 0, 1 - g^2 at L,
    // g (1 - g^2) at 2L. Loop delays shorter than the block recirculate inside it.
    struct Row { int delay; int block; float gain; };
    // Delays 33, 40 and 70 give loops of 1, 8 and 6 samples, all shorter than their blocks, so the
    // output must feed back within a single call. The other two rows have loops of at least a
    // block.
    const Row rows[] = { { 33, 32, 0.75f }, { 40, 32, 0.618f }, { 64, 32, 0.5f },
                         { 123, 32, 0.75f }, { 70, 64, -0.3f } };
    for (const auto& r : rows)
    {
        DelayLine line;
        line.setCapacity (4096);
        // The delay argument counts one block more than the actual recirculation time. For 33 with
        // blocks of 32 the loop is 1 sample, so a gain of 0.75 gives y[0] = -0.75, y[1] = 0.4375
        // and y[2] = 0.328125.
        const int loop = r.delay - r.block;
        std::vector<float> x ((std::size_t) (r.block * 20), 0.0f);
        x[0] = 1.0f;
        std::vector<float> y (x.size());
        streamBlocks (line, x, r.block, [&] (int t0) {
            line.allpassBlock (x.data() + t0, y.data() + t0, r.block, r.delay, r.gain);
        });
        const float g = r.gain;
        EXPECT_FLOAT_EQ (y[0], -g) << r.delay;
        EXPECT_FLOAT_EQ (y[(std::size_t) loop], 1.0f - g * g) << r.delay;
        EXPECT_FLOAT_EQ (y[(std::size_t) (2 * loop)], g * (1.0f - g * g)) << r.delay;
        // Between the direct impulse and the first echo there must be exact silence. A loop of 1
        // leaves nothing to check here.
        for (int t = 1; t < loop; ++t)
            EXPECT_EQ (y[(std::size_t) t], 0.0f) << r.delay << " t " << t;
    }
}

TEST (DelayLine, ModulatedReadAtConstantDelayDelaysARamp)
{
    // The allpass interpolator passes a ramp delayed by exactly the fractional delay.
    const float delays[] = { 100.25f, 100.5f, 57.75f, 300.125f };
    for (float d : delays)
    {
        DelayLine line;
        line.setCapacity (1024);
        const std::vector<float> x = counter (32 * 60);
        std::vector<float> out (32);
        float last = 0.0f;
        int lastT = 0;
        streamBlocks (line, x, 32, [&] (int t0) {
            // The last argument is the reciprocal of the block length, matching the 32 samples
            // over which the delay moves to its target.
            line.readModulatedBlock (out.data(), 32, d, 1.0f, 1.0f / 32.0f);
            last = out[31];
            lastT = t0 + 31;
        });
        // Only the final sample is compared, long after the start-up transient. The ramp has slope
        // 1, so a delay of d lowers the value by d: the last input is 1920, and 100.25 gives
        // 1819.75.
        EXPECT_NEAR (last, x[(std::size_t) lastT] - d, 2e-3f) << d;
        EXPECT_EQ (line.rampDelay(), d);
    }
}

TEST (DelayLine, ModulatedReadRampMovesOneSamplePerSample)
{
    DelayLine line;
    line.setCapacity (1024);
    const std::vector<float> x = counter (32 * 40);
    std::vector<float> out (32);
    int block = 0;
    streamBlocks (line, x, 32, [&] (int) {
        // Thirty blocks settle at 100.5, then the target jumps by 32, which spread over 32 samples
        // is exactly one per sample. The comparison starts after out[7] to give the interpolator's
        // state time to adapt to the moving delay.
        const float target = block < 30 ? 100.5f : 132.5f;
        line.readModulatedBlock (out.data(), 32, target, 1.0f, 1.0f / 32.0f);
        if (block == 30)
        {
            // The input climbs one per sample and so does the delay: the output stands still.
            for (int i = 8; i < 32; ++i)
                EXPECT_NEAR (out[(std::size_t) i], out[7], 2e-3f) << i;
            // The ramp must finish exactly on its target, with no rounding left over to drift into
            // later blocks.
            EXPECT_EQ (line.rampDelay(), 132.5f);
        }
        ++block;
    });
}

TEST (DelayLine, ModulatedReadSurvivesBadDelays)
{
    // Targets below zero, far past the buffer and not representable as a position at all. Nothing
    // is written to the line, so a non-finite output could come only from the delay arithmetic.
    const float targets[] = { -50.0f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity() };
    for (float t : targets)
    {
        DelayLine line;
        line.setCapacity (256);
        std::vector<float> out (32);
        line.readModulatedBlock (out.data(), 32, t, 1.0f, 1.0f / 32.0f);
        for (float v : out)
            EXPECT_TRUE (std::isfinite (v));
    }
}

TEST (Halfband, ConstantInputConvergesToTheConstant)
{
    const float levels[] = { 1.0f, -0.25f, 1.0e-3f };
    for (float c : levels)
    {
        HalfbandDecimator dec;
        HalfbandInterpolator interp;
        std::vector<float> in (128, c), out (128);
        for (int block = 0; block < 200; ++block)
        {
            // The count is in low-rate samples: 64 outputs consume all 128 inputs. The
            // interpolator uses the same count the other way round, reading 64 and writing 128.
            dec.run (in.data(), out.data(), 64);
            ASSERT_TRUE (std::isfinite (out[0]));
        }
        // The tolerance scales with the level, so the quiet 1e-3 case is held to the same relative
        // accuracy as full scale.
        for (int k = 0; k < 64; ++k)
            EXPECT_NEAR (out[(std::size_t) k], c, 1e-5f * std::abs (c) + 1e-12f);

        for (int block = 0; block < 200; ++block)
            interp.run (in.data(), out.data(), 64);
        for (int k = 0; k < 128; ++k) // both phases
            EXPECT_NEAR (out[(std::size_t) k], c, 1e-5f * std::abs (c) + 1e-12f) << k;
    }
}

TEST (Halfband, RoundTripPassesLowSinesAndDecimationRejectsHighOnes)
{
    struct Row { double freqHz; double minGain, maxGain; double maxResidual; };
    // The intermediate rate is 24 kHz, so these tones all lie below its 12 kHz limit. The bounds
    // are looser at 9 kHz, closest to that edge, where the interpolator must also remove an image
    // at 24 - 9 = 15 kHz.
    const Row rows[] = {
        { 500.0, 0.999, 1.001, 1e-4 }, { 3000.0, 0.999, 1.001, 1e-4 }, { 9000.0, 0.995, 1.005, 1e-3 },
    };
    const double rate = 48000.0;
    for (const auto& r : rows)
    {
        HalfbandDecimator dec;
        HalfbandInterpolator interp;
        const std::vector<float> x = sine (64 * 200, r.freqHz, rate);
        std::vector<float> y (x.size());
        float mid[32];
        for (std::size_t t0 = 0; t0 < x.size(); t0 += 64)
        {
            dec.run (x.data() + t0, mid, 32);
            interp.run (mid, y.data() + t0, 32);
        }
        // Fitting a sine ignores the phase shift of the two filters, which a sample-by-sample
        // comparison would report as error. The residual catches whatever is not the original
        // tone, such as images.
        const SineFit fit = fitSine (y, r.freqHz, rate, 4096);
        EXPECT_GT (fit.amplitude, r.minGain) << r.freqHz;
        EXPECT_LT (fit.amplitude, r.maxGain) << r.freqHz;
        EXPECT_LT (fit.residualRms, r.maxResidual) << r.freqHz;
    }

    // 20 kHz at 48 kHz would fold to 4 kHz: the decimator must bury it.
    HalfbandDecimator dec;
    const std::vector<float> x = sine (64 * 200, 20000.0, rate);
    std::vector<float> y (x.size() / 2);
    for (std::size_t t0 = 0; t0 < x.size(); t0 += 64)
        dec.run (x.data() + t0, y.data() + t0 / 2, 32);
    // Skips the start-up, then allows 1% of a unit sine's RMS, 0.01 * 0.707, which is 40 dB of
    // rejection.
    EXPECT_LT (rms (y.data() + 2048, y.size() - 2048), 0.01 * std::sqrt (0.5));
}

TEST (Halfband, OffsetAlternatesAndSilenceStaysNormal)
{
    HalfbandDecimator dec;
    std::vector<float> in (128, 0.0f), out (64);
    in[0] = 1.0f;
    const float first = dec.sections[0].dn;
    dec.run (in.data(), out.data(), 64);
    // One run flips the sign of the offset once, whatever the block length.
    EXPECT_EQ (dec.sections[0].dn, -first);
    in[0] = 0.0f;
    // After a single impulse, long silence lets the recursive state decay as far as it will go. It
    // must end at exact zero or a normal number, since subnormal values can slow arithmetic badly.
    for (int block = 0; block < 20000; ++block)
        dec.run (in.data(), out.data(), 64);
    for (const auto& s : dec.sections)
        EXPECT_TRUE (s.w1 == 0.0f || std::fpclassify (s.w1) == FP_NORMAL);
}

TEST (WavetableLfo, FullTableStepOnePerTickAndQuadrature)
{
    WavetableLfo lfo;
    // The phase is a 32-bit fraction of a cycle and the table has 256 entries, so 2^32 / 256 =
    // 2^24 moves exactly one entry. The 300 ticks run past the wrap, and tick 0 must return entry
    // 0, so output comes before the phase step.
    lfo.increment = 1u << 24;
    for (int i = 0; i < 300; ++i)
    {
        float s, c;
        lfo.tick (s, c);
        EXPECT_EQ (s, WavetableLfo::tableEntry (i % 256)) << i;
        EXPECT_EQ (c, WavetableLfo::tableEntry ((i + 64) % 256)) << i;
    }

    WavetableLfo slow;
    slow.setFrequency (1.3f, 750.0f);
    WavetableLfo lagging; // a quarter cycle behind: its cosine must equal our sine
    lagging.setFrequency (1.3f, 750.0f);
    // 2^30 is a quarter of the 32-bit cycle. Subtracting from 0u wraps by definition in unsigned
    // arithmetic, which is just what a phase needs.
    lagging.phase = 0u - (1u << 30);
    for (int i = 0; i < 2000; ++i)
    {
        float s, c, s2, c2;
        slow.tick (s, c);
        lagging.tick (s2, c2);
        EXPECT_NEAR (s * s + c * c, 1.0f, 2e-4f);
        EXPECT_NEAR (c2, s, 1e-6f);
    }
}

TEST (WavetableLfo, FrequencyToIncrement)
{
    struct Row { float freqHz, tickRateHz; std::uint32_t increment; };
    // The increment is frequency / tick rate * 2^32: 0.5 / 750 gives about 2863311.5. Negative and
    // NaN rates stop the oscillator, and huge ones saturate at 4294967040, the largest float below
    // 2^32, because converting anything larger to 32 bits is undefined.
    const Row rows[] = {
        { 0.5f, 750.0f, 2863311u }, { 0.0f, 750.0f, 0u }, { -10000.0f, 750.0f, 0u },
        { std::numeric_limits<float>::quiet_NaN(), 750.0f, 0u }, { 1.0e9f, 750.0f, 4294967040u },
    };
    for (const auto& r : rows)
    {
        WavetableLfo lfo;
        lfo.setFrequency (r.freqHz, r.tickRateHz);
        EXPECT_NEAR ((double) lfo.increment, (double) r.increment, 1.0) << r.freqHz;
    }
}

TEST (Noise, SequenceFromSeedAndRange)
{
    std::int32_t state = kNoiseSeed;
    std::vector<float> out (4096);
    runNoiseBlock (state, out.data(), 4096);

    // An independent reference in 64-bit arithmetic, masked to 32 bits. The literal start value
    // pins the seed as well: the first state is 266837066, so v is about 0.1243 and the output
    // about -0.7515.
    std::uint64_t s = 1235;
    double sum = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        s = (s * 214013u + 2531011u) & 0xFFFFFFFFu;
        const double v = (double) (std::int32_t) (std::uint32_t) s / 2147483648.0;
        EXPECT_NEAR (out[i], 2.0 * v - 1.0, 2e-7) << i; // v is rounded to float first
        // v lies in [-1, 1), so 2v - 1 covers [-3, 1) and averages -1. This offset is part of the
        // expected sequence, not centred noise.
        EXPECT_GE (out[i], -3.0f);
        EXPECT_LT (out[i], 1.0f);
        sum += out[i];
    }
    EXPECT_NEAR (sum / (double) out.size(), -1.0, 0.05);
    EXPECT_EQ (state, (std::int32_t) (std::uint32_t) s);
}

TEST (Noise, AnySplitIntoBlocksGivesTheSameSequence)
{
    std::int32_t whole = kNoiseSeed;
    std::vector<float> expected (4099);
    runNoiseBlock (whole, expected.data(), (int) expected.size());

    // Lengths repeat until the buffer is full. They mix single samples, odd sizes and multiples of
    // four, and the leading 0 checks that an empty block leaves the state alone.
    const std::vector<int> splits[] = { { 1 }, { 3 }, { 5, 2 }, { 4 }, { 7, 64, 1 }, { 4095, 4 }, { 0, 4099 } };
    for (const auto& lengths : splits)
    {
        std::int32_t state = kNoiseSeed;
        std::vector<float> out (expected.size());
        std::size_t done = 0;
        for (std::size_t k = 0; done < out.size(); ++k)
        {
            // The last block is cut to what remains: 5 and 2 alternating cover 4095 samples, then
            // the next 5 is shortened to 4.
            const int n = std::min (lengths[k % lengths.size()], (int) (out.size() - done));
            runNoiseBlock (state, out.data() + done, n);
            done += (std::size_t) n;
        }
        EXPECT_EQ (out, expected) << "first block " << lengths[0];
        EXPECT_EQ (state, whole) << "first block " << lengths[0];
    }
}

TEST (SoftClip, BoundedOddAndTransparentWhenSmall)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float in[] = { 0.0f, 1.0e-4f, -1.0e-4f, 0.5f, 1.0f, -1.0f, 10.0f, -10.0f, 1.0e10f,
                         -1.0e10f, 1.0e30f, -1.0e30f, inf, -inf,
                         std::numeric_limits<float>::quiet_NaN() };
    float out[15];
    softClip (in, out, 15);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_TRUE (std::isfinite (out[i])) << in[i];
        EXPECT_LE (std::abs (out[i]), 1.0f) << in[i];
        if (std::isfinite (in[i]))
        {
            // Computed in double because 1e30 squared would overflow a float. Infinities and NaN
            // skip this formula and need only give a finite result within [-1, 1].
            const double ref = in[i] / std::sqrt (1.0 + (double) in[i] * in[i]);
            EXPECT_NEAR (out[i], ref, 1e-6) << in[i];
        }
    }
    EXPECT_EQ (out[0], 0.0f);
    // For small x the curve is about x - x^3 / 2, so at 1e-4 the deviation is near 5e-13, far
    // below the tolerance.
    EXPECT_NEAR (out[1], 1.0e-4f, 1e-10f);

    // One at a time takes the scalar path; it must agree with the four-wide one.
    for (int i = 0; i < 15; ++i)
    {
        float single;
        softClip (in + i, &single, 1);
        EXPECT_EQ (single, out[i]) << in[i];
    }
}

namespace
{
// Measured gain of a block filter at one frequency: run a sine, fit it after settling.
double measuredGain (const std::function<void (float*, int)>& run, double freqHz, double rateHz)
{
    // The input is overwritten with the output, and only the second half is fitted. The amplitude
    // can be read directly as gain because the sine going in has amplitude 1.
    std::vector<float> x = sine (32 * 400, freqHz, rateHz);
    for (std::size_t t0 = 0; t0 < x.size(); t0 += 32)
        run (x.data() + t0, 32);
    return fitSine (x, freqHz, rateHz, x.size() / 2).amplitude;
}

// Gain at DC (a constant) and at Nyquist (alternating signs), after settling.
double gainAtDc (const std::function<void (float*, int)>& run)
{
    std::vector<float> x (32 * 400, 1.0f);
    for (std::size_t t0 = 0; t0 < x.size(); t0 += 32)
        run (x.data() + t0, 32);
    return x.back();
}

double gainAtNyquist (const std::function<void (float*, int)>& run)
{
    std::vector<float> x (32 * 400);
    for (std::size_t t = 0; t < x.size(); ++t)
        x[t] = (t % 2) ? -1.0f : 1.0f;
    for (std::size_t t0 = 0; t0 < x.size(); t0 += 32)
        run (x.data() + t0, 32);
    // The last input is -1, so even a perfect pass-through ends negative. Taking the magnitude
    // also means that a polarity flip goes unnoticed here.
    return std::abs (x.back());
}

// Where a bilinear design without pre-warping puts an analog corner.
double warped (double freqHz, double rateHz)
{
    // The shift grows with frequency: at 48 kHz a 10 kHz corner lands near 8.85 kHz, whereas 700
    // Hz hardly moves.
    return rateHz / 3.141592653589793 * std::atan (3.141592653589793 * freqHz / rateHz);
}
} // namespace

TEST (FilterDesigns, ShelfGainsAtDcNyquistAndCorner)
{
    struct Row { float freqHz, lowGain, highGain, rateHz; };
    const Row rows[] = { { 700.0f, 2.0f, 1.0f, 48000.0f }, { 10000.0f, 1.0f, 0.25f, 48000.0f },
                         { 200.0f, 0.5f, 1.0f, 44100.0f }, { 5000.0f, 1.0f, 3.98f, 96000.0f },
                         { 1000.0f, 1.0f, 1.0f, 48000.0f } };
    for (const auto& r : rows)
    {
        FirstOrderSection s = designShelf (r.freqHz, r.lowGain, r.highGain, r.rateHz);
        auto run = [&] (float* x, int n) { s.run (x, x, n); };
        EXPECT_NEAR (gainAtDc (run), r.lowGain, 1e-4 * r.lowGain) << r.freqHz;
        // The lambda refers to s itself, so clearing it here resets the filter for the next probe.
        s.clear();
        EXPECT_NEAR (gainAtNyquist (run), r.highGain, 1e-3 * r.highGain) << r.freqHz;
        s.clear();
        // At its corner a first-order shelf weighs both gains equally in power: for 2 and 1 that
        // is sqrt((4 + 1) / 2), about 1.58. The probe frequency is warped because the design
        // leaves the corner uncorrected.
        const double corner = std::sqrt ((r.lowGain * r.lowGain + r.highGain * r.highGain) / 2.0);
        EXPECT_NEAR (measuredGain (run, warped (r.freqHz, r.rateHz), r.rateHz), corner, 2e-3 * corner) << r.freqHz;
    }
    const FirstOrderSection unity = designShelf (700.0f, 1.0f, 1.0f, 48000.0f);
    EXPECT_FLOAT_EQ (unity.b0, 1.0f);
    // Equal numerator and denominator coefficients cancel, so a shelf with both gains at 1 passes
    // the signal unchanged.
    EXPECT_FLOAT_EQ (unity.b1, unity.a1);
}

TEST (FilterDesigns, SplitAllpassPairKeepsTheLevel)
{
    const float corners[] = { 3183.0f, 2128.0f };
    const float rates[] = { 44100.0f, 48000.0f, 96000.0f };
    for (float fc : corners)
        for (float rate : rates)
        {
            SplitAllpass p = designSplitAllpass (fc, rate);
            EXPECT_LT (p.denominator.a1, 0.0f);
            // Only the two sections in series are expected to be level, so both run on the same
            // buffer. State is not cleared between the probes below; each one judges late samples,
            // after earlier signals have faded.
            auto run = [&] (float* x, int n) { p.numerator.run (x, x, n); p.denominator.run (x, x, n); };
            const double freqs[] = { 100.0, fc, 10000.0 };
            for (double f : freqs)
                EXPECT_NEAR (measuredGain (run, f, rate), 1.0, 1e-3) << fc << " " << rate << " " << f;
            EXPECT_NEAR (gainAtDc (run), 1.0, 1e-4);
            EXPECT_NEAR (gainAtNyquist (run), 1.0, 1e-3);
        }
}

TEST (FilterDesigns, PeakingGainAtCentreDcAndNyquist)
{
    struct Row { float freqHz, q, gainDb, rateHz; };
    const Row rows[] = { { 1000.0f, 1.0f, 6.0f, 48000.0f }, { 250.0f, 4.0f, -9.0f, 44100.0f },
                         { 3000.0f, 0.7f, 12.0f, 96000.0f } };
    for (const auto& r : rows)
    {
        Biquad b = designPeaking (r.freqHz, r.q, r.gainDb, r.rateHz);
        auto run = [&] (float* x, int n) { b.run (x, x, n); };
        // Converts decibels to a linear factor: 6 dB is about 1.995 and -9 dB about 0.355. Unlike
        // the shelf test, the probe uses the requested frequency unwarped, so the design has to
        // put its centre exactly there.
        const double peak = std::pow (10.0, r.gainDb / 20.0);
        EXPECT_NEAR (measuredGain (run, r.freqHz, r.rateHz), peak, 2e-3 * peak) << r.freqHz;
        b.clear();
        EXPECT_NEAR (gainAtDc (run), 1.0, 1e-3);
        b.clear();
        EXPECT_NEAR (gainAtNyquist (run), 1.0, 1e-3);
    }
}

TEST (Filters, OnePoleAndCascadeKeepDcAndFreshSectionIsIdentity)
{
    OnePoleLowpass lp;
    auto runLp = [&] (float* x, int n) { lp.run (x, x, n, onePoleCoef (360.0f, 24000.0f)); };
    EXPECT_NEAR (gainAtDc (runLp), 1.0, 1e-5);
    // A one-pole filter is 3 dB down at its corner, a factor of 0.707. The 0.02 margin allows for
    // the digital version deviating slightly from that analog figure.
    EXPECT_NEAR (measuredGain (runLp, 360.0, 24000.0), 1.0 / std::sqrt (2.0), 0.02);

    // One state value per section, kept outside the lambda so that the cascade continues across
    // blocks.
    std::vector<float> states (27, 0.0f);
    auto runCascade = [&] (float* x, int n) {
        // Bilinear coefficient for a 100 Hz corner at 24 kHz: k is about 76.4, giving roughly
        // -0.974. However strongly 27 such sections shift the phase, the level must stay at 1.
        const float k = 2.0f * 24000.0f / (6.2831853f * 100.0f);
        runAllpassCascade (x, n, states.data(), 27, (1.0f - k) / (1.0f + k));
    };
    EXPECT_NEAR (measuredGain (runCascade, 1000.0, 24000.0), 1.0, 1e-3);

    FirstOrderSection fresh;
    float x[5] = { 1.0f, -2.0f, 3.0f, 0.5f, 0.0f };
    float y[5];
    fresh.run (x, y, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (y[i], x[i]);
}

TEST (BlockRotation, RotatesAndPreservesEnergy)
{
    const float theta = 0.6f;
    float u[32], v[32], p[32], q[32];
    for (int i = 0; i < 32; ++i)
    {
        // Different frequencies make the energy of the pair vary from sample to sample, so the
        // check below cannot pass on a constant.
        u[i] = std::sin (0.3f * (float) i);
        v[i] = std::cos (0.7f * (float) i);
    }
    // The two sine terms carry opposite signs so that the cross products of u and v cancel in p^2
    // + q^2. With equal signs the energy would not be preserved.
    runBlockRotation (u, v, p, q, 32, std::cos (theta), std::sin (theta), -std::sin (theta));
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (p[i] * p[i] + q[i] * q[i], u[i] * u[i] + v[i] * v[i], 1e-5f);
}
