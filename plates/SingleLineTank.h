#pragma once

// The single-line 16-line family: each line one continuous delay with the diffused input added
// part-way along it (at the running sum of the diffusion delays that feed it) and the damping
// after the whole line; lines 8..15 are read with modulation.

#include "Tank16.h"
#include "TankState.h"

namespace corvane
{

class DelayLine;

struct SingleLineTank
{
    static void constants (PlateEngine& e, const Tank16Table& table);
    static void size (PlateEngine& e, const Tank16Table& table);
    static void decay (PlateEngine& e, const Tank16Table& table) { tank16Decay (e, table); }
    static void step (PlateEngine& e, const Tank16Table& table, const float* inL, const float* inR, bool highRate);

    // Where line k lives: the 65536-sample pool, as the widest Size range needs more than
    // 32768 samples for the longest line at the highest internal rates.
    static DelayLine& line (PlateEngine& e, int k);
    // Samples from line k's input to where its diffused input joins it.
    static int injectionDepth (const TankState& t, int k) { return t.injectionDepth[k]; }
};

template <const Tank16Table& Table>
using SingleLineTankRoutines = Tank16Routines<SingleLineTank, Table>;

} // namespace corvane
