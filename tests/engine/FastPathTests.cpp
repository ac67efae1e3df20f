// Every block that runs a faster form (several channels or lines at once, a feed-forward
// shortcut) must give exactly what its plain form gives.

#include "CpuFeatures.h"
#include "DelayLine.h"
#include "Dispersion.h"
#include "EngineTestSupport.h"
#include "Filters.h"
#include "Halfband.h"
#include "Saturation.h"
#include "PlateTypes.h"
#include "Tank16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::test;

TEST (FastPaths, ResamplerPairsMatchSingleResamplers)
{
    for (int n : { 32, 64, 16 })
    {
        const Stereo in = noise ((std::size_t) (2 * n * 50), 0.7f);
        HalfbandDecimator decL, decR, pairL, pairR;
        HalfbandInterpolator intL, intR, ipairL, ipairR;
        for (std::size_t t0 = 0; t0 < in.size(); t0 += (std::size_t) (2 * n))
        {
            std::vector<float> a (in.left.begin() + (long) t0, in.left.begin() + (long) t0 + 2 * n);
            std::vector<float> b (in.right.begin() + (long) t0, in.right.begin() + (long) t0 + 2 * n);
            std::vector<float> pa = a, pb = b, sa (2 * (std::size_t) n), sb (2 * (std::size_t) n);
            decL.run (a.data(), sa.data(), n);
            decR.run (b.data(), sb.data(), n);
            runDecimatorPair (pairL, pairR, pa.data(), pb.data(), n);
            for (int k = 0; k < n; ++k)
            {
                ASSERT_EQ (pa[(std::size_t) k], sa[(std::size_t) k]) << n;
                ASSERT_EQ (pb[(std::size_t) k], sb[(std::size_t) k]) << n;
            }
            std::vector<float> ua (sa.begin(), sa.begin() + n), ub (sb.begin(), sb.begin() + n);
            std::vector<float> oa (2 * (std::size_t) n), ob (2 * (std::size_t) n);
            intL.run (ua.data(), oa.data(), n);
            intR.run (ub.data(), ob.data(), n);
            ua.resize (2 * (std::size_t) n);
            ub.resize (2 * (std::size_t) n);
            runInterpolatorPair (ipairL, ipairR, ua.data(), ub.data(), n);
            ASSERT_EQ (ua, oa) << n;
            ASSERT_EQ (ub, ob) << n;
        }
    }
}

TEST (FastPaths, ResamplerPairsOverManyBlocksMatchOneBlockAtATime)
{
    // Input near the size of the offsets, so a missed flip between blocks would show.
    const int n = 32, blocks = 9;
    const CpuFeatures saved = cpuFeatures();
    for (bool wide : { true, false })
    {
        cpuFeatures().avx = wide && saved.avx;
        cpuFeatures().avx2 = wide && saved.avx2;
        for (float amplitude : { 0.7f, 3.0e-14f })
        {
            const Stereo in = noise ((std::size_t) (2 * n * blocks), amplitude);
            HalfbandDecimator decL, decR, batchDecL, batchDecR;
            HalfbandInterpolator intL, intR, batchIntL, batchIntR;
            ToneShelves tone, batchTone;
            tone.gLow = batchTone.gLow = 0.08f;
            tone.gHigh = batchTone.gHigh = 0.6f;
            tone.below = batchTone.below = 0.63f;
            tone.highAbove = batchTone.highAbove = 1.1f;

            // One block at a time, in separate buffers.
            Stereo expected (in.size());
            for (int b = 0; b < blocks; ++b)
            {
                std::vector<float> l (in.left.begin() + 2 * n * b, in.left.begin() + 2 * n * (b + 1));
                std::vector<float> r (in.right.begin() + 2 * n * b, in.right.begin() + 2 * n * (b + 1));
                runDecimatorPair (decL, decR, l.data(), r.data(), n);
                tone.run (l.data(), r.data(), n);
                runInterpolatorPair (intL, intR, l.data(), r.data(), n);
                std::copy (l.begin(), l.end(), expected.left.begin() + 2 * n * b);
                std::copy (r.begin(), r.end(), expected.right.begin() + 2 * n * b);
            }

            // All blocks in one pass each, the interpolator's input at the end of its output.
            Stereo batch = in;
            float* l = batch.left.data();
            float* r = batch.right.data();
            const int internal = n * blocks;
            runDecimatorPairBlocks (batchDecL, batchDecR, l, r, n, blocks);
            std::copy (l, l + internal, l + internal);
            std::copy (r, r + internal, r + internal);
            runInterpolatorPairBlocks (batchIntL, batchIntR, l + internal, r + internal, l, r, n, blocks, &batchTone);
            EXPECT_EQ (batch.left, expected.left) << wide << " " << amplitude;
            EXPECT_EQ (batch.right, expected.right) << wide << " " << amplitude;
            EXPECT_EQ (batchTone.lowL, tone.lowL);
            EXPECT_EQ (batchTone.highR, tone.highR);
        }
    }
    cpuFeatures() = saved;
}

