// The audio fuzzer's script decoding, checked through the processor the fuzzer drives: a Type
// event that cannot select a plate leaves that plate unfuzzed.

#include "Corvane.h"
#include "../fuzz/AudioScript.h"

#include <gtest/gtest.h>

#include <set>

using corvane::fuzz::Event;
using corvane::fuzz::TypeSpot;

TEST (AudioFuzzerScript, TypeEventsReachEveryPlate)
{
    Corvane p;
    std::set<int> reached;
    for (int b = 0; b < 256; ++b)
    {
        const int k = b % 12;
        const int expected = corvane::fuzz::typeSpotFor ((std::uint8_t) b) == TypeSpot::pastList ? corvane::kChrome : k;
        // From another type, so that a value the processor ignores shows.
        p.setParameter (corvane::kType, expected == corvane::kSteel ? 3.5f / 24.0f : 2.5f / 24.0f);
        p.setParameter (corvane::kType, corvane::fuzz::typeEventValue ((std::uint8_t) b));
        EXPECT_EQ (p.engine.type, expected) << "byte " << b;
        reached.insert (p.engine.type);
    }
    for (int type = 0; type < corvane::kNumPlateTypes; ++type)
        EXPECT_EQ (reached.count (type), 1u) << corvane::plateTypeName (type) << " is never selected";
}

TEST (AudioFuzzerScript, EveryEventHasItsByte)
{
    // Byte 3 starts a Type event: the dictionary and the seeds are written so.
    EXPECT_EQ (corvane::fuzz::eventFor (3), Event::type);
    std::set<Event> seen;
    for (int b = 0; b < 256; ++b)
        seen.insert (corvane::fuzz::eventFor ((std::uint8_t) b));
    EXPECT_EQ (seen.size(), 8u);
}
