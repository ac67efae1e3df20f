#pragma once

#include "PlateEngine.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace corvane
{

// The block logic every plug-in format shares around the engine. Parameter changes may come
// from any thread; they are published at once and, while audio runs (from prepare to
// release), reach the engine at the start of the next block, on the audio thread, so the
// engine has one writer and the audio thread never waits for another. While no audio runs
// they reach it at once, so the tail a host asks for follows them. The plate rests after a
// silence as long as the longest tail in force since the last sound, clearing its lines while
// it rests, so the next sound starts as after a reset at the cost of an ordinary block.
class PlateProcessor
{
public:
    // Every parameter at its default, the engine at 48 kHz, resting.
    PlateProcessor();
    PlateProcessor (const PlateProcessor&) = delete;
    PlateProcessor& operator= (const PlateProcessor&) = delete;

    // Any thread. A value that is not finite or an index out of range is ignored, others are
    // clamped to 0..1. Returns whether the value changed.
    bool setNormalised (int index, float value);
    // The value last set, whether or not a block has taken it yet.
    float normalised (int index) const;
    // Its plain value, as the engine will compute it.
    float plainValue (int index) const;
    // The plate type the Type parameter selects.
    int selectedType() const;
    // The table's mapping, for any thread.
    float toNormalised (int index, float plain) const;
    float defaultNormalised (int index) const;
    // Counts every change a viewer should show (a parameter, or what noteChange reports): an
    // editor polls it instead of being sent a message from the audio thread.
    std::uint32_t changeCount() const { return changes.load (std::memory_order_acquire); }
    void noteChange() { changes.fetch_add (1, std::memory_order_acq_rel); }

    // Not while a block runs: sizes the memory for the rate, takes every pending change,
    // clears and rests. Audio runs from here until release.
    void prepare (int hostRateHz);
    void release();
    // Any thread: the next block starts from a clear, as after prepare.
    void requestReset() { resetRequested.store (true, std::memory_order_release); }

    // The audio thread. `hostRateHz` is the rate of this block.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples, int hostRateHz);
    // The audio thread, while the host bypasses: input copied to output, the plate frozen.
    void processBypassed (const float* inL, const float* inR, float* outL, float* outR, int numSamples);

    // How long the output can keep sounding after the input stops, at the settings the last
    // block ran with (any thread).
    double tailSeconds() const { return tail.load (std::memory_order_relaxed); }
    bool isResting() const { return resting; }

    // Written only by the thread that runs blocks (or prepares); other threads read the
    // published values above, never this.
    PlateEngine engine;

private:
    void takePendingChanges();
    // While no audio runs, the thread that changes a value takes it into the engine itself.
    void takeChangesWhileIdle();
    struct IdleBlock;
    void beginRest();

    // The table's ranges and curves, read by any thread; never written after construction.
    ParamSpec mapping[kNumParams];
    std::atomic<float> published[kNumParams];
    std::atomic<std::uint32_t> pending { 0 };
    std::atomic<std::uint32_t> changes { 0 };
    std::atomic<bool> resetRequested { false };
    std::atomic<double> tail { 0.0 };
    std::atomic<bool> audioRuns { false };
    // Serialises the threads that write the engine while no audio runs; the audio thread
    // never takes it between prepare and release.
    std::mutex idleWriters;

    // Audio thread only.
    double silentSamples = 0.0;
    // The longest tail in force since the last sound: a setting that shortens the tail while
    // the old one still rings must not let the rest cut it.
    double restTailSeconds = 0.0;
    bool resting = true;
};

} // namespace corvane