namespace
{
// Feeds N lines the same noise, reads each at `delayAt (line, block)` one line at a time and as
// one group, and requires the two to agree to the bit.
template <int N, typename DelayLaw>
void expectGroupedReadsMatchSingle (int capacity, int blocks, std::uint32_t seed, float gain, DelayLaw delayAt)
{
    DelayLine single[N], grouped[N];
    for (int l = 0; l < N; ++l)
    {
        single[l].setCapacity (capacity);
        grouped[l].setCapacity (capacity);
    }
    const Stereo in = noise ((std::size_t) (32 * blocks), 0.5f, seed);
    for (int block = 0; block < blocks; ++block)
    {
        float delays[N];
        float singleOut[N][32], groupedOut[N][32];
        DelayLine* lines[N];
        float* outs[N];
        for (int l = 0; l < N; ++l)
        {
            const float* x = (l % 2 ? in.right.data() : in.left.data()) + 32 * block;
            single[l].writeBlock (x, 32);
            grouped[l].writeBlock (x, 32);
            delays[l] = delayAt (l, block);
            single[l].readModulatedBlock (singleOut[l], 32, delays[l], gain, 1.0f / 32.0f);
            lines[l] = &grouped[l];
            outs[l] = groupedOut[l];
        }
        if constexpr (N == 4)
            DelayLine::readModulatedBlock4 (lines, outs, 32, delays, gain, 1.0f / 32.0f);
        else
            DelayLine::readModulatedBlock8 (lines, outs, 32, delays, gain, 1.0f / 32.0f);
        for (int l = 0; l < N; ++l)
        {
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ (groupedOut[l][i], singleOut[l][i]) << "line " << l << " block " << block;
            single[l].advance (32);
            grouped[l].advance (32);
        }
    }
}
} // namespace

TEST (FastPaths, FourModulatedReadsMatchOneAtATime)
{
    expectGroupedReadsMatchSingle<4> (2048, 300, 12345u, 0.9f, [] (int l, int block) {
        return 300.0f + 97.0f * (float) l + 40.0f * std::sin (0.05f * (float) (block + 7 * l));
    });
}

TEST (FastPaths, FourModulatedReadsMatchForEveryFractionAndAcrossTheWrap)
{
    // Short lines wrap often, and the delays sweep slowly enough that every one of the 256
    // coefficient steps is met: the vector path computes the coefficients instead of looking
    // them up, and falls back to the plain path at a wrap.
    expectGroupedReadsMatchSingle<4> (256, 400, 99u, 1.0f, [] (int l, int block) {
        const float d = 40.0f + 20.0f * (float) l + (float) block * (0.37f + 0.11f * (float) l);
        return d - 150.0f * std::floor (d / 150.0f);
    });
    for (int i = 0; i < 256; ++i) // the coefficient rule the vector path computes
    {
        const float f = (float) i / 256.0f;
        const float c = (1.0f - f) / (1.0f + f);
        ASSERT_EQ (DelayLine::allpassCoef (i), c > 0.99f ? 0.99f : c) << i;
    }
}

namespace
{
// Runs `check` with the widest paths this CPU has, then without AVX-512, then with the SSE2
// paths alone.
template <typename Check>
void withAndWithoutWidePaths (Check check)
{
    const CpuFeatures saved = cpuFeatures();
    for (int wide : { 2, 1, 0 })
    {
        cpuFeatures().avx = wide > 0 && saved.avx;
        cpuFeatures().avx2 = wide > 0 && saved.avx2;
        cpuFeatures().avx512 = wide > 1 && saved.avx512;
        check();
    }
    cpuFeatures() = saved;
}
} // namespace

