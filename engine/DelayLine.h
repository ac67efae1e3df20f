#pragma once

#include "AlignedArray.h"

namespace corvane
{

// Circular buffer whose write index moves downwards. Within a block sample i is written at
// writeIndex - i, wrapped into the line; reads are relative to writeIndex at the block start, and
// the owner moves writeIndex down by the block length afterwards (advance). A line holds the
// length asked of it in whole tank blocks; the last block's worth of samples is kept copied just
// below the start, so a block reads and writes in one run wherever the wrap falls, and blocks
// written from the end down never cross it.
class DelayLine
{
public:
    static constexpr int kTaps = 32;

    // No memory until setCapacity.
    DelayLine() = default;

    // Rounds up to whole tank blocks (at least kMinLength); allocates (and zeroes) only when
    // the capacity actually changes, growing or shrinking. Never on the audio thread.
    void setCapacity (int requestedLength);
    // Uses only the first `wanted` samples of the allocated memory, rounded as the capacity
    // (never more than it), so a type whose lines are short keeps its write heads in the caches.
    // Never allocates. Meant for a cleared line: positions are taken modulo the new size.
    // `cleared`: nothing was written since the last clear(), so the whole memory is zero and
    // a shorter active part needs no zeroing behind it (a Type change then costs only the
    // clear of what the old type used).
    void setActiveLength (int wanted, bool cleared = false);
    int activeCapacity() const { return length; }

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

    // Delays are taken within 0 .. activeCapacity().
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
    void advance (int n) { writeIndex = upInto (writeIndex - n, length); }

    int capacity() const { return capacity_; }
    const float* data() const { return origin; }
    int writePosition() const { return writeIndex; }
    float rampDelay() const { return rampDelay_[0]; }

    // Allpass interpolation coefficient for a fraction of i/256, capped at 0.99.
    static float allpassCoef (int i);

    // The longest block the one-run paths take (a tank block); longer blocks go sample by sample.
    static constexpr int kMirrorLength = 64;
    static constexpr int kMinLength = 2 * kMirrorLength;

private:
    float clampDelay (float targetDelay) const
    {
        // A negative or non-finite delay would index outside the coefficient table.
        const float maxDelay = (float) (length - 2);
        const float target = targetDelay > 0.0f ? targetDelay : 0.0f;
        return target < maxDelay ? target : maxDelay;
    }
    int clampedDelay (int delaySamples) const { return delaySamples < 0 ? 0 : delaySamples > length ? length : delaySamples; }
    // Where block sample 0 of a read `delaySamples` back lies, within the line.
    int readTop (int delaySamples) const
    {
        const bool inRange = (unsigned) delaySamples <= (unsigned) length;
        return downInto (writeIndex + (inRange ? delaySamples : clampedDelay (delaySamples)), length);
    }
    int previous (int position) const { return position > 0 ? position - 1 : length - 1; }
    // Whether a block of n takes the one-run paths: a writer first widens the copy to n. A line
    // meets one block length while a type runs, so that is the case to test first.
    static bool contiguous (int n) { return n <= kMirrorLength && (n & 3) == 0; }
    bool readsInOneRun (int n) const { return n == mirrored || (contiguous (n) && n < mirrored); }
    bool writesInOneRun (int n) { return n == mirrored || widenMirrorFor (n); }
    bool widenMirrorFor (int n);
    // n <= delay <= length - n, in one comparison.
    bool withinBlockOfEnds (int delay, int n) const { return (unsigned) (delay - n) <= (unsigned) (length - 2 * n); }
    // Keeps the copy below the start equal to the end, after a block of n written from `top`
    // down (into the copy, where it crosses the start). One comparison: below the start, the
    // unsigned lowest sample is past every end.
    void mirrorWritten (int top, int n)
    {
        const int lowest = top - n + 1;
        if ((unsigned) lowest > (unsigned) (length - mirrored - n))
            mirrorRun (lowest, top);
    }
    void mirrorRun (int lowest, int top);
    // The whole copy, from the end.
    void copyEnd();
    // One sample, and its copy if it has one.
    void put (int position, float value);
    // A position less than one length outside a line, wrapped into it. Without branches: a
    // wrap comes once a lap, at no place a predictor could learn.
    static int downInto (int position, int length) { return position - (length & -(int) (position >= length)); }
    static int upInto (int position, int length) { return position + (length & (position >> 31)); }
    static int wrapInto (int position, int length) { return upInto (downInto (position, length), length); }
    int wrapped (int position) const { return wrapInto (position, length); }

    // Where a new or cleared line's first modulated read glides from.
    static constexpr float kFreshRampDelay = 100.0f;

    // The ramp and interpolator state of N lines gathered for a grouped modulated read, and
    // put back once the read is done.
    template <int N>
    struct GroupedRamp;

    // Blocks are written downwards from one sample below a multiple of 64 (the write index
    // starts at the end), so with the start on a cache line every written block is on whole
    // cache lines. The copy of the end lies below the start.
    static constexpr int kOriginOffset = kMirrorLength;
    AlignedArray<float> buffer;
    float* origin = nullptr;
    int writeIndex = 0;
    int length = 0;
    // Samples at the end kept copied below the start: the longest block written since the
    // active length was set (a type's block length). A clear zeroes the whole copy, so a wake
    // copies nothing anew.
    int mirrored = 0;
    int capacity_ = 0;
    bool sizing = false;
    int sizingLength = 0, longestAsked = 1;
    float tapState[kTaps] {};
    float rampDelay_[kTaps] {};
};

} // namespace corvane
