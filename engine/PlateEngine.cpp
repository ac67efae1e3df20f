#include "PlateEngine.h"

namespace corvane
{

PlateEngine::PlateEngine()
{
    fillParamTable (params);
}

void PlateEngine::prepare (int hostRateHz)
{
    if ((float) hostRateHz == hostRate)
        return;
    hostRate = (float) hostRateHz;
    highRate = hostRateHz > 50000;
    clear();
}

void PlateEngine::clear() {}

void PlateEngine::updateParameter (int index)
{
    if (index == kType)
        type = plateTypeFromPlain (params[kType].value);
}

void PlateEngine::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        outL[i] = inL[i];
        outR[i] = inR[i];
    }
}

float PlateEngine::toNormalised (int index, float plain) const
{
    return (index >= 0 && index < kNumParams) ? params[index].toNormalised (plain) : 0.0f;
}

float PlateEngine::defaultNormalisedValue (int index) const
{
    return toNormalised (index, (index >= 0 && index < kNumParams) ? params[index].defaultValue : 0.0f);
}

} // namespace corvane