TEST (FastPaths, ExchangeMatchesWriteReadAndAdd)
{
    withAndWithoutWidePaths ([] {
        // Delays from under a block to the whole line, so both the one-pass form and the
        // three-pass fallback (short delays, wraps) run.
        for (int delay : { 1, 31, 32, 33, 200, 480, 511, 512 })
        {
            DelayLine plain, fused;
            plain.setCapacity (512);
            fused.setCapacity (512);
            const Stereo in = noise (32 * 60, 0.5f, 4242u);
            for (int block = 0; block < 60; ++block)
            {
                const bool withAdd = block % 3 != 0;
                std::vector<float> a (in.left.begin() + 32 * block, in.left.begin() + 32 * (block + 1));
                std::vector<float> b = a;
                const float* add = withAdd ? in.right.data() + 32 * block : nullptr;
                plain.writeBlock (a.data(), 32);
                plain.readBlock (a.data(), 32, delay, 1.0f);
                if (add != nullptr)
                    for (int i = 0; i < 32; ++i)
                        a[(std::size_t) i] += add[i];
                fused.exchangeBlock (b.data(), 32, delay, add);
                ASSERT_EQ (b, a) << "delay " << delay << " block " << block;
                plain.advance (32);
                fused.advance (32);
            }
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (fused.data()[i], plain.data()[i]) << "delay " << delay;
        }
    });
}

TEST (FastPaths, AddBlockAddsWhatTheReadsSee)
{
    withAndWithoutWidePaths ([] {
        for (int n : { 32, 64 })
            for (int delay : { 1, 31, 32, 33, 200, 480, 511 })
            {
                DelayLine line;
                line.setCapacity (512);
                const Stereo in = noise ((std::size_t) n * 40, 0.5f, 99u);
                for (int block = 0; block < 40; ++block)
                {
                    line.writeBlock (in.left.data() + n * block, n);
                    std::vector<float> before ((std::size_t) n), after ((std::size_t) n);
                    line.readBlock (before.data(), n, delay, 1.0f);
                    const float* add = in.right.data() + n * block;
                    line.addBlock (add, n, delay);
                    line.readBlock (after.data(), n, delay, 1.0f);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (after[(std::size_t) i], before[(std::size_t) i] + add[i])
                            << "n " << n << " delay " << delay << " block " << block << " sample " << i;
                    line.advance (n);
                }
            }
    });
}

TEST (FastPaths, AllpassPairMatchesTwoAllpasses)
{
    withAndWithoutWidePaths ([] {
        // Loops shorter and longer than two blocks, on short lines so the blocks also wrap.
        struct Row { int delayA, delayB; };
        for (const Row& r : { Row { 33, 200 }, Row { 64, 65 }, Row { 150, 97 }, Row { 40, 40 }, Row { 250, 255 } })
        {
            DelayLine singleA, singleB, pairA, pairB;
            for (DelayLine* d : { &singleA, &singleB, &pairA, &pairB })
                d->setCapacity (256);
            const Stereo in = noise (32 * 50, 0.5f, 515u);
            for (int block = 0; block < 50; ++block)
            {
                const float* xa = in.left.data() + 32 * block;
                const float* xb = in.right.data() + 32 * block;
                float sa[32], sb[32], pa[32], pb[32];
                singleA.allpassBlock (xa, sa, 32, r.delayA, 0.7f);
                singleB.allpassBlock (xb, sb, 32, r.delayB, 0.7f);
                DelayLine::allpassBlockPair (pairA, pairB, xa, xb, pa, pb, 32, r.delayA, r.delayB, 0.7f);
                for (int i = 0; i < 32; ++i)
                {
                    ASSERT_EQ (pa[i], sa[i]) << r.delayA << " block " << block;
                    ASSERT_EQ (pb[i], sb[i]) << r.delayB << " block " << block;
                }
                for (DelayLine* d : { &singleA, &singleB, &pairA, &pairB })
                    d->advance (32);
            }
        }
    });
}

TEST (FastPaths, EightModulatedReadsMatchOneAtATime)
{
    withAndWithoutWidePaths ([] {
        for (int capacity : { 256, 4096 }) // short lines wrap often, long ones seldom
            expectGroupedReadsMatchSingle<8> (capacity, 200, 8u, 1.0f, [] (int l, int block) {
                return 60.0f + 17.0f * (float) l + 30.0f * std::sin (0.07f * (float) (block + 5 * l));
            });
    });
}

