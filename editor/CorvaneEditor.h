#pragma once

#include "Corvane.h"

// The plug-in window. For now a plain panel at the remembered size.
class CorvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit CorvaneEditor (Corvane& processor);
    ~CorvaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Corvane& corvane;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneEditor)
};
