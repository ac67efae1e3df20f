// The reverb's tail for hosts that stop calling an effect once its input is silent.

#include "PlateEngine.h"
#include "PortableMath.h"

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

float tankRingSeconds (const PlateEngine& e, float bandSeconds, int lines)
{
    const TankState& t = e.tank;

    // Each line's gain is set for its nominal length, but its loop is longer by up to a block
    // of latency and the modulation's reach; the shortest line is stretched the most, and
    // with energy-preserving mixing the whole tank decays no slower than its slowest line.
    float shortest = t.lineLength[0];
    for (int k = 1; k < lines; ++k)
        shortest = std::min (shortest, t.lineLength[k]);
    shortest = std::max (shortest, 1.0f);
    float reach = 0.0f;
    for (float depth : e.lfoDepths)
        reach = std::max (reach, std::abs (depth));
    const float tank = bandSeconds * (shortest + e.controlBlock + reach) / shortest;

    // A diffusion allpass keeps ringing on its own, whatever the Decay: |g| per pass of its
    // loop. Long stages at gain 0.618 ring for several seconds, and what they ring feeds the
    // tank, so the two times add.
    float diffusion = 0.0f;
    for (int j = 0; j < kDiffusionStages; ++j)
    {
        const float g = std::abs (j < 3 ? t.diffusionGain1 : t.diffusionGain2);
        if (! (g > 0.0f && g < 1.0f))
            continue;
        const float loopSeconds = (float) std::max ({ t.diffusionDelayL[j], t.diffusionDelayR[j], 1 }) / e.internalRate;
        diffusion = std::max (diffusion, loopSeconds * 60.0f / (-20.0f * portable::log10 (g)));
    }
    return tank + diffusion;
}

float tailSeconds (const PlateEngine& e)
{
    if (e.current == nullptr || e.current->ringSeconds == nullptr)
        return 0.0f;

    const float ring = e.current->ringSeconds (e);
    const float eqLift = std::max ({ 1.0f, e.eqLowGainLin, e.eqHighGainLin });
    const float fallDb = kFallDb + kHeadroomDb + 20.0f * portable::log10 (eqLift);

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
