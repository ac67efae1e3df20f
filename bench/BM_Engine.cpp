// Realtime factor (seconds of stereo audio per CPU second, one instance) of the frame alone and
// of every built plate type, per host rate and host block size.

#include "PlateEngine.h"
#include "PlateRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace corvane;

namespace
{
constexpr int kRates[] = { 44100, 48000, 96000 };
constexpr int kBlocks[] = { 32, 64, 512, 1024 };

struct Signal
{
    std::vector<float> left, right, outLeft, outRight;
    explicit Signal (int n, bool silent) : left ((std::size_t) n), right ((std::size_t) n), outLeft ((std::size_t) n), outRight ((std::size_t) n)
    {
        std::uint32_t x = 1u;
        for (int i = 0; i < n; ++i)
        {
            x = x * 1664525u + 1013904223u;
            left[(std::size_t) i] = silent ? 0.0f : (float) (x >> 8) / 8388608.0f - 1.0f;
            x = x * 1664525u + 1013904223u;
            right[(std::size_t) i] = silent ? 0.0f : (float) (x >> 8) / 8388608.0f - 1.0f;
        }
    }
};

void setDefaults (PlateEngine& e)
{
    for (int i = 0; i < kNumParams; ++i)
        e.setNormalised (i, e.defaultNormalisedValue (i));
}

void runEngine (benchmark::State& state, PlateEngine& e, int rate, int block, bool silent)
{
    // Ten seconds of input, so delay memories are read like in a real session.
    const int length = (rate * 10 / block) * block;
    Signal s (length, silent);
    if (silent) // a long tail after real input: the offsets must keep this as cheap as noise
    {
        Signal warm (rate, false);
        for (int k = 0; k + block <= rate; k += block)
            e.process (warm.left.data() + k, warm.right.data() + k, warm.outLeft.data() + k, warm.outRight.data() + k, block);
    }
    int pos = 0;
    std::int64_t samples = 0;
    for (auto _ : state)
    {
        e.process (s.left.data() + pos, s.right.data() + pos, s.outLeft.data() + pos, s.outRight.data() + pos, block);
        benchmark::DoNotOptimize (s.outLeft[(std::size_t) pos]);
        pos += block;
        if (pos >= length)
            pos = 0;
        samples += block;
    }
    state.counters["realtime"] = benchmark::Counter ((double) samples / rate, benchmark::Counter::kIsRate);
}

void frameOnly (benchmark::State& state, int rate)
{
    static PlateTypeDef bare = [] {
        PlateTypeDef d = builtPlateType (0);
        d.name = "frame";
        d.setConstants = nullptr;
        d.sizeUpdate = nullptr;
        d.decayUpdate = nullptr;
        d.tankStep = nullptr; // the frame passes the pre-delayed input straight through
        return d;
    }();
    PlateEngine e;
    setDefaults (e);
    e.prepare (rate);
    e.initType (bare);
    runEngine (state, e, rate, 512, false);
}

// `modulated`: ModDepth at 50 %; otherwise every setting stays at its default (no modulation),
// as the peer benchmark runs.
void plate (benchmark::State& state, int typeIndex, int rate, int block, bool silent, bool modulated)
{
    PlateEngine e;
    setDefaults (e);
    e.setNormalised (kType, e.toNormalised (kType, (float) builtPlateType (typeIndex).type + 1.0f));
    if (modulated)
        e.setNormalised (kModDepth, 0.5f);
    e.prepare (rate);
    runEngine (state, e, rate, block, silent);
}

// A Type change as the message thread makes it: clearing and rebuilding the tank while the
// audio thread passes the dry signal. Alternates between two types, so every change counts.
void typeChange (benchmark::State& state, int fromIndex, int toIndex, int rate)
{
    PlateEngine e;
    setDefaults (e);
    e.setNormalised (kSize, 1.0f);
    e.prepare (rate);
    const float from = e.toNormalised (kType, (float) builtPlateType (fromIndex).type + 1.0f);
    const float to = e.toNormalised (kType, (float) builtPlateType (toIndex).type + 1.0f);
    bool forward = true;
    for (auto _ : state)
    {
        e.setNormalised (kType, forward ? to : from);
        forward = ! forward;
    }
}

const bool kRegistered = [] {
    for (int rate : kRates)
        benchmark::RegisterBenchmark (("Frame/rate:" + std::to_string (rate)).c_str(), frameOnly, rate);
    for (int t = 0; t < numBuiltPlateTypes(); ++t)
    {
        const std::string name = builtPlateType (t).name;
        for (int rate : kRates)
            for (int block : kBlocks)
                benchmark::RegisterBenchmark ((name + "/rate:" + std::to_string (rate) + "/block:" + std::to_string (block)).c_str(),
                                              plate, t, rate, block, false, true);
        benchmark::RegisterBenchmark ((name + "/silentTail/rate:48000/block:512").c_str(), plate, t, 48000, 512, true, true);
        for (int block : { 64, 512 })
            benchmark::RegisterBenchmark ((name + "/defaults/rate:48000/block:" + std::to_string (block)).c_str(), plate, t,
                                          48000, block, false, false);
    }
    for (int t = 1; t < numBuiltPlateTypes(); ++t)
        for (int rate : { 48000, 192000 })
            benchmark::RegisterBenchmark (("TypeChange/" + std::string (builtPlateType (0).name) + "-" + builtPlateType (t).name
                                           + "/rate:" + std::to_string (rate)).c_str(),
                                          typeChange, 0, t, rate)
                ->Unit (benchmark::kMicrosecond);
    return true;
}();
} // namespace
