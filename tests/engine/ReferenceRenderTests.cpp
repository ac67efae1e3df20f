// Saved renders: a hash of every output bit for a few settings and rates. Rewrites of the
// kernels for speed must leave these unchanged; a change here means the sound changed.
//
// A hash says only that the output moved, so each render whose hash matches is also kept as a
// raw file (interleaved stereo floats) in CORVANE_RENDER_DIR, or in reference-renders/ beside
// the test's output. When a hash fails, the render is written there too (*.actual.f32) and
// compared with the kept one: the report gives the peak difference in dB.

#include "CpuFeatures.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    int type;
    int rate;
    int block;
    float mix, preDelayMs, decay, size, width, modRate, modDepth, lowGain, highGain;
    std::uint64_t expected;
};

// Half a second of noise, then a tail of silence as long again. The settings are made after
// the type is built, so at 48 kHz (no re-initialisation) the modulation depth glides in over
// the first blocks of the render.
Stereo renderSetting (const Setting& s)
{
    PlateEngine e;
    setDefaults (e);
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

std::string renderDir()
{
    const char* dir = std::getenv ("CORVANE_RENDER_DIR");
    const std::string path = dir != nullptr && *dir != 0 ? dir : "reference-renders";
    std::error_code ignored;
    std::filesystem::create_directories (path, ignored);
    return std::filesystem::absolute (path, ignored).string();
}

std::string renderPath (const Setting& s, const char* suffix)
{
    std::string name;
    for (char c : std::string (plateTypeName (s.type)) + " " + s.name)
        if (std::isalnum ((unsigned char) c) || c == '.')
            name += c;
        else if (name.back() != '-')
            name += '-';
    return renderDir() + "/" + name + suffix;
}

std::vector<float> interleaved (const Stereo& s)
{
    std::vector<float> x (2 * s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        x[2 * i] = s.left[i];
        x[2 * i + 1] = s.right[i];
    }
    return x;
}

void writeRaw (const std::string& path, const std::vector<float>& x)
{
    std::ofstream (path, std::ios::binary).write ((const char*) x.data(), (std::streamsize) (x.size() * sizeof (float)));
}

bool readStereo (const std::string& path, Stereo& s)
{
    std::ifstream f (path, std::ios::binary | std::ios::ate);
    if (! f)
        return false;
    const auto bytes = (std::size_t) f.tellg();
    std::vector<float> x (bytes / sizeof (float));
    f.seekg (0);
    f.read ((char*) x.data(), (std::streamsize) (x.size() * sizeof (float)));
    s = Stereo (x.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        s.left[i] = x[2 * i];
        s.right[i] = x[2 * i + 1];
    }
    return true;
}

double toDb (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -HUGE_VAL; }

// How far a render moved from the kept one whose hash was the expected: peak of the difference
// in dB full scale and against the reference's own peak, and where it first differs.
std::string howFarItMoved (const Setting& s, const Stereo& out)
{
    const std::string actualPath = renderPath (s, ".actual.f32");
    writeRaw (actualPath, interleaved (out));
    std::string report = "render written to " + actualPath + " (interleaved stereo float, " + std::to_string (s.rate) + " Hz); ";
    Stereo reference;
    if (! readStereo (renderPath (s, ".f32"), reference) || hashBits (reference) != s.expected || reference.size() != out.size())
        return report + "no kept render with the expected hash in " + renderDir() + " to compare with (a passing run keeps one)";
    double peakDiff = 0.0, peakRef = 0.0;
    std::size_t first = out.size();
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double d = std::max (std::fabs ((double) out.left[i] - reference.left[i]), std::fabs ((double) out.right[i] - reference.right[i]));
        if (d != 0.0 && first == out.size())
            first = i;
        if (! (d <= peakDiff)) // NaN counts as the largest difference
            peakDiff = std::isnan (d) ? HUGE_VAL : d;
        peakRef = std::max ({ peakRef, std::fabs ((double) reference.left[i]), std::fabs ((double) reference.right[i]) });
    }
    return report + "peak difference " + std::to_string (toDb (peakDiff)) + " dBFS, " + std::to_string (toDb (peakDiff) - toDb (peakRef))
           + " dB against the reference's peak; first difference at sample " + std::to_string (first);
}

