// Everything the audio thread calls must run without touching the heap: only construction and
// prepare allocate. This binary replaces the global allocation functions with counting ones
// (AllocationCounter.cpp), so it stays apart from the other tests.

#include "../../support/AllocationCounter.h"
#include "../EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::test;

TEST (Allocation, CountingWorks)
{
    CountedAllocations c;
    // With the counter in its own file the optimiser may drop an unused new/delete pair;
    // the volatile pointer keeps this one.
    int* volatile p = new int (3);
    delete p;
    EXPECT_EQ (c.count(), 1);
}

TEST (Allocation, NothingAfterConstruction)
{
    PlateEngine engine;
    engine.prepare (192000); // allocates everything here, for the longest lines
    const Stereo in = noise (1024, 0.5f);
    Stereo out (1024);

    long allocations = 0;
    float tail = 0.0f;
    {
        CountedAllocations c;
        engine.setHostRate (48000);
        for (int i = 0; i < kNumParams; ++i)
            engine.setNormalised (i, engine.defaultNormalisedValue (i));
        for (int rate : { 48000, 96000, 44100, 192000, 48000 })
        {
            engine.setHostRate (rate);
            engine.clear();
            for (int i = 0; i < kNumParams; ++i)
                for (float v : { 0.0f, 1.0f, 0.37f })
                    engine.setNormalised (i, v);
            engine.setNormalised (kModDepth, 1.0f);
            // Every built type, each switched to while the last one was playing.
            for (int t = 0; t < numBuiltPlateTypes(); ++t)
            {
                engine.setNormalised (kType, engine.toNormalised (kType, (float) builtPlateType (t).type + 1.0f));
                // Hosts may ask for the tail from the audio thread.
                tail += tailSeconds (engine);
                for (int call = 0; call < 300; ++call)
                {
                    const int n = 1 + (call * 97) % 1024;
                    engine.process (in.left.data(), in.right.data(), out.left.data(), out.right.data(), n);
                }
            }
        }
        allocations = c.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (tail, 0.0f);
    EXPECT_TRUE (engine.ready);
}

TEST (Allocation, NothingWhenSwitchingTypeWhilePlaying)
{
    PlateEngine engine;
    const Stereo in = noise (4096, 0.5f);
    Stereo out (4096);
    for (int i = 0; i < kNumParams; ++i)
        engine.setNormalised (i, engine.defaultNormalisedValue (i));
    engine.setNormalised (kModDepth, 1.0f);
    engine.setNormalised (kSize, 1.0f);

    long allocations = 0;
    bool finite = true;
    {
        CountedAllocations c;
        // 192 kHz without a prepare, as from a host that changes the rate on the fly: the
        // lines stay as prepared for 48 kHz.
        for (int rate : { 48000, 192000, 44100 })
        {
            engine.setHostRate (rate);
            // Every built type after every other, with audio between the changes.
            for (int round = 0; round < 2; ++round)
                for (int t = 0; t < numBuiltPlateTypes(); ++t)
                {
                    setPlain (engine, kType, (float) builtPlateType (t).type + 1.0f);
                    for (int k = 0; k + 512 <= 4096; k += 512)
                        engine.process (in.left.data() + k, in.right.data() + k, out.left.data() + k, out.right.data() + k, 512);
                    for (std::size_t i = 0; i < out.size(); ++i)
                        finite = finite && std::isfinite (out.left[i]) && std::isfinite (out.right[i]);
                }
        }
        allocations = c.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (finite);
    EXPECT_TRUE (engine.ready);
}

TEST (Allocation, NothingOnTheAudioThreadAfterPreparesThatGrowAndShrink)
{
    // A host preparing at one rate after another: the memory follows each prepare, and every
    // type then plays without touching the heap and with finite output.
    PlateEngine engine;
    for (int i = 0; i < kNumParams; ++i)
        engine.setNormalised (i, engine.defaultNormalisedValue (i));
    setPlain (engine, kSize, 200.0f);
    setPlain (engine, kModDepth, 100.0f);
    setPlain (engine, kMix, 100.0f);
    const Stereo in = noise (4096, 0.5f);
    Stereo out (4096);

    for (int rate : { 44100, 192000, 48000 })
    {
        engine.prepare (rate);
        long allocations = 0;
        bool finite = true;
        {
            CountedAllocations c;
            engine.setHostRate (rate); // what every block starts with
            for (int t = 0; t < numBuiltPlateTypes(); ++t)
            {
                setPlain (engine, kType, (float) builtPlateType (t).type + 1.0f);
                for (int k = 0; k + 512 <= 4096; k += 512)
                {
                    engine.setHostRate (rate);
                    engine.process (in.left.data() + k, in.right.data() + k, out.left.data() + k, out.right.data() + k, 512);
                }
                for (std::size_t i = 0; i < out.size(); ++i)
                    finite = finite && std::isfinite (out.left[i]) && std::isfinite (out.right[i]);
            }
            allocations = c.count();
        }
        EXPECT_EQ (allocations, 0) << rate;
        EXPECT_TRUE (finite) << rate;
        EXPECT_EQ (engine.preparedRate(), rate);
    }
}
