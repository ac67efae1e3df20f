#pragma once

// The engine's exp, log, pow, sin and cos. The C libraries round their float functions
// differently in the last bit (glibc's expf is off by one for inputs whose result lies near a
// halfway point; MinGW's are correct there), so the same settings gave different bits on
// Linux and Windows. Here each float result is worked out in double and rounded to float
// once: the double results of the two libraries differ by far less than a float's last bit,
// so the rounded results are the correctly rounded ones on both.
// Coefficient updates only; nothing here runs per sample.

#include <cmath>

namespace corvane::portable
{

inline float exp (double x) { return (float) std::exp (x); }
inline float log (double x) { return (float) std::log (x); }
inline float log10 (double x) { return (float) std::log10 (x); }
inline float pow (double base, double exponent) { return (float) std::pow (base, exponent); }
inline float sin (double x) { return (float) std::sin (x); }
inline float cos (double x) { return (float) std::cos (x); }

// sin (2 pi i / n) for n a multiple of 4. The quarter turns are taken off the integer index,
// so they are exact (0, +-1), and what is left is evaluated below pi/4, where every library's
// sin and cos are accurate (MinGW's lose the low bits near multiples of pi).
inline float sineOfTurn (int i, int n)
{
    const int quarter = n / 4;
    int k = i % n;
    if (k < 0)
        k += n;
    const int q = k / quarter;
    const int r = k % quarter;
    const double step = 6.283185307179586476925286766559 / n;
    // The first quadrant is sin (r step); the second cos (r step); the third and fourth the
    // same negated. Past an eighth of a turn, sin and cos swap with the complement.
    const bool useCos = (q & 1) != 0;
    double v;
    if (2 * r <= quarter)
        v = useCos ? std::cos (r * step) : std::sin (r * step);
    else
        v = useCos ? std::sin ((quarter - r) * step) : std::cos ((quarter - r) * step);
    return (float) (q >= 2 ? -v : v);
}

} // namespace corvane::portable
