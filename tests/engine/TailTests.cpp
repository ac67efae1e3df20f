// The tail the processor reports to hosts: a safe bound that follows the settings.

#include "EngineTestSupport.h"
#include "PlateRegistry.h"
#include "PlateTypes.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
float tailAt (PlateEngine& e, float decay, float size = 100.0f, float preDelay = 0.0f)
{
    setPlain (e, kDecay, decay);
    setPlain (e, kSize, size);
    setPlain (e, kPreDelay, preDelay);
    return tailSeconds (e);
}

void selectType (PlateEngine& e, int type) { setPlain (e, kType, (float) type + 1.0f); }
} // namespace

TEST (Tail, GrowsWithDecayForEveryTypeAndSize)
{
    const float decays[] = { 0.5f, 1.0f, 2.0f, 3.0f, 5.0f, 8.0f, 12.0f, 20.0f, 30.0f };
    for (int t = 0; t < numBuiltPlateTypes(); ++t)
        for (float size : { 0.0f, 100.0f, 200.0f })
        {
            PlateEngine e;
            setDefaults (e);
            selectType (e, builtPlateType (t).type);
            float last = 0.0f;
            for (float decay : decays)
            {
                const float tail = tailAt (e, decay, size);
                EXPECT_GT (tail, last) << builtPlateType (t).name << " Size " << size << " Decay " << decay;
                // -90 dB is one and a half times the 60 dB decay of the setting itself.
                EXPECT_GE (tail, 1.5f * decay) << builtPlateType (t).name << " Decay " << decay;
                last = tail;
            }
        }
}

TEST (Tail, TheLongestBandCounts)
{
    // Types whose bass outlasts the Decay setting report from the bass's table.
    struct Row { int type; const Tank16Table* table; float decay; };
    const Row rows[] = {
        { kChrome, &kChromeTank, 10.0f }, { kOsmium, &kOsmiumTank, 10.0f },
        { kOsmium, &kOsmiumTank, 30.0f }, { kTitanium, &kTitaniumTank, 20.0f },
        { kChrome, &kChromeTank, 0.5f },  // here the upper band rings longest
    };
    for (const auto& r : rows)
    {
        PlateEngine e;
        setDefaults (e);
        selectType (e, r.type);
        const float longest = std::max ({ r.decay, r.table->lowSeconds.at (r.decay), r.table->high1Seconds.at (r.decay),
                                          r.table->high2Seconds.at (r.decay) });
        EXPECT_GT (longest, r.decay) << plateTypeName (r.type) << " " << r.decay;
        EXPECT_GE (tailAt (e, r.decay), 1.5f * longest) << plateTypeName (r.type) << " " << r.decay;
    }
}

TEST (Tail, PreDelayAddsItselfAndTheRateDoesNotMatter)
{
    PlateEngine e;
    setDefaults (e);
    const float dry = tailAt (e, 4.0f, 100.0f, 0.0f);
    EXPECT_NEAR (tailAt (e, 4.0f, 100.0f, 500.0f) - dry, 0.5f, 1e-3f);

    // Lengths scale with the internal rate, so the bound is the same in seconds at any host rate.
    for (int rate : { 44100, 96000, 192000 })
    {
        e.prepare (rate);
        EXPECT_NEAR (tailAt (e, 4.0f, 100.0f, 0.0f), dry, 0.02f * dry) << rate;
    }
}

TEST (Tail, NoneWhileAudioPassesThrough)
{
    // The state a Type update leaves when the selected type has no tank: no kernel, so the
    // blocks come back as they went in and there is nothing to ring on.
    PlateEngine e;
    setDefaults (e);
    render (e, impulse (64 * 20), 64);
    ASSERT_GT (tailSeconds (e), 1.0f);
    e.current = nullptr;
    e.ready = false;

    const Stereo in = noise (300, 0.5f);
    const Stereo out = render (e, in, 100);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
    EXPECT_EQ (tailSeconds (e), 0.0f);
}