// The widest paths this CPU has, then the SSE2 ones alone: the same bits either way.
template <std::size_t N>
void expectUnchanged (const Setting (&settings)[N])
{
    const CpuFeatures saved = cpuFeatures();
    for (bool wide : { true, false })
    {
        cpuFeatures().avx = wide && saved.avx;
        cpuFeatures().avx2 = wide && saved.avx2;
        for (const Setting& s : settings)
        {
            const Stereo out = renderSetting (s);
            const std::uint64_t hash = hashBits (out);
            if (hash == s.expected)
            {
                Stereo kept;
                if (wide && ! (readStereo (renderPath (s, ".f32"), kept) && hashBits (kept) == hash))
                    writeRaw (renderPath (s, ".f32"), interleaved (out));
                continue;
            }
            ADD_FAILURE() << plateTypeName (s.type) << " " << s.name << (wide ? " wide" : " sse2") << ": hash " << std::hex
                          << hash << ", expected " << s.expected << std::dec << "\n" << howFarItMoved (s, out);
        }
    }
    cpuFeatures() = saved;
}
} // namespace

TEST (ReferenceRenders, ChromeOutputIsUnchanged)
{
    const Setting settings[] = {
        { "defaults 48k", kChrome, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0x7cab10c75de0abb8ull },
        { "wet, long, modulated 44.1k", kChrome, 44100, 37, 100.0f, 23.0f, 30.0f, 200.0f, 200.0f, 3.0f, 1.0f, 6.0f, -6.0f, 0x8d86987cdcbc2252ull },
        { "small, short 48k", kChrome, 48000, 1, 80.0f, 500.0f, 0.1f, 0.0f, 0.0f, 0.1f, 0.0f, -12.0f, 12.0f, 0x6b6bb9738108c403ull },
        { "high rate 96k", kChrome, 96000, 1024, 100.0f, 10.0f, 5.0f, 120.0f, 150.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0xe16ec8b0cef1e8f1ull },
        { "high rate 192k", kChrome, 192000, 64, 60.0f, 5.0f, 2.0f, 70.0f, 50.0f, 2.0f, 0.3f, 3.0f, 3.0f, 0xd42b887382ea6470ull },
    };
    expectUnchanged (settings);
}

TEST (ReferenceRenders, OtherSixteenLineTypesOutputIsUnchanged)
{
    const Setting settings[] = {
        { "modulated 48k", kSteel, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0x2d931068946709fdull },
        { "long, large 192k", kSteel, 192000, 64, 100.0f, 5.0f, 30.0f, 200.0f, 150.0f, 2.0f, 1.0f, 3.0f, -3.0f, 0xdc8d634b3fb6cb1cull },
        { "modulated 48k", kCobalt, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0xa82f0ed281b7f55full },
        { "short, small 96k", kCobalt, 96000, 37, 100.0f, 20.0f, 0.5f, 0.0f, 0.0f, 0.1f, 0.2f, -6.0f, 6.0f, 0xc091ad879d61ed15ull },
        { "modulated 44.1k", kBrass, 44100, 1024, 70.0f, 10.0f, 5.0f, 120.0f, 100.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0x1b39bfa06a058331ull },
        { "high rate 96k", kBrass, 96000, 1, 100.0f, 0.0f, 2.0f, 60.0f, 200.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0xc6d7bb51ce6d7f70ull },
        { "modulated 48k", kOsmium, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0x46ef06e37fcd38eeull },
        { "largest 192k", kOsmium, 192000, 256, 100.0f, 0.0f, 10.0f, 200.0f, 100.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0x77162c70a7d23e00ull },
        // A Size where the size scale's last bit moves a line across an integer.
        { "size 63 %, modulated 44.1k", kOsmium, 44100, 128, 100.0f, 0.0f, 3.0f, 63.0f, 100.0f, 0.5f, 0.6f, 0.0f, 0.0f, 0x9008a596b207d85bull },
        { "modulated 48k", kAdamantium, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0xd6111b5bdd8d1ea3ull },
        { "largest 192k", kAdamantium, 192000, 37, 100.0f, 3.0f, 12.0f, 200.0f, 120.0f, 2.0f, 1.0f, -3.0f, 3.0f, 0x678af9fa54e2f559ull },
        { "modulated 44.1k", kTitanium, 44100, 1024, 80.0f, 5.0f, 6.0f, 150.0f, 100.0f, 1.0f, 0.8f, 0.0f, 0.0f, 0x0f0c4518c386d8a6ull },
        { "largest 192k", kTitanium, 192000, 512, 100.0f, 0.0f, 30.0f, 200.0f, 100.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0xb8a0affebe7c747aull },
        { "modulated 48k", kRadium, 48000, 1, 60.0f, 0.0f, 2.0f, 80.0f, 180.0f, 3.0f, 0.6f, 0.0f, 0.0f, 0xa191d20267634444ull },
        { "high rate 96k", kRadium, 96000, 4096, 100.0f, 50.0f, 8.0f, 100.0f, 100.0f, 0.5f, 0.5f, 6.0f, -6.0f, 0xb84ee1591119c01dull },
    };
    expectUnchanged (settings);
}

