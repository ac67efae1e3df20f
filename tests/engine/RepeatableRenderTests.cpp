// After a host's reset a render depends only on the input and the settings: stems bounced in
// several passes sum to the mix, and two bounces of the same range null, whatever the plug-in
// played (or idled through) before the reset.

#include "EngineTestSupport.h"
#include "PlateRegistry.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct Repeatable : ::testing::TestWithParam<int> {};

// The first sample where two renders differ in any bit, or -1.
long firstDifference (const Stereo& a, const Stereo& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return (long) i;
    return a.size() == b.size() ? -1 : (long) a.size();
}

std::string nameOf (const ::testing::TestParamInfo<int>& info)
{
    return builtPlateType (info.param).name;
}
} // namespace

TEST_P (Repeatable, RendersAfterAResetAreBitIdenticalWhateverCameBefore)
{
    const int type = builtPlateType (GetParam()).type;
    const Stereo burst = [] {
        Stereo s = noise (48000, 0.5f, 99u);
        for (std::size_t i = 12000; i < s.size(); ++i)
            s.left[i] = s.right[i] = 0.0f;
        return s;
    }();

    struct History { const char* what; Stereo idle; int block; };
    const History histories[] = {
        { "nothing", Stereo (0), 64 },
        { "an odd stretch of silence", Stereo (4321), 37 },
        { "noise then a long silence", noise (20011, 0.8f, 7u), 512 },
    };
    for (float modDepth : { 0.0f, 60.0f })
    {
        SCOPED_TRACE ("ModDepth " + std::to_string (modDepth));
        Stereo reference;
        for (const History& h : histories)
        {
            SCOPED_TRACE (h.what);
            PlateEngine e;
            setDefaults (e);
            setPlain (e, kType, (float) type + 1.0f);
            setPlain (e, kModDepth, modDepth);
            setPlain (e, kMix, 100.0f);
            render (e, h.idle, h.block);
            e.clear();
            const Stereo out = render (e, burst, 256);
            ASSERT_GT (maxAbs (out.left), 1e-3f);
            if (reference.size() == 0)
                reference = out;
            else
                EXPECT_EQ (firstDifference (out, reference), -1);
        }
    }
}

// A clear spread over a rest leaves what a clear leaves, however far it got before the
// next sound: nothing the spread misses (a line, the dispersion, a filter) may carry over.
TEST_P (Repeatable, AClearSpreadOverARestIsTheClear)
{
    const int type = builtPlateType (GetParam()).type;
    const Stereo burst = noise (6000, 0.5f, 99u);
    for (int rate : { 48000, 192000 })
    {
        SCOPED_TRACE ("at " + std::to_string (rate));
        Stereo reference;
        for (int slices : { -1, 0, 1, 40, 1 << 20 })
        {
            SCOPED_TRACE (slices < 0 ? std::string ("clear") : std::to_string (slices) + " slices");
            PlateEngine e;
            e.prepare (rate);
            setDefaults (e);
            setPlain (e, kType, (float) type + 1.0f);
            setPlain (e, kModDepth, 60.0f);
            setPlain (e, kMix, 100.0f);
            render (e, noise (20011, 0.8f, 7u), 512);
            if (slices < 0)
                e.clear();
            else
            {
                e.clearLater();
                for (int k = 0; k < slices && e.clearSome (4096); ++k) {}
            }
            const Stereo out = render (e, burst, 256);
            if (reference.size() == 0)
                reference = out;
            else
                EXPECT_EQ (firstDifference (out, reference), -1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltTypes, Repeatable, ::testing::Range (0, numBuiltPlateTypes()), nameOf);
