// The reverb's tail for hosts that stop calling an effect once its input is silent.

#include "PlateEngine.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

namespace
{
constexpr float kFallDb = 90.0f;
// How far the wet signal can stand above a full-scale input before it starts to fall: the
// tank's build-up under a sustained input, the wet scale, tone lifts and resonance peaks.
constexpr float kHeadroomDb = 24.0f;
// The filters around the tank (halfband stages, dispersion, tone, output allpass) ring briefly.
constexpr float kFilterSeconds = 0.02f;
} // namespace

float tailSeconds (const PlateEngine& e)
{
    if (e.current == nullptr || e.current->ringSeconds == nullptr)
        return 0.0f;

    const float ring = e.current->ringSeconds (e);
    const float eqLift = std::max ({ 1.0f, e.eqLowGainLin, e.eqHighGainLin });
    const float fallDb = kFallDb + kHeadroomDb + 20.0f * std::log10 (eqLift);

    // What is in flight when the input stops: the pre-delay, the diffusion chains, a pass of
    // the longest line, and the frame's block on the way in and on the way out.
    const TankState& t = e.tank;
    float longestLine = 0.0f;
    for (float length : t.lineLength)
        longestLine = std::max (longestLine, length);
    const int diffusion = std::max (t.diffusionSumL[kDiffusionStages - 1], t.diffusionSumR[kDiffusionStages - 1]);
    const float inFlight = e.preDelayMs / 1000.0f
                           + (longestLine + (float) diffusion + 2.0f * e.controlBlock) / e.internalRate
                           + kFilterSeconds;

    return inFlight + ring * fallDb / 60.0f;
}

} // namespace corvane
