// The size scale is worked in the precision each type's law names: Osmium's (0.9 x + 0.5) fs / 48000
// in double, with 0.9 itself a double; Lithium's (x + 2) fs / 48000 in single. At these Sizes and
// rates the other precision lands a unit away, enough to move a line across an integer.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::test;

TEST (SizeScale, WorkedInThePrecisionItsLawNames)
{
    struct Row { int type; int hostRateHz; float sizePercent; };
    const Row rows[] = {
        { kOsmium, 44100, 63.0f }, { kOsmium, 44100, 200.0f }, { kOsmium, 192000, 150.0f },
        { kLithium, 44100, 63.0f }, { kLithium, 88200, 37.0f },
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE (std::string (plateTypeName (r.type)) + " at " + std::to_string (r.hostRateHz) + " Hz, Size "
                      + std::to_string (r.sizePercent));
        PlateEngine e;
        setDefaults (e);
        setPlain (e, kType, (float) r.type + 1.0f);
        setPlain (e, kSize, r.sizePercent);
        e.prepare (r.hostRateHz);
        const float x = e.sizeFactor;
        const float fs = e.internalRate;

        // The longest line is the top length times the size scale (q^0 = 1), less Osmium's 32.
        float written, other;
        int top;
        float topLength, offset;
        if (r.type == kOsmium)
        {
            written = (float) ((0.9 * x + 0.5) * fs / 48000.0);
            other = (float) (((double) 0.9f * x + 0.5) * fs / 48000.0);
            top = 15, topLength = 15989.0f, offset = -32.0f;
        }
        else
        {
            written = (x + 2.0f) * fs / 48000.0f;
            other = (float) (((double) x + 2.0) * fs / 48000.0);
            top = 31, topLength = 29567.0f, offset = 0.0f;
        }
        ASSERT_NE (written, other) << "a setting where the precision shows";
        EXPECT_EQ (e.tank.lineLength[top], topLength * written + offset);
        EXPECT_NE (e.tank.lineLength[top], topLength * other + offset);
    }
}
