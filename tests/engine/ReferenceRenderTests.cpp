// Saved renders: a hash of every output bit for a few settings and rates. Rewrites of the
// kernels for speed must leave these unchanged; a change here means the sound changed.

#include "CpuFeatures.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace corvane;
using namespace corvane::test;

namespace
{
std::uint64_t hashBits (const Stereo& s)
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    auto add = [&h] (float v) {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        add (s.left[i]);
        add (s.right[i]);
    }
    return h;
}

struct Setting
{
    const char* name;
    int rate;
    int block;
    float mix, preDelayMs, decay, size, width, modRate, modDepth, lowGain, highGain;
    std::uint64_t expected;
    int type = kChrome;
};

// Half a second of noise, then a tail of silence as long again.
Stereo renderSetting (const Setting& s)
{
    PlateEngine e;
    setDefaults (e);
    if (s.type != kChrome)
        setPlain (e, kType, (float) s.type + 1.0f);
    setPlain (e, kMix, s.mix);
    setPlain (e, kPreDelay, s.preDelayMs);
    setPlain (e, kDecay, s.decay);
    setPlain (e, kSize, s.size);
    setPlain (e, kWidth, s.width);
    setPlain (e, kModRate, s.modRate);
    setPlain (e, kModDepth, s.modDepth);
    setPlain (e, kLowEqGain, s.lowGain);
    setPlain (e, kHighEqGain, s.highGain);
    e.prepare (s.rate);
    Stereo in = noise ((std::size_t) s.rate, 0.5f, 777u);
    for (std::size_t i = in.size() / 2; i < in.size(); ++i)
        in.left[i] = in.right[i] = 0.0f;
    return render (e, in, s.block);
}
// The widest paths this CPU has, then the SSE2 ones alone: the same bits either way.
template <std::size_t N>
void expectUnchangedOnEveryPath (const Setting (&settings)[N])
{
    const CpuFeatures saved = cpuFeatures();
    for (bool wide : { true, false })
    {
        cpuFeatures().avx = wide && saved.avx;
        cpuFeatures().avx2 = wide && saved.avx2;
        for (const Setting& s : settings)
            EXPECT_EQ (hashBits (renderSetting (s)), s.expected) << s.name << (wide ? " wide" : " sse2") << std::hex;
    }
    cpuFeatures() = saved;
}
} // namespace

TEST (ReferenceRenders, ChromeOutputIsUnchanged)
{
    const Setting settings[] = {
        { "defaults 48k", 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0xf5d7a2eb545ebfc7ull },
        { "wet, long, modulated 44.1k", 44100, 37, 100.0f, 23.0f, 30.0f, 200.0f, 200.0f, 3.0f, 1.0f, 6.0f, -6.0f, 0x8d86987cdcbc2252ull },
        { "small, short 48k", 48000, 1, 80.0f, 500.0f, 0.1f, 0.0f, 0.0f, 0.1f, 0.0f, -12.0f, 12.0f, 0x6b6bb9738108c403ull },
        { "high rate 96k", 96000, 1024, 100.0f, 10.0f, 5.0f, 120.0f, 150.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0xe16ec8b0cef1e8f1ull },
        { "high rate 192k", 192000, 64, 60.0f, 5.0f, 2.0f, 70.0f, 50.0f, 2.0f, 0.3f, 3.0f, 3.0f, 0xd42b887382ea6470ull },
    };
    expectUnchangedOnEveryPath (settings);
}

TEST (ReferenceRenders, ThirtyTwoLineOutputIsUnchanged)
{
    const Setting settings[] = {
        { "Copper defaults 48k", 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0xe905b12ba959d624ull, kCopper },
        { "Copper wet, long, modulated 44.1k", 44100, 37, 100.0f, 23.0f, 30.0f, 200.0f, 200.0f, 3.0f, 1.0f, 6.0f, -6.0f, 0x18fe04a7ac957bfbull, kCopper },
        { "Copper high rate 192k", 192000, 64, 60.0f, 5.0f, 2.0f, 200.0f, 50.0f, 2.0f, 0.3f, 3.0f, 3.0f, 0x8ede539bf0f593fcull, kCopper },
        { "Unobtanium defaults 48k", 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0x5b0c04ad144fb4e3ull, kUnobtanium },
        { "Unobtanium small, short 48k", 48000, 1, 80.0f, 500.0f, 0.1f, 0.0f, 0.0f, 0.1f, 0.0f, -12.0f, 12.0f, 0x4a7b176bcc42c1abull, kUnobtanium },
        { "Unobtanium high rate 96k", 96000, 1024, 100.0f, 10.0f, 5.0f, 120.0f, 150.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0x88fa76c3b128c13dull, kUnobtanium },
        { "Lithium defaults 48k", 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0xc6cc2d4fcaf030f6ull, kLithium },
        { "Lithium wet, long, modulated 44.1k", 44100, 37, 100.0f, 23.0f, 30.0f, 200.0f, 200.0f, 3.0f, 1.0f, 6.0f, -6.0f, 0x792a56c1a46e5eabull, kLithium },
        { "Lithium high rate 192k", 192000, 64, 60.0f, 5.0f, 2.0f, 200.0f, 50.0f, 2.0f, 0.3f, 3.0f, 3.0f, 0x96a4a74e2f744a51ull, kLithium },
    };
    expectUnchangedOnEveryPath (settings);
}
