#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The default skin: flat knobs with a bar pointer, a flat rounded button bar, V2 labels and
// combo boxes, and the embedded typeface for every font, whatever name the font asks for.
class CorvaneLookAndFeel : public juce::LookAndFeel_V2
{
public:
    CorvaneLookAndFeel();
    ~CorvaneLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    juce::Typeface::Ptr typeface;

protected:
    // The pointer's colour: the knob's fill colour, dimmed while the mouse is on it.
    static juce::Colour pointerColour (juce::Slider&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneLookAndFeel)
};
