/*
 * Converts a slider's value to its position and back with a power curve: over 0 to 1 with skew
 * 0.5, value 0.25 sits at 0.5.
 */
#include "OrrerySlider.h"

#include <cmath>

OrrerySlider::OrrerySlider (const juce::String& name) : juce::Slider (name) {}

double OrrerySlider::valueToProportionOfLength (double value)
{
    const auto min = getMinimum(), max = getMaximum(), skew = getSkewFactor();
    const double p = (value - min) / (max - min);
    return skew == 1.0 ? p : std::pow (p, skew);
}

double OrrerySlider::proportionOfLengthToValue (double proportion)
{
    const auto min = getMinimum(), max = getMaximum(), skew = getSkewFactor();
    // The logarithm needs a proportion above zero; zero itself yields the minimum.
    if (skew != 1.0 && proportion > 0.0)
        proportion = std::exp (std::log (proportion) / skew);
    return min + (max - min) * proportion;
}
