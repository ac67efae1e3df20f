/*
 * Maps each host parameter between the normalised 0..1 scale and its plain range, driven by
 * constant tables indexed by parameter number. fillParamTable has to run first: it loads range and
 * default, then derives the skew or copies the breakpoints that both mappings read.
 * updateFromNormalised and toNormalised are inverses over the table's ranges, so a change to one
 * curve formula needs the matching change in the other.
 */
#include "ParameterTable.h"

#include "PortableMath.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

namespace
{
constexpr const char* kHostNames[kNumParams] = {
    "Mix", "PreDelay", "Decay", "Size", "Width", "ModRate",
    "ModDepth", "LowEQFreq", "LowEQGain", "HighEQFreq", "HighEQGain", "Type",
};

struct RangeRow
{
    float min, max, defaultValue;
    int curve;
    float skewCentre; // only for Skewed
};

// Row order must follow ParamIndex, as must kHostNames, since both are indexed by it.
constexpr RangeRow kRanges[kNumParams] = {
    { 0.0f, 100.0f, 100.0f, kCurveLinear, 0.0f },
    { 0.0f, 500.0f, 0.0f, kCurveSkewed, 100.0f },
    { 0.5f, 30.0f, 3.0f, kCurveBreakpoints, 0.0f },
    { 0.0f, 200.0f, 100.0f, kCurveLinear, 0.0f },
    { 0.0f, 200.0f, 100.0f, kCurveLinear, 0.0f },
    { 0.05f, 5.0f, 0.5f, kCurveSkewed, 1.0f },
    { 0.0f, 100.0f, 0.0f, kCurveLinear, 0.0f },
    { 20.0f, 2000.0f, 700.0f, kCurveSkewed, 1000.0f },
    { -12.0f, 12.0f, 0.0f, kCurveLinear, 0.0f },
    { 200.0f, 20000.0f, 10000.0f, kCurveSkewed, 10000.0f },
    { -12.0f, 12.0f, 0.0f, kCurveLinear, 0.0f },
    { 0.0f, 24.0f, 1.0f, kCurveSelector, 0.0f },
};

// Knots of the Decay curve, paired by index: normalised 0.76 is plain 6. Both arrays must rise
// strictly, because the segment formulas divide by the gaps between neighbours.
constexpr float kDecayBreakNorm[5] = { 0.5f, 0.76f, 0.82f, 0.88f, 0.94f };
constexpr float kDecayBreakPlain[5] = { 3.0f, 6.0f, 9.0f, 13.5f, 20.0f };
} // namespace

const char* paramHostName (int index)
{
    return (index >= 0 && index < kNumParams) ? kHostNames[index] : "";
}

void ParamSpec::setSkewForCentre (float centre)
{
    // Solves ((centre - min) / (max - min))^skew = 0.5. PreDelay has centre 100 in 0..500, so log
    // 0.5 / log 0.2 gives about 0.431. The centre must lie strictly inside the range; an empty
    // range leaves skew as it was.
    if (max > min)
        skew = portable::log (0.5) / portable::log ((centre - min) / (max - min));
}

// The curve comes from the argument, not from the `curve` member that toNormalised uses. An
// unknown kind leaves `value` unchanged, and `normalised` is not clamped here.
void ParamSpec::updateFromNormalised (int curveKind)
{
    const float n = normalised;
    const float* N = breakNorm;
    const float* P = breakPlain;

    switch (curveKind)
    {
        case kCurveLinear:
            value = min + (max - min) * n;
            break;

        case kCurveSkewed:
            if (n > 0.0f)
                value = min + (max - min) * portable::pow (n, 1.0 / skew);
            else
                value = min;
            break;

        case kCurveBipolarSkewed:
            // Each half is skewed away from zero at 0.5 and scaled by max alone, so n = 0 gives
            // -max whatever min holds.
            if (n > 0.5f)
                value = portable::pow ((n - 0.5f) * 2.0f, 1.0 / skew) * max;
            else if (n < 0.5f)
                value = -(portable::pow ((0.5f - n) * 2.0f, 1.0 / skew) * max);
            else
                value = 0.0f;
            break;

        case kCurveSelector:
            value = (max - min) * n;
            break;

        case kCurveBreakpoints:
            // Tests run from the top knot down, so the first match is the right segment. For
            // Decay, n = 0.79 lies halfway between 0.76 and 0.82 and gives 7.5, halfway between 6
            // and 9.
            if (n > N[4])      value = P[4] + (max - P[4]) * (n - N[4]) / (1.0f - N[4]);
            else if (n > N[3]) value = P[3] + (P[4] - P[3]) * (n - N[3]) / (N[4] - N[3]);
            else if (n > N[2]) value = P[2] + (P[3] - P[2]) * (n - N[2]) / (N[3] - N[2]);
            else if (n > N[1]) value = P[1] + (P[2] - P[1]) * (n - N[1]) / (N[2] - N[1]);
            else if (n > N[0]) value = P[0] + (P[1] - P[0]) * (n - N[0]) / (N[1] - N[0]);
            else               value = min + (P[0] - min) * n / N[0];
            break;

        default:
            break;
    }
}

float ParamSpec::toNormalised (float plain) const
{
    // Clamping also keeps the base of the skewed power within 0..1.
    const float b = std::clamp (plain, min, max);
    const float* N = breakNorm;
    const float* P = breakPlain;

    switch (curve)
    {
        case kCurveLinear:
        case kCurveSelector:
            return (b - min) / (max - min);

        case kCurveSkewed:
            return portable::pow ((b - min) / (max - min), skew);

        case kCurveBipolarSkewed:
            return b < 0.0f ? 0.5f - 0.5f * portable::pow (-b / max, skew)
                            : 0.5f + 0.5f * portable::pow (b / max, skew);

        case kCurveBreakpoints:
            if (b > P[4]) return N[4] + (1.0f - N[4]) * (b - P[4]) / (max - P[4]);
            if (b > P[3]) return N[3] + (N[4] - N[3]) * (b - P[3]) / (P[4] - P[3]);
            if (b > P[2]) return N[2] + (N[3] - N[2]) * (b - P[2]) / (P[3] - P[2]);
            if (b > P[1]) return N[1] + (N[2] - N[1]) * (b - P[1]) / (P[2] - P[1]);
            if (b > P[0]) return N[0] + (N[1] - N[0]) * (b - P[0]) / (P[1] - P[0]);
            return N[0] * (b - min) / (P[0] - min);

        default:
            return 0.0f;
    }
}

void fillParamTable (ParamSpec (&table)[kNumParams])
{
    for (int i = 0; i < kNumParams; ++i)
    {
        const RangeRow& row = kRanges[i];
        ParamSpec& p = table[i];
        // Resetting first drops any skew or breakpoints left from an earlier fill.
        p = ParamSpec {};
        p.min = row.min;
        p.max = row.max;
        p.defaultValue = row.defaultValue;
        p.curve = row.curve;

        // Needs min and max already stored, since the skew is computed from them.
        if (row.curve == kCurveSkewed)
            p.setSkewForCentre (row.skewCentre);

        if (row.curve == kCurveBreakpoints)
            for (int k = 0; k < 5; ++k)
            {
                p.breakNorm[k] = kDecayBreakNorm[k];
                p.breakPlain[k] = kDecayBreakPlain[k];
            }
    }
}

} // namespace corvane
