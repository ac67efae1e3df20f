#pragma once

#include "AlignedArray.h"

namespace corvane
{

// Power-of-two circular buffer whose write index moves downwards. Within a block sample i is
// written at (writeIndex - i) & mask; reads are relative to writeIndex at the block start, and
// the owner moves writeIndex down by the block length afterwards (advance).
class DelayLine
{
public:
    static constexpr int kTaps = 32;

    // No memory until setCapacity.
    DelayLine() = default;

    // Rounds up to a power of two; allocates (and zeroes) only when the capacity actually
    // changes, growing or shrinking. Never on the audio thread.
    void setCapacity (int requestedLength);
    // Uses only the first power of two >= length of the allocated memory (never more than the
    // capacity), so a type whose lines are short keeps its write heads inside the caches.
    // Never allocates. Meant for a cleared line: positions are taken modulo the new size.
    // `cleared`: nothing was written since the last clear(), so the whole memory is zero and
    // a shorter active part needs no zeroing behind it (a Type change then costs only the
    // clear of what the old type used).
    void setActiveLength (int length, bool cleared = false);
    int activeCapacity() const { return mask + 1; }

    // Sizing: until endSizing() the line claims to hold any length and only notes the longest
    // active length asked of it, so a type's own setup can tell how much memory it needs. Its
    // memory must be neither read nor written meanwhile.
    void beginSizing();
    // Returns the longest active length asked for since beginSizing() (at least 1).
    int endSizing();

    // Zeroes memory and read state (a new line's); keeps capacity and write index.
    void clear();
    // clear() in parts: the read state, then the active memory from `from` for at most
    // `count` samples. Returns where the next part starts; activeCapacity() once done.
    void clearReadState();
    int clearMemory (int from, int count);

    // out[i] = gain * sample written `delaySamples` before block sample i.
    void readBlock (float* out, int n, int delaySamples, float gain) const;
    // Schroeder allpass using the line as its memory; the loop delay is delaySamples - n.
    void allpassBlock (const float* in, float* out, int n, int delaySamples, float gain);
    // allpassBlock on two lines with the same gain (the left and right of a diffusion stage) in
    // one loop; the same arithmetic per line.
    static void allpassBlockPair (DelayLine& a, DelayLine& b, const float* inA, const float* inB, float* outA,
                                  float* outB, int n, int delayA, int delayB, float gain);
    // Reads with a delay gliding linearly to `targetDelay` over the block, allpass interpolated.
    void readModulatedBlock (float* out, int n, float targetDelay, float gain, float invN);

    // readModulatedBlock on four lines at once: the same arithmetic per line, with the four
    // interpolator recursions interleaved so they overlap instead of waiting on each other.
    static void readModulatedBlock4 (DelayLine* const lines[4], float* const out[4], int n,
                                     const float targetDelay[4], float gain, float invN);
    // Two groups of four, their recursions side by side.
    static void readModulatedBlock8 (DelayLine* const lines[8], float* const out[8], int n,
                                     const float targetDelay[8], float gain, float invN);

    void writeBlock (const float* in, int n);
    // Adds in[i] to the sample written `delaySamples` before block sample i: input injected
    // part-way along a line, after this block's write.
    void addBlock (const float* in, int n, int delaySamples);
    // writeBlock (io), then readBlock (io, delaySamples, 1) and, when `add` is given, adding it:
    // one pass instead of three where the block neither wraps nor overlaps its own read.
    void exchangeBlock (float* io, int n, int delaySamples, const float* add);
    void advance (int n) { writeIndex = (writeIndex - n) & mask; }

    int capacity() const { return capacity_; }
    const float* data() const { return origin; }
    int writePosition() const { return writeIndex; }
    float rampDelay() const { return rampDelay_[0]; }

    // Allpass interpolation coefficient for a fraction of i/256, capped at 0.99.
    static float allpassCoef (int i);

private:
    float clampDelay (float targetDelay) const;

    // Where a new or cleared line's first modulated read glides from.
    static constexpr float kFreshRampDelay = 100.0f;

    // The ramp and interpolator state of N lines gathered for a grouped modulated read, and
    // put back once the read is done.
    template <int N>
    struct GroupedRamp;

    // Blocks are written downwards from a multiple of 16 samples; starting the line one
    // sample short of a cache line puts every written block on whole cache lines.
    static constexpr int kOriginOffset = (int) (kCacheLineBytes / sizeof (float)) - 1;
    AlignedArray<float> buffer;
    float* origin = nullptr;
    int writeIndex = 0;
    int mask = 0;
    int capacity_ = 0;
    bool sizing = false;
    int sizingMask = 0, longestAsked = 1;
    float tapState[kTaps] {};
    float rampDelay_[kTaps] {};
};

} // namespace corvane
