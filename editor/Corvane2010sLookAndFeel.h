#pragma once

#include "CorvaneLookAndFeel.h"

#include <array>

// The Decay knob's skin: a stack of concentric rings under a thin, short pointer.
class Corvane2010sLookAndFeel : public CorvaneLookAndFeel
{
public:
    Corvane2010sLookAndFeel();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // Outermost first; the editor sets them.
    std::array<juce::Colour, 12> ringColours;
};
