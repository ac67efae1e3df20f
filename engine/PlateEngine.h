#pragma once

#include "ParamSpec.h"
#include "PlateType.h"

namespace corvane
{

// The whole reverb: parameter table, derived values, memories and the plate kernels.
class PlateEngine
{
public:
    PlateEngine();

    // Adopts a host rate; costs one comparison when the rate is unchanged.
    void prepare (int hostRateHz);

    // Silences the tank; keeps parameters and coefficients.
    void clear();

    // Recomputes what depends on parameter `index` from its plain value.
    void updateParameter (int index);

    // Runs the current type's kernel (normal or high rate). Only while `ready`.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples);

    float toNormalised (int index, float plain) const;
    float defaultNormalisedValue (int index) const;

    ParamSpec params[kNumParams];
    int type = kChrome;
    bool ready = false;
    bool highRate = false;
    float hostRate = 48000.0f;
};

} // namespace corvane
