// The worst block, not the mean: the processor at 64-sample blocks through the moments that
// can cost a block its deadline, each block timed as a host's wrapper runs it (inside the
// callback lock). Prints, per moment, the worst and the 99.9th-percentile block as a share of
// the block's real-time budget. Figures, not a test: run it on a quiet machine.
//
//   corvane_worst_block [--rate HZ] [--tries N]

#include "Corvane.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr int kBlock = 64;
using Clock = std::chrono::steady_clock;

struct Bench
{
    double rate;
    Corvane p;
    juce::AudioBuffer<float> buffer { 2, kBlock };
    juce::MidiBuffer midi;
    std::minstd_rand noise { 1 };
    std::vector<char> evict = std::vector<char> (96u << 20, 1);

    explicit Bench (double r, int type, float size) : rate (r)
    {
        p.setParameter (corvane::kType, ((float) type + 1.5f) / 24.0f);
        p.setParameter (corvane::kSize, size);
        p.setParameter (corvane::kMix, 1.0f);
        p.setParameter (corvane::kModDepth, 0.5f);
        p.setRateAndBufferSizeDetails (rate, kBlock);
        p.prepareToPlay (rate, kBlock);
    }

    void fill (bool sound)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                buffer.setSample (c, i, sound ? (float) noise() / (float) noise.max() - 0.5f : 0.0f);
    }

    // One block as a wrapper runs it; its time in microseconds.
    double block (bool sound)
    {
        fill (sound);
        const auto start = Clock::now();
        {
            const juce::ScopedLock lock (p.getCallbackLock());
            p.processBlock (buffer, midi);
        }
        return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
    }

    void play (int blocks, bool sound)
    {
        for (int i = 0; i < blocks; ++i)
            block (sound);
    }

    // What a long pause leaves in the caches: other programs' data.
    void evictCaches()
    {
        for (std::size_t i = 0; i < evict.size(); i += 64)
            evict[i] = (char) (evict[i] + 1);
    }

    // The blocks of sound that follow, with the caches cold. At high rates a frame block spans
    // two host blocks, so the tank first runs in the second: four are timed.
    void coldBlocks (std::vector<double>& micros)
    {
        evictCaches();
        for (int i = 0; i < 4; ++i)
            micros.push_back (block (true));
    }

    // One block of sound timed after each of `tries` changes, with some sound between them.
    template <typename Change>
    void afterEachChange (std::vector<double>& micros, int tries, Change change)
    {
        for (int t = 0; t < tries; ++t)
        {
            play (50, true);
            change (t);
            micros.push_back (block (true));
        }
    }
};

struct Moment
{
    std::string name;
    std::vector<double> micros;
};

void print (const Moment& m, double budget)
{
    auto v = m.micros;
    std::sort (v.begin(), v.end());
    const double worst = v.back();
    const double p999 = v[(std::size_t) std::floor (0.999 * (double) (v.size() - 1))];
    std::printf ("  %-44s %7zu blocks  worst %6.1f us %6.1f %%   99.9th %6.1f us %6.1f %%\n", m.name.c_str(),
                 v.size(), worst, 100.0 * worst / budget, p999, 100.0 * p999 / budget);
}

