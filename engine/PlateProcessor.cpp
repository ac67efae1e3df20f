#include "PlateProcessor.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

namespace
{
// Line memory zeroed per host sample while resting: 16 KB in a 64-sample block, a few
// microseconds, and the largest memory (192 kHz, about 7 MB) is clear within a fifth of a second.
constexpr int kClearSamplesPerSample = 64;

void copyThrough (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    // Sample by sample, left then right: with one output channel the right copy wins,
    // as with in-place mono processing.
    for (int i = 0; i < numSamples; ++i)
    {
        outL[i] = inL[i];
        outR[i] = inR[i];
    }
}

// The first sample from `from` on where either input is not exactly zero; numSamples if none.
int firstSound (const float* inL, const float* inR, int from, int numSamples)
{
    int i = from;
    while (i < numSamples && inL[i] == 0.0f && inR[i] == 0.0f)
        ++i;
    return i;
}

void silence (float* outL, float* outR, int from, int to)
{
    std::fill (outL + from, outL + to, 0.0f);
    std::fill (outR + from, outR + to, 0.0f);
}
} // namespace

PlateProcessor::PlateProcessor()
{
    fillParamTable (mapping);
    for (auto& value : published)
        value.store (-1.0f, std::memory_order_relaxed); // never set: the first value is a change

    // The engine holds 48 kHz lines from its construction; no audio runs yet, so each default
    // reaches it at once, through the path a host's change takes.
    for (int i = 0; i < kNumParams; ++i)
        setNormalised (i, defaultNormalised (i));
    beginRest(); // nothing has run, so there is nothing to zero
    restTailSeconds = tailSeconds();
}

bool PlateProcessor::setNormalised (int index, float value)
{
    // Host values are outside input: a non-finite value would poison the engine and an
    // out-of-range one would index past the type and decay tables.
    if (index < 0 || index >= kNumParams || ! std::isfinite (value))
        return false;
    const float x = std::clamp (value, 0.0f, 1.0f);
    if (published[index].exchange (x, std::memory_order_acq_rel) == x)
        return false;
    pending.fetch_or (1u << index, std::memory_order_release);
    noteChange();
    if (! audioRuns.load (std::memory_order_acquire))
        takeChangesWhileIdle();
    return true;
}

void PlateProcessor::takeChangesWhileIdle()
{
    const std::lock_guard<std::mutex> lock (idleWriters);
    // prepare takes the lock before audio starts, so audio cannot start while this runs.
    if (! audioRuns.load (std::memory_order_acquire))
        takePendingChanges();
}

float PlateProcessor::normalised (int index) const
{
    if (index < 0 || index >= kNumParams)
        return 0.0f;
    return std::max (published[index].load (std::memory_order_acquire), 0.0f);
}

float PlateProcessor::plainValue (int index) const
{
    if (index < 0 || index >= kNumParams)
        return 0.0f;
    return mapping[index].plainFor (normalised (index));
}

int PlateProcessor::selectedType() const { return plateTypeFromPlain (plainValue (kType)); }

float PlateProcessor::toNormalised (int index, float plain) const
{
    return (index >= 0 && index < kNumParams) ? mapping[index].toNormalised (plain) : 0.0f;
}

float PlateProcessor::defaultNormalised (int index) const
{
    return (index >= 0 && index < kNumParams) ? mapping[index].toNormalised (mapping[index].defaultValue) : 0.0f;
}

void PlateProcessor::takePendingChanges()
{
    std::uint32_t mask = pending.exchange (0, std::memory_order_acq_rel);
    if (mask == 0)
        return;
    for (int i = 0; mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1u) == 0)
            continue;
        const float x = published[i].load (std::memory_order_acquire);
        if (x == engine.params[i].normalised)
            continue; // changed and changed back since the last block
        engine.setNormalised (i, x);
    }
    tail.store ((double) corvane::tailSeconds (engine), std::memory_order_relaxed);
}

void PlateProcessor::prepare (int hostRateHz)
{
    const std::lock_guard<std::mutex> lock (idleWriters);
    takePendingChanges();
    resetRequested.store (false, std::memory_order_relaxed);
    engine.prepare (hostRateHz);
    engine.clear();
    // Rests like any rest, so a change taken before the first sound starts there from its
    // target rather than gliding to it: hosts set values after activating.
    beginRest();
    restTailSeconds = tailSeconds();
    audioRuns.store (true, std::memory_order_release);
}

void PlateProcessor::release()
{
    const std::lock_guard<std::mutex> lock (idleWriters);
    audioRuns.store (false, std::memory_order_release);
    takePendingChanges();
}

// A block without prepare (JUCE's wrappers always prepare first; tools and tests may not)
// shares the engine with the threads that write it while no audio runs.
struct PlateProcessor::IdleBlock
{
    explicit IdleBlock (PlateProcessor& p) : lock (p.idleWriters, std::defer_lock)
    {
        if (! p.audioRuns.load (std::memory_order_acquire))
            lock.lock();
    }
    std::unique_lock<std::mutex> lock;
};

void PlateProcessor::beginRest()
{
    resting = true;
    engine.clearLater();
}

void PlateProcessor::processBypassed (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    if (numSamples <= 0)
        return;
    const IdleBlock idle (*this);
    takePendingChanges();
    copyThrough (inL, inR, outL, outR, numSamples);
}

void PlateProcessor::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                              int hostRateHz)
{
    if (numSamples <= 0)
        return;

    const IdleBlock idle (*this);
    takePendingChanges();
    // Hosts may change the rate without preparing again; the lines then stay as prepared.
    engine.setHostRate (hostRateHz);
    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        beginRest();

    if (! engine.ready)
    {
        copyThrough (inL, inR, outL, outR, numSamples);
        return;
    }

    // Once the input has been silent for longer than the tail, all that is left lies below the
    // tail's floor: the plate rests, and the next sound starts it from a clear. So what follows
    // a pause renders as after a reset, in hosts that run a stopped transport for a while
    // without one (two exports of the same range are the same bits), and rest costs nothing.
    // Both edges fall on the sample, not on the block, so the block size changes nothing.
    // The tail that counts is the longest since the last sound: the ringing of a long Decay
    // does not stop because the Decay was just shortened.
    const double tailNow = tailSeconds();
    restTailSeconds = std::max (restTailSeconds, tailNow);
    const double rate = (double) engine.hostRate;
    double restAfter = std::ceil (restTailSeconds * rate);

    int from = 0;
    while (from < numSamples)
    {
        if (resting)
        {
            const int sound = firstSound (inL, inR, from, numSamples);
            silence (outL, outR, from, sound);
            if (sound == numSamples)
            {
                engine.clearSome (kClearSamplesPerSample * (numSamples - from));
                return;
            }
            resting = false;
            silentSamples = 0;
            from = sound;
        }

        int to = from;
        for (; to < numSamples; ++to)
        {
            if (inL[to] != 0.0f || inR[to] != 0.0f)
            {
                silentSamples = 0;
                if (restTailSeconds != tailNow)
                {
                    restTailSeconds = tailNow;
                    restAfter = std::ceil (restTailSeconds * rate);
                }
            }
            else if (++silentSamples > restAfter)
                break;
        }
        if (to > from)
            engine.process (inL + from, inR + from, outL + from, outR + from, to - from);
        if (to < numSamples)
            beginRest();
        from = to;
    }
}

} // namespace corvane
