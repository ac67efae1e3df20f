#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A knob over a parameter's normalised range. The mapping keeps its own skew rule (a plain
// power, unclamped) so that a skewed range would map the same way in every JUCE version.
class OrrerySlider : public juce::Slider
{
public:
    explicit OrrerySlider (const juce::String& name);

    double valueToProportionOfLength (double value) override;
    double proportionOfLengthToValue (double proportion) override;

    int symmetricSkew = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrrerySlider)
};
