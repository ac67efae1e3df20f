#pragma once

// The gain per pass that makes a loop lose 60 dB in a given time: the rule every plate type's
// decay gains follow.

#include <cmath>

namespace corvane::test
{

inline double loopGain (double lengthSamples, double seconds, double rateHz)
{
    return std::exp (-6.9077554 * lengthSamples / (seconds * rateHz));
}

} // namespace corvane::test
