#pragma once

// The split 16-line family: each line an entry segment and a main segment with the damping
// between them; the diffused input is added at the end of the entry segment, and lines 8..15
// read their main segments with modulation.

#include "Tank16.h"

namespace corvane
{

class DelayLine;

struct SplitTank
{
    static void constants (PlateEngine& e, const Tank16Table& table);
    static void size (PlateEngine& e, const Tank16Table& table);
    static void decay (PlateEngine& e, const Tank16Table& table) { tank16Decay (e, table); }
    static void step (PlateEngine& e, const Tank16Table& table, const float* inL, const float* inR, bool highRate);

    // Where line k's entry segment lives: the 65536-sample pool, since at the highest internal
    // rates and Size 200 % the longest entry segments outgrow 16384 and even 32768 samples.
    static DelayLine& entrySegment (PlateEngine& e, int k);
};

template <const Tank16Table& Table>
using SplitTankRoutines = Tank16Routines<SplitTank, Table>;

} // namespace corvane