TEST (FastPaths, ALineOfAnyLengthReadsAsALongOne)
{
    // A line holds only the length asked of it, so its wraps fall anywhere in a block: every
    // read within that length must give the bits a line with room to spare gives, on every path.
    withAndWithoutWidePaths ([] {
        // Blocks past the mirrored length and of odd lengths take the sample-by-sample paths;
        // every line is long enough for the 100 samples a fresh line's first read glides from.
        struct Row { int length, n; };
        for (const Row& row : { Row { 448, 64 }, Row { 448, 7 }, Row { 320, 32 }, Row { 320, 12 }, Row { 192, 32 },
                                Row { 192, 16 }, Row { 576, 80 } })
            {
                const int length = row.length, n = row.n;
                constexpr int kModulated = 8;
                DelayLine exact[kModulated + 4], roomy[kModulated + 4];
                for (int l = 0; l < kModulated + 4; ++l)
                {
                    exact[l].setCapacity (length);
                    roomy[l].setCapacity (4096);
                }
                ASSERT_EQ (exact[0].capacity(), length);
                const int blocks = 3 * 4096 / n;
                const Stereo in = noise ((std::size_t) (n * blocks), 0.5f, 77u);
                const float longest = (float) (length - n - 3);
                for (int block = 0; block < blocks; ++block)
                {
                    const float* x = in.left.data() + n * block;
                    const float* y = in.right.data() + n * block;
                    const int delay = (block * 37) % (length - n + 1);
                    const int loop = n + 1 + (block * 37) % (length - 2 * n); // an allpass delay: its loop, at least 1, plus a block
                    auto run = [&] (DelayLine* lines, float (*out)[kMaxBlock]) {
                        float delays[kModulated];
                        DelayLine* group[kModulated];
                        float* outs[kModulated];
                        for (int l = 0; l < kModulated; ++l)
                        {
                            lines[l].writeBlock (l % 2 ? y : x, n);
                            const float d = 2.0f + longest * (0.5f + 0.5f * std::sin (0.01f * (float) (block + 40 * l)));
                            // Some blocks hold still, so the steady form runs too.
                            delays[l] = (block / 8) % 3 == 0 ? std::floor (d) + 0.25f : d;
                            group[l] = &lines[l];
                            outs[l] = out[l];
                        }
                        if (block % 2 == 0)
                            DelayLine::readModulatedBlock8 (group, outs, n, delays, 0.9f, 1.0f / (float) n);
                        else
                        {
                            DelayLine::readModulatedBlock4 (group, outs, n, delays, 0.9f, 1.0f / (float) n);
                            for (int l = 4; l < kModulated; ++l)
                                lines[l].readModulatedBlock (out[l], n, delays[l], 0.9f, 1.0f / (float) n);
                        }
                        DelayLine::allpassBlockPair (lines[8], lines[9], x, y, out[8], out[9], n, loop, length + n - loop, 0.7f);
                        std::copy (y, y + n, out[10]);
                        lines[10].exchangeBlock (out[10], n, delay, x);
                        lines[11].writeBlock (x, n);
                        lines[11].addBlock (y, n, delay / 2 + n);
                        lines[11].readBlock (out[11], n, delay, 0.5f);
                        for (int l = 0; l < kModulated + 4; ++l)
                            lines[l].advance (n);
                    };
                    float exactOut[kModulated + 4][kMaxBlock], roomyOut[kModulated + 4][kMaxBlock];
                    run (exact, exactOut);
                    run (roomy, roomyOut);
                    for (int l = 0; l < kModulated + 4; ++l)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (exactOut[l][i], roomyOut[l][i])
                                << "length " << length << " n " << n << " line " << l << " block " << block << " sample " << i;
                }
            }
    });
}

