#pragma once

// The twelve host parameters: their ranges, curves and the normalised <-> plain mapping.
// Display texts and typed-text parsing need juce::String and live with the processor.

namespace corvane
{

enum ParamIndex : int
{
    kMix = 0,
    kPreDelay,
    kDecay,
    kSize,
    kWidth,
    kModRate,
    kModDepth,
    kLowEqFreq,
    kLowEqGain,
    kHighEqFreq,
    kHighEqGain,
    kType,
    kNumParams
};

enum CurveKind : int
{
    kCurveLinear = 0,
    kCurveSkewed = 1,
    kCurveBipolarSkewed = 2,
    kCurveSelector = 3,
    kCurveBreakpoints = 4
};

struct ParamSpec
{
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    // Out of every range, so the first assignment always counts as a change.
    float value = -10000.0f;
    float normalised = -1.0f;
    int curve = kCurveLinear;
    float skew = 1.0f;
    float breakNorm[5] {};
    float breakPlain[5] {};

    // Chooses the skew that puts `centre` at normalised 0.5.
    void setSkewForCentre (float centre);

    // Recomputes `value` from `normalised` with the given curve.
    void updateFromNormalised (int curveKind);

    // The plain value a normalised value maps to, leaving this record as it is.
    float plainFor (float normalisedValue) const
    {
        ParamSpec p = *this;
        p.normalised = normalisedValue;
        p.updateFromNormalised (p.curve);
        return p.value;
    }

    // Maps a plain value (clamped to the range) to 0..1.
    float toNormalised (float plain) const;
};

// Host names ("Mix" ... "Type"); empty for an index outside 0..11.
const char* paramHostName (int index);

// Fills the table with ranges, defaults and curves; values stay at their "never set" markers.
void fillParamTable (ParamSpec (&table)[kNumParams]);

} // namespace corvane
