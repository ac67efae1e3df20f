#include "CorvaneEditor.h"

CorvaneEditor::CorvaneEditor (Corvane& processor)
    : AudioProcessorEditor (processor), corvane (processor)
{
    setSize (corvane.uiWidth, corvane.uiHeight);
}

CorvaneEditor::~CorvaneEditor() = default;

void CorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d2126));
    g.setColour (juce::Colours::white);
    g.setFont (24.0f);
    g.drawFittedText ("Corvane", getLocalBounds(), juce::Justification::centred, 1);
}

void CorvaneEditor::resized()
{
    corvane.uiWidth = getWidth();
    corvane.uiHeight = getHeight();
}
