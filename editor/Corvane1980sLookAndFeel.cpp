/*
 * Sizes button text from the button's height: 24 pixels give 20.
 */
#include "Corvane1980sLookAndFeel.h"

juce::Font Corvane1980sLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    return { "FuturaTf", (float) button.getHeight() / 24.0f * 20.0f, juce::Font::plain };
}