TEST (FastPaths, HeldModulatedReadsMatchOneAtATime)
{
    // Without modulation a read's delay holds still, and the grouped reads take their steady
    // form whenever every line of the group holds. Each line holds for its own number of
    // blocks, so groups where all hold alternate with groups where some glide; the short lines
    // wrap often, and the held fractions sweep the coefficient table.
    const auto heldDelay = [] (int l, int block) {
        const int hold = 3 + l % 3;
        const float d = 40.0f + 20.0f * (float) l + (float) (block / hold) * (0.37f + 0.11f * (float) l);
        return d - 150.0f * std::floor (d / 150.0f) + 1.0f;
    };
    withAndWithoutWidePaths ([&heldDelay] {
        for (int capacity : { 256, 4096 })
        {
            expectGroupedReadsMatchSingle<4> (capacity, 300, 31u, 0.9f, heldDelay);
            expectGroupedReadsMatchSingle<8> (capacity, 300, 32u, 1.0f, heldDelay);
        }
    });
}

namespace
{
// The widest lanes a comparison may use; a CPU without them skips that comparison.
struct LanesCase
{
    int lanes;
    const char* name;
};

std::string lanesName (const ::testing::TestParamInfo<LanesCase>& info) { return info.param.name; }
void PrintTo (const LanesCase& c, std::ostream* os) { *os << c.name; }

struct CascadePairLanes : ::testing::TestWithParam<LanesCase>
{
};
} // namespace

TEST_P (CascadePairLanes, MatchesTwoCascades)
{
    const int lanes = GetParam().lanes;
    if (lanes == 16 && ! detail::hasSixteenLaneCascades())
        GTEST_SKIP() << "no AVX-512 here: the pair runs with at most eight lanes";
    if (lanes == 8 && ! detail::hasEightLaneCascades())
        GTEST_SKIP() << "no AVX2 here: the pair runs with four lanes";
    const CpuFeatures saved = cpuFeatures();
    cpuFeatures().avx512 = lanes >= 16 && saved.avx512;
    cpuFeatures().avx2 = lanes >= 8 && saved.avx2;
    // The plain form: one section at a time over the whole block.
    auto sectionBySection = [] (float* x, int n, float* states, int sections, float a) {
        for (int j = 0; j < sections; ++j)
            for (int i = 0; i < n; ++i)
            {
                const float y = a * x[i] + states[j];
                states[j] = x[i] - a * y;
                x[i] = y;
            }
    };
    for (int sections : { 27, 9, 1, 0, 31 }) // one cascade alone, in its groups
    {
        const Stereo in = noise (32 * 20, 0.5f);
        std::vector<float> plain = in.left, grouped = in.left, sp (64, 0.0f), sg (64, 0.0f);
        for (std::size_t t0 = 0; t0 < in.size(); t0 += 32)
        {
            sectionBySection (plain.data() + t0, 32, sp.data(), sections, -0.95f);
            runAllpassCascade (grouped.data() + t0, 32, sg.data(), sections, -0.95f);
        }
        EXPECT_EQ (grouped, plain) << sections;
        EXPECT_EQ (sg, sp) << sections;
    }
    struct Row { int left, right; };
    // Every grouping: even and uneven passes, an empty side, single sections, long cascades.
    const Row rows[] = { { 27, 18 }, { 18, 27 }, { 30, 20 }, { 20, 30 }, { 30, 18 }, { 3, 0 }, { 0, 3 },
                         { 8, 8 }, { 1, 1 }, { 1, 0 }, { 0, 0 }, { 2, 5 }, { 32, 31 }, { 33, 4 }, { 40, 40 }, { 48, 41 } };
    // The lanes are cut differently for each run length, so the states must carry over when one
    // length follows another (0: the length changes every call).
    const int varying[] = { 32, 256, 64, 512, 96, 128 };
    for (int runLength : { 32, 64, 256, 0, 5 })
        for (const Row& r : rows)
        {
            const Stereo in = noise ((std::size_t) 256 * 40, 0.5f);
            Stereo plain = in, paired = in, four = in;
            std::vector<float> sl (64, 0.0f), sr (64, 0.0f), pl (64, 0.0f), pr (64, 0.0f), fl (64, 0.0f), fr (64, 0.0f);
            int call = 0;
            for (std::size_t t0 = 0; t0 < in.size();)
            {
                const int n = std::min (runLength > 0 ? runLength : varying[call++ % 6], (int) (in.size() - t0));
                sectionBySection (plain.left.data() + t0, n, sl.data(), r.left, -0.95f);
                sectionBySection (plain.right.data() + t0, n, sr.data(), r.right, -0.95f);
                runAllpassCascadePair (paired.left.data() + t0, paired.right.data() + t0, n, pl.data(), pr.data(),
                                       r.left, r.right, -0.95f);
                runAllpassCascadePairFourLanes (four.left.data() + t0, four.right.data() + t0, n, fl.data(), fr.data(),
                                                r.left, r.right, -0.95f);
                t0 += (std::size_t) n;
            }
            EXPECT_EQ (paired.left, plain.left) << r.left << "/" << r.right << " n " << runLength;
            EXPECT_EQ (paired.right, plain.right) << r.left << "/" << r.right << " n " << runLength;
            EXPECT_EQ (pl, sl) << "states " << r.left << "/" << r.right;
            EXPECT_EQ (pr, sr) << "states " << r.left << "/" << r.right;
            EXPECT_EQ (four.left, plain.left) << "four lanes " << r.left << "/" << r.right << " n " << runLength;
            EXPECT_EQ (four.right, plain.right) << "four lanes " << r.left << "/" << r.right << " n " << runLength;
            EXPECT_EQ (fl, sl) << "four-lane states " << r.left << "/" << r.right;
            EXPECT_EQ (fr, sr) << "four-lane states " << r.left << "/" << r.right;
        }
    cpuFeatures() = saved;
}

