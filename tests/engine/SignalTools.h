/*
 * Makes test tones and measures signals. The sine generator and the fit use the same phase,
 * counted from sample zero, and the fit splits a signal into the part at one known frequency and
 * everything left over.
 */
#pragma once

// Small measuring helpers shared by the engine tests.

#include <cmath>
#include <vector>

namespace corvane::test
{

constexpr double kTwoPi = 6.283185307179586;

// Least-squares fit of a sin + b cos at a known frequency; returns amplitude and residual RMS.
struct SineFit
{
    double amplitude = 0.0;
    double residualRms = 0.0;
};

// Solves the two normal equations for a and b. The cross term is kept, so the span need not hold
// whole periods. Samples before `from` are ignored, but still count towards the phase. `from` must
// be below the size, and a frequency of zero makes the determinant zero.
inline SineFit fitSine (const std::vector<float>& y, double freqHz, double rateHz, std::size_t from)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t t = from; t < y.size(); ++t)
    {
        const double w = kTwoPi * freqHz * (double) t / rateHz;
        const double s = std::sin (w), c = std::cos (w);
        ss += s * s; cc += c * c; sc += s * c; ys += y[t] * s; yc += y[t] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    double r = 0;
    for (std::size_t t = from; t < y.size(); ++t)
    {
        const double w = kTwoPi * freqHz * (double) t / rateHz;
        const double e = y[t] - (a * std::sin (w) + b * std::cos (w));
        r += e * e;
    }
    SineFit f;
    // Independent of phase: a = 3 and b = 4 give 5.
    f.amplitude = std::sqrt (a * a + b * b);
    f.residualRms = std::sqrt (r / (double) (y.size() - from));
    return f;
}

inline std::vector<float> sine (std::size_t n, double freqHz, double rateHz, double amplitude = 1.0)
{
    std::vector<float> x (n);
    for (std::size_t t = 0; t < n; ++t)
        x[t] = (float) (amplitude * std::sin (kTwoPi * freqHz * (double) t / rateHz));
    return x;
}

inline double rms (const float* x, std::size_t n)
{
    double s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (s / (double) n) : 0.0;
}

} // namespace corvane::test
