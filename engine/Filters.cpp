/*
 * Turns corner frequencies, gains and times into filter coefficients; returned sections start with
 * zero state, so setCoefficients is the way to update a running filter.
 */
#include "Filters.h"

#include "PortableMath.h"

namespace corvane
{

SplitAllpass designSplitAllpass (float cornerHz, float rateHz)
{
    const float k = (1.0f / (cornerHz * 6.28318f)) * 2.0f * rateHz;
    // A corner of rateHz / pi gives a near 0; lower corners move it towards -1.
    const float a = (1.0f - k) / (1.0f + k);
    SplitAllpass p;
    p.numerator.a1 = 0.0f;
    p.numerator.b0 = a;
    p.numerator.b1 = 1.0f;
    p.denominator.a1 = a;
    p.denominator.b0 = 1.0f;
    p.denominator.b1 = 0.0f;
    return p;
}

FirstOrderSection designShelf (float freqHz, float lowGainLin, float highGainLin, float rateHz)
{
    const float k = 2.0f * rateHz / (freqHz * 6.28318f);
    FirstOrderSection s;
    // The gain is lowGainLin at DC, (b0 + b1) / (1 + a1), and highGainLin at Nyquist, (b0 - b1) /
    // (1 - a1).
    s.b0 = (lowGainLin + highGainLin * k) / (1.0f + k);
    s.b1 = (lowGainLin - highGainLin * k) / (1.0f + k);
    s.a1 = (1.0f - k) / (1.0f + k);
    return s;
}

Biquad designPeaking (float freqHz, float q, float gainDb, float rateHz)
{
    const float w0 = freqHz * 6.28318f / rateHz;
    const float alpha = portable::sin (w0) / (2.0f * q);
    // Divided by 40, not 20, because alpha * a over alpha / a makes the centre gain a squared.
    const float a = portable::pow (10.0, gainDb / 40.0f);
    const float a0 = 1.0f + alpha / a;
    Biquad b;
    b.b0 = (1.0f + alpha * a) / a0;
    b.b1 = -2.0f * portable::cos (w0) / a0;
    b.a1 = b.b1;
    b.b2 = (1.0f - alpha * a) / a0;
    b.a2 = (1.0f - alpha / a) / a0;
    return b;
}

float smoothingCoef (float timeMs, float rateHz)
{
    // 10 ms at 48000 Hz gives exp (-1/480), so 480 steps cover about 63% of the distance.
    return 1.0f - portable::exp (-1000.0f / (rateHz * timeMs));
}

float onePoleCoef (float cornerHz, float rateHz)
{
    return 1.0f - portable::exp (-6.2831853f * cornerHz / rateHz);
}

} // namespace corvane