INSTANTIATE_TEST_SUITE_P (FastPaths, CascadePairLanes,
                          ::testing::Values (LanesCase { 16, "SixteenLanes" }, LanesCase { 8, "EightLanes" },
                                             LanesCase { 4, "FourLanes" }),
                          lanesName);

namespace
{
struct DampingCase
{
    DampingForm form;
    const char* name;
};

std::string dampingName (const ::testing::TestParamInfo<DampingCase>& info) { return info.param.name; }
void PrintTo (const DampingCase& c, std::ostream* os) { *os << c.name; }

struct VectorisedDamping : ::testing::TestWithParam<DampingCase>
{
};
} // namespace

TEST_P (VectorisedDamping, MatchesScalar)
{
    const DampingForm form = GetParam().form;
    if (form == DampingForm::eightLines && ! tank16HasEightLineDamping())
        GTEST_SKIP() << "no AVX here: the eight-line damping runs as the four-line one";
    if (form == DampingForm::sixteenLines && ! tank16HasSixteenLineDamping())
        GTEST_SKIP() << "no AVX-512 here: the sixteen-line damping runs as a narrower one";
    // Chrome's 16 lines and Copper's 32.
    struct Row { int type; int lines; };
    for (const Row& r : { Row { kChrome, 16 }, Row { kCopper, 32 } })
    {
        PlateEngine engine;
        setDefaults (engine);
        setPlain (engine, kType, (float) r.type + 1.0f);
        render (engine, noise (48000, 0.5f), 512); // real gains and states
        for (bool third : { true, false })
        {
            TankState a = engine.tank;
            TankState b = engine.tank;
            for (int block = 0; block < 3; ++block) // states carried from block to block
            {
                tank16DampLines (a, 32, third, form, r.lines);
                tank16DampLines (b, 32, third, DampingForm::plain, r.lines);
            }
            for (int k = 0; k < r.lines; ++k)
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ (a.line[k].s[i], b.line[k].s[i]) << "line " << k << " third stage " << third;
            for (int s = 0; s < 3; ++s)
                for (int k = 0; k < r.lines; ++k)
                    ASSERT_EQ (a.dampState[s][k], b.dampState[s][k]) << "third stage " << third;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (FastPaths, VectorisedDamping,
                          ::testing::Values (DampingCase { DampingForm::fourLines, "FourLines" },
                                             DampingCase { DampingForm::eightLines, "EightLines" },
                                             DampingCase { DampingForm::sixteenLines, "SixteenLines" },
                                             DampingCase { DampingForm::fastest, "Fastest" }),
                          dampingName);

TEST (FastPaths, FeedForwardSectionMatchesTheRecursion)
{
    // a1 = 0 takes the feed-forward shortcut; the recursion written out below must agree with
    // it to the last bit.
    FirstOrderSection shortcut;
    shortcut.a1 = 0.0f;
    shortcut.b0 = -0.6f;
    shortcut.b1 = 1.0f;
    const Stereo in = noise (64 * 20, 0.9f);
    std::vector<float> fast = in.left;
    std::vector<float> slow (in.size());
    float state = 0.0f;
    for (std::size_t t0 = 0; t0 < in.size(); t0 += 64)
        shortcut.run (fast.data() + t0, fast.data() + t0, 64);
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        const float y = -0.6f * in.left[i] + state;
        state = 1.0f * in.left[i] - 0.0f * y;
        slow[i] = y;
    }
    EXPECT_EQ (fast, slow);
}

TEST (FastPaths, SoftClipIsTheSameEveryWay)
{
    // Sixteen, eight, four and one at a time, with the values that take the clamps.
    std::vector<float> in = noise (203, 40.0f, 77u).left;
    const float specials[] = { 0.0f, -0.0f, 1.0e20f, -1.0e20f, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                               1.0e-40f, 3.0f };
    for (std::size_t k = 0; k < std::size (specials); ++k)
        in[k * 17] = specials[k];
    std::vector<std::uint32_t> bits[2];
    withAndWithoutWidePaths ([&] {
        std::vector<float> out (in.size());
        softClip (in.data(), out.data(), (int) in.size());
        std::vector<std::uint32_t>& b = bits[bits[0].empty() ? 0 : 1];
        b.resize (out.size());
        std::memcpy (b.data(), out.data(), out.size() * sizeof (float));
    });
    EXPECT_EQ (bits[0], bits[1]);
    for (std::size_t i = 0; i < in.size(); ++i) // and one at a time
    {
        float y;
        softClip (&in[i], &y, 1);
        std::uint32_t b;
        std::memcpy (&b, &y, sizeof b);
        ASSERT_EQ (b, bits[1][i]) << i;
    }
    // With a scale: the clipped value times the scale, on every path.
    withAndWithoutWidePaths ([&] {
        std::vector<float> out (in.size());
        softClip (in.data(), out.data(), (int) in.size(), -0.70710677f);
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            float clipped;
            std::memcpy (&clipped, &bits[1][i], sizeof clipped);
            const float y = clipped * -0.70710677f;
            ASSERT_EQ (std::memcmp (&out[i], &y, sizeof y), 0) << i;
        }
    });
}

TEST (FastPaths, HostRateStagesAreTheSameEveryWidth)
{
    // The stages' two-lane pass in both encodings, with the tone in it (no conversion stages)
    // and without, for each mix of peak, modulation and scale; loud enough to clip.
    struct Row { HostRateStages stages; int conversionStages; };
    const Row rows[] = {
        { { 230.0f, 0.5f, 4.0f, 0.0f, 1.0f }, 1 },        // peak alone
        { { 230.0f, 0.5f, 4.0f, 0.0f, 1.0f }, 0 },
        { { 100.0f, 2.0f, 6.0f, -0.1f, 0.7071f }, 0 },    // everything
        { { 100.0f, 2.0f, 6.0f, -0.1f, 0.7071f }, 1 },
        { { 0.0f, 1.0f, 0.0f, -0.1f, 0.5f }, 0 },         // modulation and scale
        { { 0.0f, 1.0f, 0.0f, -0.1f, 0.5f }, 1 },
        { { 0.0f, 1.0f, 0.0f, 0.0f, 0.5f }, 0 },          // the tone and the scale alone
    };
    const Stereo in = noise (12000, 3.0f, 4711u);
    for (const Row& r : rows)
    {
        FrameProfile frame = bareFrame (64, r.conversionStages, r.conversionStages + 1);
        frame.stagesNormal = r.stages;
        const PlateTypeDef def = bareType (frame);
        std::vector<Stereo> outs;
        withAndWithoutWidePaths ([&] {
            PlateEngine e;
            setDefaults (e);
            e.prepare (48000);
            e.initType (def);
            setPlain (e, kMix, 100.0f);
            setPlain (e, kLowEqGain, 6.0f);
            outs.push_back (render (e, in, 100));
        });
        EXPECT_GT (maxAbs (outs[0].left), 0.3f);
        for (std::size_t k = 1; k < outs.size(); ++k)
        {
            EXPECT_EQ (outs[k].left, outs[0].left) << "row " << (&r - rows) << " width " << k;
            EXPECT_EQ (outs[k].right, outs[0].right) << "row " << (&r - rows) << " width " << k;
        }
    }
}