TEST (ReferenceRenders, ThirtyTwoLineTypesOutputIsUnchanged)
{
    const Setting settings[] = {
        { "defaults 48k", kCopper, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0x31db9bab320aeb86ull },
        { "wet, long, modulated 44.1k", kCopper, 44100, 37, 100.0f, 23.0f, 30.0f, 200.0f, 200.0f, 3.0f, 1.0f, 6.0f, -6.0f, 0xc88532b9388b8541ull },
        { "high rate 192k", kCopper, 192000, 64, 60.0f, 5.0f, 2.0f, 200.0f, 50.0f, 2.0f, 0.3f, 3.0f, 3.0f, 0x6ea8f0238541c2a6ull },
        { "defaults 48k", kAluminum, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0xbd8decbfaf9656edull },
        { "saturated size, modulated 44.1k", kAluminum, 44100, 37, 100.0f, 23.0f, 30.0f, 200.0f, 200.0f, 3.0f, 1.0f, 6.0f, -6.0f, 0xdd862be3c67446f0ull },
        { "high rate 192k", kAluminum, 192000, 64, 60.0f, 5.0f, 2.0f, 99.0f, 50.0f, 2.0f, 0.3f, 3.0f, 3.0f, 0x7211fae3f5baa3d6ull },
        { "defaults 48k", kUnobtanium, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0xb09e52d5d2d38f86ull },
        { "small, short 48k", kUnobtanium, 48000, 1, 80.0f, 500.0f, 0.1f, 0.0f, 0.0f, 0.1f, 0.0f, -12.0f, 12.0f, 0x4a7b176bcc42c1abull },
        { "high rate 96k", kUnobtanium, 96000, 1024, 100.0f, 10.0f, 5.0f, 120.0f, 150.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0x88fa76c3b128c13dull },
        { "defaults 48k", kLithium, 48000, 512, 50.0f, 0.0f, 3.0f, 100.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0x0f7aba6a366449bfull },
        { "wet, long, modulated 44.1k", kLithium, 44100, 37, 100.0f, 23.0f, 30.0f, 200.0f, 200.0f, 3.0f, 1.0f, 6.0f, -6.0f, 0x792a56c1a46e5eabull },
        { "high rate 192k", kLithium, 192000, 64, 60.0f, 5.0f, 2.0f, 200.0f, 50.0f, 2.0f, 0.3f, 3.0f, 3.0f, 0x96a4a74e2f744a51ull },
        // A Size where the size scale's last bit moves a line across an integer.
        { "size 63 %, modulated 44.1k", kLithium, 44100, 128, 100.0f, 0.0f, 3.0f, 63.0f, 100.0f, 0.5f, 0.6f, 0.0f, 0.0f, 0x6f618ffb387fc927ull },
    };
    expectUnchanged (settings);
}
