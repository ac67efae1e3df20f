/*
 * Paints a rotary slider as a stack of shrinking discs with a pointer turned to the slider's
 * position. The constructor makes the discs opaque black until other colours are put in
 * ringColours.
 */
#include "Corvane2010sLookAndFeel.h"

Corvane2010sLookAndFeel::Corvane2010sLookAndFeel()
{
    ringColours.fill (juce::Colour (0xff000000));
}

void Corvane2010sLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                juce::Slider& slider)
{
    const float radius = (float) juce::jmin (width / 2, height / 2) - 2.0f;
    const float step = radius * 0.083333336f;
    const float centreX = (float) x + (float) width * 0.5f;
    const float centreY = (float) y + (float) height * 0.5f;
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    for (int i = 0; i < (int) ringColours.size(); ++i)
    {
        // Each disc covers the middle of the one before, leaving a rim one step wide.
        const float r = radius - (float) i * step;
        g.setColour (ringColours[(size_t) i]);
        g.fillEllipse (centreX - r, centreY - r, r * 2.0f, r * 2.0f);
    }

    juce::Path pointer;
    // Drawn upright around the origin, so the rotation turns it about the knob's centre before it
    // moves there.
    pointer.addLineSegment ({ 0.0f, -0.55f * radius, 0.0f, -radius }, 0.09f * radius);
    g.setColour (pointerColour (slider));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
}
