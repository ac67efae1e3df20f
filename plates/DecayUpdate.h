#pragma once

// The decay update every tank family shares: each line's three-band damping gains from the
// type's decay tables, the output gain from the total line length, and the frame's tone gains.
// Written once for any family table with the same field names (Tank16Table, Tank32Table).

#include "PlateEngine.h"
#include "PortableMath.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

// Gain of a loop of `lengthSamples` that loses 60 dB in `seconds`.
inline float loopGain (float lengthSamples, float seconds, float rateHz)
{
    constexpr float kLn1000 = 6.9077554f; // -60 dB as a natural log
    return portable::exp (-kLn1000 * lengthSamples / (seconds * rateHz));
}

template <typename FamilyTable>
void applyDecayTables (PlateEngine& e, const FamilyTable& table, int lines)
{
    TankState& t = e.tank;
    const float fs = e.internalRate;
    const float seconds = e.decaySeconds;
    const float lowSeconds = table.lowSeconds.at (seconds);
    const float high1Seconds = table.high1Seconds.at (seconds);
    const float high2Seconds = table.high2Seconds.at (seconds);

    for (int k = 0; k < lines; ++k)
    {
        const float length = t.lineLength[k];
        t.lowDecayGain[k] = loopGain (length, lowSeconds, fs);
        t.midDecayGain[k] = loopGain (length, seconds, fs);
        t.shelf1Ratio[k] = loopGain (length, high1Seconds, fs) / t.midDecayGain[k];
        // Divided by the previous ratio, not by an absolute gain: above the third corner the
        // line keeps midDecayGain x g(high2Seconds).
        t.shelf2Ratio[k] = loopGain (length, high2Seconds, fs) / t.shelf1Ratio[k];
    }
    t.outputGain = table.outputGainScale * std::sqrt (t.totalLength / (3.0f * fs))
                   / std::sqrt (table.outputGainRefLength / (3.0f * fs));

    e.toneLowBelow = table.toneLowBelow.at (seconds);
    e.toneLowAbove = table.toneLowAbove.at (seconds);
    e.toneHighAbove = table.toneHighAbove.at (seconds);
}

// How long the tank takes to fall 60 dB at the current Decay, its slowest band counted.
template <typename FamilyTable>
float familyRingSeconds (const PlateEngine& e, const FamilyTable& table, int lines)
{
    const float d = e.decaySeconds;
    return tankRingSeconds (e, std::max ({ d, table.lowSeconds.at (d), table.high1Seconds.at (d), table.high2Seconds.at (d) }), lines);
}

} // namespace corvane
