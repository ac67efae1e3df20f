// The host-rate stages a type can add after the interpolator: a resonant peak, a slow random
// amplitude modulation, the soft clip and an output scale.

#include "Noise.h"
#include "PlateEngine.h"
#include "Saturation.h"

namespace corvane
{

void PlateEngine::hostRateStages (const HostRateStages& stages, float* left, float* right, int n)
{
    if (stages.resonanceFreqHz > 0.0f)
    {
        resonanceSection[0].run (left, left, n);
        resonanceSection[1].run (right, right, n);
    }

    if (stages.noiseModDepth != 0.0f)
    {
        // One generator for both channels: a left block of values, then a right one.
        float* noise[2] = { work[4].data(), work[5].data() };
        float* io[2] = { left, right };
        for (int ch = 0; ch < 2; ++ch)
            runNoiseBlock (noiseSeeds[0], noise[ch], n);
        for (int ch = 0; ch < 2; ++ch)
        {
            noiseSmoothing[ch].run (noise[ch], noise[ch], n, noiseSmoothingCoef);
            for (int i = 0; i < n; ++i)
                io[ch][i] *= 1.0f + stages.noiseModDepth * noise[ch][i];
        }
    }

    softClip (left, left, n);
    softClip (right, right, n);

    if (stages.outputScale != 1.0f)
        for (int i = 0; i < n; ++i)
        {
            left[i] *= stages.outputScale;
            right[i] *= stages.outputScale;
        }
}

} // namespace corvane
