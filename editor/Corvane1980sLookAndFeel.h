#pragma once

#include "CorvaneLookAndFeel.h"

// The preset name button's skin: the default look with a smaller button font.
class Corvane1980sLookAndFeel : public CorvaneLookAndFeel
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};
