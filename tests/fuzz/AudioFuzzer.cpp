// The audio path under libFuzzer: each input is a script of host events (rate changes,
// automation with any float bit pattern, type switches, state and preset loads, resets and
// blocks of every size and kind of input) played to one processor. After every block each
// output sample must be finite and within the bound below, and the block must not have
// touched the heap.
//
// The bound. Dry gain is cos of the mix angle, so at most 1, and it multiplies the current
// input sample only. Everything wet ends in a soft clip (|y| <= 1), times the type's wet scale
// and output scale, followed by linear stages only: the output allpass's denominator, the width
// crossover and matrix, and the two shelves (at most +12 dB). A linear stage cannot raise a
// peak by more than the sum of its impulse response's magnitudes (its L1 norm), which the
// fuzzer works out from the running coefficients. Coefficients change between blocks while
// the states keep what the old ones left, so the wet allowance is twice the largest product of
// norms seen since the input began. Hence, for every sample i:
//     |out[i]| <= |in[i]| + 2 * max(wetScale * outputScale * L1(stages))
// for any finite input (the dry term is exact in float up to rounding, checked with a 1e-6
// relative slack).
//
// Non-finite input samples are silence: they neither reach the output through the dry path
// nor enter the reverb, so the output is finite in the very block that carries them and the
// tail goes on as if they had been zeros. Finite input near the float limit must not leave a
// non-finite value in the reverb's states either.

#include "AudioScript.h"
#include "Corvane.h"
#include "../support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr int kMaxSamples = 8192;
constexpr long kSampleBudget = 48000;
constexpr double kRates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 1000, 768000 };
// Normalised values with a meaning: ends, middle (also Lithium's step), Type's steps 1/24
// (Chrome), 2/24 (Steel) and 13/24 (past the list), and the edges of float.
constexpr std::uint32_t kSpecialBits[] = {
    0x00000000u, 0x80000000u, 0x3f800000u, 0x3f000000u, 0x3f7fffffu, 0x00000001u, 0x007fffffu, 0x7f800000u,
    0xff800000u, 0x7fc00000u, 0xffc00000u, 0x7f7fffffu, 0xff7fffffu, 0x3d2aaaabu, 0x3daaaaabu, 0x3f0aaaabu,
    0xbf800000u,
};

Corvane& processor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static Corvane instance;
    return instance;
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size, pos = 0;
    bool more() const { return pos < size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::uint16_t u16() { return (std::uint16_t) (byte() | (byte() << 8)); }
    std::uint32_t u32() { return (std::uint32_t) u16() | ((std::uint32_t) u16() << 16); }
    float f32()
    {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }
};

// Sum of |h[k]| for y = (b0 + b1 z^-1) / (1 + a1 z^-1); infinite for an unstable section.
double l1 (const corvane::FirstOrderSection& s)
{
    const double a = std::fabs ((double) s.a1);
    if (a >= 1.0)
        return HUGE_VAL;
    return std::fabs ((double) s.b0) + std::fabs ((double) s.b1 - (double) s.a1 * s.b0) / (1.0 - a);
}

// What the wet path can reach at the running coefficients: see the bound above.
double wetReach (const corvane::PlateEngine& e)
{
    if (! e.ready || e.current == nullptr)
        return 0.0;
    const auto& frame = e.current->frame;
    const auto& stages = e.highRate ? frame.stagesHigh : frame.stagesNormal;
    const double scale = std::fabs ((double) e.wetScale) * std::max (1.0, std::fabs ((double) stages.outputScale));
    double ap = 0.0, eq = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        ap = std::max (ap, l1 (e.outputAllpassDenominator[ch]));
        eq = std::max (eq, l1 (e.eqLowSection[ch]) * l1 (e.eqHighSection[ch]));
    }
    const double g = e.widthCoef, k = 1.0 - g;
    const double low = std::fabs (k) < 1.0 ? std::fabs (g) / (1.0 - std::fabs (k)) : HUGE_VAL;
    const double width = (std::fabs (e.widthDirectLow) + std::fabs (e.widthCrossLow)) * low
                         + (std::fabs (e.widthDirectHigh) + std::fabs (e.widthCrossHigh)) * (1.0 + low);
    return scale * ap * width * eq;
}

struct Audio
{
    std::vector<float> in[2], out[2];
    Audio()
    {
        for (auto* v : { in, out })
            for (int ch = 0; ch < 2; ++ch)
                v[ch].assign (kMaxSamples, 0.0f);
    }
};

void fillInput (Reader& r, float* l, float* rr, int n)
{
    const int kind = r.byte() % 10;
    std::uint32_t seed = r.byte() * 2654435761u + 1u;
    const float level = r.f32();
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int i = 0; i < n; ++i)
    {
        float a = 0.0f, b = 0.0f;
        switch (kind)
        {
            case 0: break;                                                       // silence
            case 1: a = b = (i & 1) ? 1.0f : -1.0f; break;                       // full scale
            case 2: a = b = std::isfinite (level) ? level : 1.0f; break;         // DC
            case 3: a = 1.0e-40f; b = -1.0e-39f; break;                          // subnormal
            case 4: a = b = std::numeric_limits<float>::quiet_NaN(); break;
            case 5: a = std::numeric_limits<float>::infinity(); b = -a; break;
            case 6:                                                              // noise
                a = (float) (std::int32_t) next() * 4.656613e-10f;
                b = (float) (std::int32_t) next() * 4.656613e-10f;
                break;
            case 7:                                                              // any bit pattern
            {
                std::uint32_t x = next(), y = next();
                std::memcpy (&a, &x, 4);
                std::memcpy (&b, &y, 4);
                break;
            }
            case 8:                                                              // noise with rare NaN
                a = (float) (std::int32_t) next() * 4.656613e-10f;
                b = (next() % 97) == 0 ? std::numeric_limits<float>::quiet_NaN() : a;
                break;
            default: a = b = level; break;                                       // any constant
        }
        l[i] = a;
        rr[i] = b;
    }
}

