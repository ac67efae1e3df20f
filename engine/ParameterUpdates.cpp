// Parameter-to-engine updates: each parameter's plain value turned into the fields the frame
// and the tanks read. Decay and Size go to the running type's own routines.

#include "PlateEngine.h"
#include "PortableMath.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

namespace
{
// Turns one parameter index at a time into engine fields: updateParameter reads the plain value,
// stores it and derives gains, delays or coefficients from it. Several results depend on
// internalRate or hostRate as they stand at the call, so a rate change leaves them stale until the
// parameter is updated again. Decay, size and type also reach into the running type through
// current, while the four EQ cases share two shelf redesign helpers.
constexpr float kLfoRatios[6] = { 1.0f, 1.173985f, 1.3782408f, 1.618034f, 0.72556263f, 0.85179967f };
// Inverse ratios: frequency times depth is the same for all six LFOs.
constexpr float kLfoDepthRatios[6] = { 1.0f, 0.85179967f, 0.72556263f, 0.618034f, 1.3782408f, 1.173985f };
} // namespace

void PlateEngine::updateParameter (int index)
{
    if (index < 0 || index >= kNumParams)
        return;
    const float v = plainValue (index);

    switch (index)
    {
        case kMix:
        {
            mixPercent = v;
            const float x = v * 0.01f * 3.1415927f * 0.5f;
            // Equal-power mix: the squares of both gains sum to one. At 50 the angle is a quarter
            // of pi and both are about 0.707.
            wetTarget = portable::sin (x);
            dryTarget = portable::cos (x);
            break;
        }
        case kPreDelay:
            preDelayMs = v;
            // Milliseconds to samples at the internal rate plus a fixed 2, so 20 ms at 48000 Hz
            // gives 962.
            preDelaySamples = v * internalRate / 1000.0f + 2.0f;
            break;

        case kDecay:
            decaySeconds = v;
            // The value is stored first because the routine receives only the engine. With no
            // current type, or one without this routine, the stored value is all that changes.
            if (current != nullptr && current->decayUpdate != nullptr)
                current->decayUpdate (*this);
            break;

        case kSize:
            sizeFactor = 0.01f * v;
            if (current != nullptr && current->sizeUpdate != nullptr)
                current->sizeUpdate (*this);
            break;

        case kWidth:
        {
            widthPercent = v;
            widthFactor = v / 100.0f;
            widthFactorClamped = std::min (widthFactor, 1.0f);
            const float a = (0.5f * widthFactorClamped + 0.5f) * 3.1415927f / 2.0f;
            // Uses the unclamped factor, so above 100 percent the low cross gain turns negative:
            // 150 gives about -0.38, while the clamped gains stay at 1 and 0. At 0 all four are
            // about 0.707.
            const float b = (0.5f * widthFactor + 0.5f) * 3.1415927f / 2.0f;
            widthDirectLow = portable::sin (a);
            widthCrossLow = portable::cos (b);
            widthDirectHigh = portable::sin (a);
            widthCrossHigh = portable::cos (a);
            break;
        }
        case kModRate:
        {
            modRateHz = v;
            // One LFO tick per 32 internal samples, so 1500 Hz at 48000.
            const float tickRateHz = internalRate * 0.03125f;
            for (int k = 0; k < 6; ++k)
                lfos[k].setFrequency (v * kLfoRatios[k], tickRateHz);
            break;
        }
        case kModDepth:
            modDepthFactor = 0.01f * v;
            // With equal rates, 50 percent gives 64 samples; the rate quotient keeps the depth
            // constant in time.
            modDepthSamples = modDepthFactor * 128.0f * internalRate / hostRate;
            for (int k = 0; k < 6; ++k)
                lfoDepths[k] = modDepthSamples * kLfoDepthRatios[k];
            modDepthPlusOne = modDepthSamples + 1.0f;
            break;

        case kLowEqFreq:
            eqLowFreqHz = v;
            updateLowShelf();
            break;

        case kLowEqGain:
            // Decibels to linear amplitude: 0 gives 1, and -6 about 0.5.
            eqLowGainLin = portable::pow (10.0, v / 20.0f);
            updateLowShelf();
            break;

        case kHighEqFreq:
            eqHighFreqHz = v;
            updateHighShelf();
            break;

        case kHighEqGain:
            eqHighGainLin = portable::pow (10.0, v / 20.0f);
            updateHighShelf();
            break;

        case kType:
        {
            // One-based to zero-based, with anything below 2 landing on 0; 3.7 gives 2.
            const int k = std::max ((int) std::floor (v) - 1, 0);
            selectedType = k;
            if (k != lastSelectedType)
            {
                lastSelectedType = k;
                ready = false;
            }
            type = plateTypeFromPlain (v);
            // initType clears first thing; a second clear here would double the switch's cost.
            if (const PlateTypeDef* def = findPlateType (type))
                initType (*def);
            else
            {
                clear();
                current = nullptr; // not built yet: blocks pass through while `ready` is clear
            }
            break;
        }
        default:
            break;
    }
}

void PlateEngine::updateLowShelf()
{
    // Gain applies below the corner and unity above it; either EQ case redesigns from the other's
    // last stored value.
    const FirstOrderSection s = designShelf (eqLowFreqHz, eqLowGainLin, 1.0f, hostRate);
    setCoefficients (eqLowSection[0], s);
    setCoefficients (eqLowSection[1], s);
}

void PlateEngine::updateHighShelf()
{
    const FirstOrderSection s = designShelf (eqHighFreqHz, 1.0f, eqHighGainLin, hostRate);
    setCoefficients (eqHighSection[0], s);
    setCoefficients (eqHighSection[1], s);
}

} // namespace corvane