void run (double rate, int tries)
{
    const double budget = 1.0e6 * kBlock / rate;
    std::printf ("%.0f Hz, %d-sample blocks: budget %.1f us\n", rate, kBlock, budget);
    std::vector<Moment> moments;

    {
        Bench b (rate, corvane::kChrome, 0.5f);
        Moment m { "steady sound (Chrome)", {} };
        b.play (2000, true);
        for (int i = 0; i < 20000; ++i)
            m.micros.push_back (b.block (true));
        moments.push_back (m);
    }
    {
        // What any block costs after other programs had the caches: the yardstick for waking.
        Bench b (rate, corvane::kOsmium, 1.0f);
        Moment m { "steady sound (Osmium), caches cold", {} };
        b.play (200, true);
        for (int t = 0; t < tries; ++t)
        {
            b.play (20, true);
            b.coldBlocks (m.micros);
        }
        moments.push_back (m);
    }
    {
        // The largest memory: Osmium at Size 200 %.
        Bench b (rate, corvane::kOsmium, 1.0f);
        Moment m { "first blocks after a rest, caches cold", {} };
        const int restBlocks = (int) std::ceil ((b.p.getTailLengthSeconds() + 1.0) * rate / kBlock);
        for (int t = 0; t < tries; ++t)
        {
            b.play (200, true);
            b.play (restBlocks, false);
            b.coldBlocks (m.micros);
        }
        moments.push_back (m);
    }
    {
        Bench b (rate, corvane::kChrome, 0.5f);
        Moment m { "a Type change (rebuilds the plate)", {} };
        b.afterEachChange (m.micros, tries, [&] (int t) { b.p.setParameter (corvane::kType, ((float) (t % 12) + 1.5f) / 24.0f); });
        moments.push_back (m);
    }
    for (const bool restore : { false, true })
    {
        // A preset load or a state restore of the same type runs on another thread while the
        // audio runs; every block meanwhile and just after is timed.
        Bench b (rate, corvane::kOsmium, 1.0f);
        Moment m { restore ? "a state restore on another thread" : "a preset load on another thread", {} };
        juce::MemoryBlock state;
        b.p.getStateInformation (state);
        juce::String preset;
        b.p.getPresetAsString (preset);
        b.play (200, true);
        for (int t = 0; t < tries; ++t)
        {
            std::atomic<bool> done { false };
            b.p.setParameter (corvane::kSize, t % 2 == 0 ? 0.2f : 0.9f);
            b.p.setParameter (corvane::kDecay, t % 2 == 0 ? 0.3f : 0.6f);
            std::thread other ([&] {
                if (restore)
                    b.p.setStateInformation (state.getData(), (int) state.getSize());
                else
                    b.p.loadPresetFromString (preset);
                done = true;
            });
            while (! done)
                m.micros.push_back (b.block (true));
            other.join();
            for (int i = 0; i < 4; ++i)
                m.micros.push_back (b.block (true));
        }
        moments.push_back (m);
    }
    {
        Bench b (rate, corvane::kOsmium, 1.0f);
        Moment m { "automation of every parameter, every block", {} };
        std::minstd_rand values (3);
        b.play (200, true);
        for (int i = 0; i < 20 * tries; ++i)
        {
            for (int k = 0; k < corvane::kType; ++k)
                b.p.setParameter (k, (float) values() / (float) values.max());
            m.micros.push_back (b.block (true));
        }
        moments.push_back (m);
    }
    {
        // A host that changes the rate without preparing again: the plate is rebuilt.
        Bench b (rate, corvane::kChrome, 0.5f);
        Moment m { "a sample-rate change (rebuilds the plate)", {} };
        b.afterEachChange (m.micros, tries, [&] (int t) { b.p.setRateAndBufferSizeDetails (t % 2 == 0 ? rate / 2.0 : rate, kBlock); });
        moments.push_back (m);
    }

    for (const auto& m : moments)
        print (m, budget);
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<double> rates;
    int tries = 15;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--rate") == 0 && i + 1 < argc)
            rates.push_back (std::atof (argv[++i]));
        else if (std::strcmp (argv[i], "--tries") == 0 && i + 1 < argc)
            tries = std::max (1, std::atoi (argv[++i]));
        else
        {
            std::fprintf (stderr, "usage: corvane_worst_block [--rate HZ]... [--tries N]\n");
            return 2;
        }
    }
    if (rates.empty())
        rates = { 48000.0, 192000.0 };
    const juce::ScopedJuceInitialiser_GUI juce;
    for (double r : rates)
        run (r, tries);
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