// A NaN hidden by the soft clip still holds the output at a constant for good: the states the
// tank feeds must stay finite too.
bool statesFinite (const corvane::PlateEngine& e)
{
    bool ok = true;
    for (int ch = 0; ch < 2; ++ch)
        for (float v : { e.toneLow[ch].y, e.toneHigh[ch].y, e.resonanceSection[ch].w1, e.resonanceSection[ch].w2,
                         e.outputAllpassDenominator[ch].s, e.eqLowSection[ch].s, e.eqHighSection[ch].s, e.widthLowpass[ch].y })
            ok = ok && std::isfinite (v);
    return ok;
}

float finiteOrZero (float x) { return std::isfinite (x) ? x : 0.0f; }

int processAndCheck (Corvane& p, Audio& audio, Reader& r, double& reach)
{
    const int n = (int) (r.u16() % (kMaxSamples + 1));
    const int channels = (r.byte() & 1) ? 1 : 2;
    fillInput (r, audio.in[0].data(), audio.in[1].data(), n);
    for (int ch = 0; ch < 2; ++ch)
        std::copy (audio.in[ch].begin(), audio.in[ch].begin() + n, audio.out[ch].begin());

    float* chans[2] = { audio.out[0].data(), audio.out[1].data() };
    juce::AudioBuffer<float> buffer (chans, channels, n);
    juce::MidiBuffer midi;

    reach = std::max (reach, wetReach (p.engine));
    long allocations = 0;
    {
        corvane::test::CountedAllocations counted;
        p.processBlock (buffer, midi);
        allocations = counted.count();
    }
    reach = std::max (reach, wetReach (p.engine));

    if (allocations != 0 || ! statesFinite (p.engine))
        std::abort();
    const double allowance = 2.0 * reach;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const float y = audio.out[(std::size_t) ch][(std::size_t) i];
            // With one buffer channel the right input is the left one (in place).
            const double x = std::fabs ((double) finiteOrZero (audio.in[(std::size_t) ch][(std::size_t) i]));
            if (! std::isfinite (y) || std::fabs ((double) y) > x * (1.0 + 1.0e-6) + allowance + 1.0e-30)
            {
                std::fprintf (stderr, "channel %d sample %d of %d: in %g out %g allowance %g\n", ch, i, n,
                              (double) audio.in[(std::size_t) ch][(std::size_t) i], (double) y, allowance);
                std::abort();
            }
        }
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    static Audio audio;

    // Every input starts from the defaults at 48 kHz with a silent tank, so a finding replays
    // on its own.
    for (int i = 0; i < p.getNumParameters(); ++i)
        p.setParameter (i, p.getParameterDefaultValue (i));
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    p.reset();

    Reader r { data, size };
    double reach = 0.0;
    // About a second of audio per input keeps the campaign near a thousand inputs a second.
    long samples = 0;
    while (r.more() && samples < kSampleBudget)
    {
        using corvane::fuzz::Event;
        switch (const Event event = corvane::fuzz::eventFor (r.byte()))
        {
            case Event::prepare:
            {
                const double rate = kRates[r.byte() % (sizeof kRates / sizeof kRates[0])];
                const int block = r.u16() % (kMaxSamples + 1);
                p.setRateAndBufferSizeDetails (rate, block);
                p.prepareToPlay (rate, block);
                break;
            }
            case Event::automate:
            {
                const int index = r.byte() % (corvane::kNumParams + 1);
                p.setParameter (index, r.f32());
                break;
            }
            case Event::special:
            {
                const int index = r.byte() % corvane::kNumParams;
                const std::uint32_t bits = kSpecialBits[r.byte() % (sizeof kSpecialBits / sizeof kSpecialBits[0])];
                float v;
                std::memcpy (&v, &bits, 4);
                p.setParameter (index, v);
                break;
            }
            case Event::type: p.setParameter (corvane::kType, corvane::fuzz::typeEventValue (r.byte())); break;
            case Event::state:
            case Event::preset:
            {
                const bool asState = event == Event::state;
                const std::size_t len = std::min<std::size_t> (r.u16(), size - r.pos);
                const auto* bytes = (const char*) data + r.pos;
                r.pos += len;
                if (asState)
                    p.setStateInformation (bytes, (int) len);
                else if (juce::CharPointer_UTF8::isValidString (bytes, (int) len))
                    p.loadPresetFromString (juce::String::fromUTF8 (bytes, (int) len));
                break;
            }
            case Event::reset: p.reset(); break;
            case Event::block:
                samples += 1 + processAndCheck (p, audio, r, reach);
                break;
        }
    }
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
