/*
 * Paints buttons, combo boxes, labels and rotary knobs when JUCE asks for them. The constructor
 * fills the colour table and loads one typeface; the font getters then decide only a height,
 * because the typeface lookup ignores the font it is given. The drawing methods store nothing
 * between calls: they work from the state passed in or read from the component, and colours looked
 * up with findColour let a component's own setting win over the table.
 */
#include "CorvaneLookAndFeel.h"

#include "CorvaneTypeface.h"

CorvaneLookAndFeel::CorvaneLookAndFeel()
{
    struct Entry { int id; juce::uint32 argb; };
    const Entry skinColours[] = {
        { juce::TextButton::buttonColourId, 0xffccccff },
        { juce::ComboBox::buttonColourId, 0xffbbbbff },
        { juce::ComboBox::outlineColourId, 0xb2808080 },
        { juce::ScrollBar::backgroundColourId, 0x00000000 },
        { juce::ScrollBar::thumbColourId, 0xffffffff },
        { juce::Slider::backgroundColourId, 0xffffffff },
        { juce::Slider::textBoxOutlineColourId, 0x00466fb7 },
        { juce::ProgressBar::backgroundColourId, 0xffffffff },
        { juce::ProgressBar::foregroundColourId, 0xffaaaaee },
        { juce::PopupMenu::backgroundColourId, 0xffffffff },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xe6808080 },
        { juce::TextEditor::focusedOutlineColourId, 0xffccccff },
    };
    // The base class has already set its own colours, so an ID missing from the table keeps the V2
    // value.
    for (const auto& c : skinColours)
        setColour (c.id, juce::Colour (c.argb));

    setDefaultSansSerifTypefaceName ("Monaco");
    typeface = corvane::loadEmbeddedTypeface();
}

CorvaneLookAndFeel::~CorvaneLookAndFeel() = default;

juce::Typeface::Ptr CorvaneLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    // Every font shares this one object; the height still comes from the font, so sizes differ
    // while the glyphs do not.
    return typeface;
}

void CorvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Half of this becomes the inset on each free edge: 0.35 at rest, 0.6 when hovered or pressed,
    // so the bar shrinks slightly under the mouse.
    const float thickness = ! button.isEnabled() ? 0.4f
                          : (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown) ? 1.2f : 0.7f;
    const float half = thickness * 0.5f;

    // An edge joined to a neighbouring button is inset by only 0.1, which makes a row of buttons
    // look almost continuous.
    const float left = button.isConnectedOnLeft() ? 0.1f : half;
    const float right = button.isConnectedOnRight() ? 0.1f : half;
    const float top = button.isConnectedOnTop() ? 0.1f : half;
    const float bottom = button.isConnectedOnBottom() ? 0.1f : half;

    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f);
    // Pressed is tested first because a pressed button is usually highlighted too, and it needs
    // the stronger contrast.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.1f);
    colour = colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    g.setColour (colour);
    g.fillRoundedRectangle (left, top, width - left - right, height - top - bottom, height * 0.5f);
}

juce::Font CorvaneLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // Takes the height from the button itself and ignores the height argument, so text scales with
    // the button.
    return { "FuturaTf", (float) button.getHeight(), juce::Font::plain };
}

void CorvaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    // Only focus on the box itself gives the two-pixel frame; the button colour below also counts
    // focus in a child, such as the text being edited.
    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (0, 0, width, height);
    }

    // Serves as both inset and line thickness, so the outline stays inside the button: at 0.5, a
    // button 20 wide is drawn 19 wide.
    const float outline = box.isEnabled() ? (isButtonDown ? 1.2f : 0.5f) : 0.3f;
    auto colour = box.findColour (juce::ComboBox::buttonColourId)
                      .withMultipliedSaturation (box.hasKeyboardFocus (true) ? 1.3f : 0.9f);
    if (isButtonDown)
        colour = colour.contrasting (0.2f);

    // The four flags flatten every side, which leaves the corners square.
    drawGlassLozenge (g, (float) buttonX + outline, (float) buttonY + outline,
                      (float) buttonW - outline * 2.0f, (float) buttonH - outline * 2.0f,
                      colour, outline, -1.0f, true, true, true, true);

    if (box.isEnabled())
    {
        const auto x = (float) buttonX, y = (float) buttonY, w = (float) buttonW, h = (float) buttonH;
        juce::Path arrows;
        // Two triangles pointing up and down, in fractions of the button: at 20 x 20 the upper has
        // its tip at y 5 and base at y 9, the lower its base at y 11 and tip at y 15.
        arrows.addTriangle (x + w * 0.5f, y + h * 0.25f, x + w * 0.7f, y + h * 0.45f, x + w * 0.3f, y + h * 0.45f);
        arrows.addTriangle (x + w * 0.5f, y + h * 0.75f, x + w * 0.7f, y + h * 0.55f, x + w * 0.3f, y + h * 0.55f);
        g.setColour (box.findColour (juce::ComboBox::arrowColourId));
        g.fillPath (arrows);
    }
}

juce::Font CorvaneLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // A box 26 high gets a 24 high font, and other heights keep that ratio.
    return { "FuturaTf", (float) box.getHeight() / 26.0f * 24.0f, juce::Font::plain };
}

void CorvaneLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // During editing the label's text editor shows the text, so drawing it here as well would
    // double it.
    if (! label.isBeingEdited())
    {
        const auto font = label.getFont();
        g.setColour (label.findColour (juce::Label::textColourId).withAlpha (1.0f));
        g.setFont (font);

        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // The line limit is how many font heights fit, but at least one: an area 18 high with a 22
        // high font gives 0, raised to 1.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::Colour CorvaneLookAndFeel::pointerColour (juce::Slider& slider)
{
    if (! slider.isEnabled())
        return juce::Colour (0x80808080);
    const bool hot = slider.isMouseOverOrDragging();
    // withAlpha replaces the alpha of the fill colour instead of multiplying it.
    return slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (hot ? 0.7f : 1.0f);
}

void CorvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    // The halves are whole-number divisions, and two pixels are kept free at the rim: a 60 x 60
    // knob gets radius 28.
    const float radius = (float) juce::jmin (width / 2, height / 2) - 2.0f;
    const float centreX = (float) x + (float) width * 0.5f;
    const float centreY = (float) y + (float) height * 0.5f;
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.fillEllipse (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f);

    juce::Path pointer;
    // Built pointing straight up from the origin, then rotated before it is moved, since rotation
    // turns about the origin. At radius 28 it runs from 14 to 28.1 and is 6.72 thick.
    pointer.addLineSegment ({ 0.0f, -0.5f * radius, 0.0f, -(radius + 0.1f) }, 0.24f * radius);
    g.setColour (pointerColour (slider));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
}
