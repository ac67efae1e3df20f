/*
 * Builds the plug-in window from JUCE components and keeps it in step with the processor, which
 * owns the parameters, preset name, mix lock and window size. User actions arrive through the
 * listener callbacks, go to the processor as normalised values, and the readouts are then filled
 * from the processor's own text. The other way, followProcessor compares change counts and copies
 * values into the controls without notification, so nothing echoes back. Positions and fonts
 * derive from one scale, the current width over the base width, which has to be set before layOut
 * runs. The help line is worked out during painting from whatever the mouse is over.
 */
#include "CorvaneEditor.h"

#include "PresetLibrary.h"

#include <cmath>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace layout = corvane::layout;

// A restored size is kept within the processor's limits; the corner must allow the same.
static_assert (layout::minWidth == Corvane::minEditorWidth && layout::maxWidth == Corvane::maxEditorWidth
               && layout::minHeight == Corvane::minEditorHeight && layout::maxHeight == Corvane::maxEditorHeight);

namespace
{
// The plate type has no knob. This index stands for it in the parameter calls and in the combo
// box's component ID, so the knob loops leave it out and it is handled separately each time.
constexpr int typeIndex = 11;
constexpr float typeSteps = 24.0f; // the twelve types sit at 1/24 .. 12/24
constexpr const char* componentIdPrefix = "VParam";

// The help line's text for each knob, by parameter index (the Mix knob's depends on the lock).
constexpr const char* knobHelp[layout::numKnobs] = {
    "MIX: controls the balance of the input signal with the reverb. Click on the mix label above the knob to lock or unlock the mix level (the mix knob is currently unlocked)",
    "PREDELAY: sets the amount of delay before reverb",
    "DECAY: sets the reverb decay time for mid frequencies",
    "SIZE: sets the relative size of the plate",
    "WIDTH: adjusts the stereo width. 0% = mono, 100% = full stereo, 200% = extra wide",
    "Mod Rate: controls the rate of modulation within the reverb",
    "Mod Depth: controls the amount of modulation within the reverb",
    "EQ Low Freq: controls crossover frequency of the low EQ",
    "EQ Low Gain: controls boost/cut gain of the low EQ",
    "EQ High Freq: controls crossover frequency of the high EQ",
    "EQ High Gain: controls boost/cut gain of the high EQ",
};
constexpr const char* mixLockedHelp =
    "MIX: controls the balance of the input signal with the reverb. Click on the mix label above the slider to lock or unlock the mix level (the mix slider is currently locked)";
// Takes over as the Mix knob's tooltip once the lock has been switched off by a click. An editor
// that opens unlocked shows the knobHelp entry until then.
constexpr const char* mixUnlockedHelp =
    "MIX: controls the balance of the input signal with the reverb. Click on the mix label above the slider to lock or unlock the mix level (the mix slider is currently unlocked)";
constexpr const char* mixLockHelp = "MIX lock: click to lock and unlock the mix knob.\nthe knob will fade in color when muted";
constexpr const char* modeHelp = "mode: selects the reverb algorithm to use";
constexpr const char* presetsHelp =
    "PRESETS: displays name of currently active preset \nclick on preset name to bring up preset menu/library";
constexpr const char* resizeHelp = "Click and drag on corner to resize plugin window";
constexpr const char* previousPresetHelp = "Click to select the previous preset in the preset list";
constexpr const char* nextPresetHelp = "Click to select the next preset in the preset list";

// The help line's source ids besides the knobs' parameter indices.
enum HelpSource
{
    // Numbered from 12 up so that no id collides with a knob's parameter index. The idle type
    // description and the selector share this id, so moving between those two is noticed only by
    // the text comparison in updateHelpText.
    typeOrSelectorHelpId = 12,
    presetsHelpId = 13,
    mixLockHelpId = 14,
    resizeHelpId = 15,
    previousPresetHelpId = 16,
    nextPresetHelpId = 17
};

// Selector items in display order, with their item IDs (plate type + 1).
struct TypeItem { const char* name; int id; };
// The ID carries the type and the row order is only what the user sees: Copper (5) is listed after
// Aluminum (6). Rows can be reordered freely, but a changed ID selects another parameter value.
// IDs start at 1 because JUCE reserves 0 for "nothing selected".
constexpr TypeItem typeItems[] = {
    { "Chrome", 1 },     { "Steel", 2 },     { "Cobalt", 3 },    { "Brass", 4 },
    { "Aluminum", 6 },   { "Copper", 5 },    { "Unobtanium", 7 }, { "Adamantium", 9 },
    { "Titanium", 10 },  { "Osmium", 8 },    { "Radium", 11 },   { "Lithium", 12 },
};

// Knob body colours by parameter index: palette entries, or the Decay knob's own orange.
constexpr int knobBodyPalette[layout::numKnobs] = { 15, 16, -1, 23, 23, 25, 25, 27, 27, 27, 27 };
constexpr juce::uint32 decayBody = 0xfffbb03b;

// Rounds down, so a value between two steps belongs to the lower type: 0.35 * 24 = 8.4 gives 8,
// Osmium. Values below 1/24 give 0, which matches no item; the combo box then shows its "nothing
// selected" text, Chrome.
int typeItemId (float normalised) { return (int) std::floor (normalised * typeSteps); }

// The component name is the same for each label made here. Readouts are renamed to their parameter
// index afterwards, because labelTextChanged depends on it.
std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> ("hint", "label");
    label->setText (text, juce::dontSendNotification);
    label->setJustificationType (justification);
    return label;
}

void setFontIfChanged (juce::Label& label, const juce::Font& font)
{
    if (label.getFont() != font)
    {
        label.setFont (font);
        label.repaint();
    }
}

// Coordinates lie in a unit square. ShapeButton fits the path to the button's bounds when it
// draws, so only the proportions matter and the arrows need no rescaling in layOut.
juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    return p;
}
} // namespace

// The order of steps matters: preset folders and menu, then the children with their starting
// values, then the size, which triggers the first layout, then skins and colours, and the timer
// last. Starting values are set without notification, so opening the window changes no parameter.
CorvaneEditor::CorvaneEditor (Corvane& owner)
    : AudioProcessorEditor (owner), corvane (owner), skins (EditorSkins::acquire())
{
    // Plain pointers into the object held by skins. They are good only while this editor holds it,
    // which is why the destructor detaches the children from their skins.
    skin1980s = &skins->skin1980s;
    skin2010s = &skins->skin2010s;
    defaultSkin = &skins->defaultSkin;

    // The three folder members have to be filled before rebuildPresetMenu, which hands them to the
    // menu builder. The save dialog later opens in userFolder.
    corvane::createPresetFolders();
    userFolder = corvane::presetFolder (corvane::PresetFolderKind::User);
    designerFolder = corvane::presetFolder (corvane::PresetFolderKind::Designer);
    factoryFolder = corvane::presetFolder (corvane::PresetFolderKind::Factory);

    rebuildPresetMenu();

    versionText = "Version " + juce::String (JucePlugin_VersionString) + " \nCorvane plate reverb";

    // A provisional value; the real scale is computed from the width once setSize has run.
    scale = 0.75f;
    skin2010s->ringColours.fill (juce::Colour (0xff000000));

    // There is one title fewer than there are knobs because the Mix knob's caption is a button,
    // mixLockButton, created further down.
    for (int i = 0; i < layout::numKnobs - 1; ++i)
    {
        knobTitles[(size_t) i] = makeLabel (layout::knobTitles[i].text, juce::Justification::horizontallyCentred);
    }
    eqLabel = makeLabel (layout::eqLabel.text, juce::Justification::horizontallyCentred);
    modLabel = makeLabel (layout::modLabel.text, juce::Justification::horizontallyCentred);
    for (auto& title : knobTitles)
        addAndMakeVisible (*title);
    addAndMakeVisible (*eqLabel);
    addAndMakeVisible (*modLabel);

    for (int i = 0; i < layout::numKnobs; ++i)
    {
        auto& knob = knobs[(size_t) i];
        // The name is the parameter index as text. The slider callbacks read it back with
        // getIntValue to learn which parameter moved, so renaming a knob would send its changes to
        // the wrong parameter.
        knob = std::make_unique<OrrerySlider> (juce::String (i));
        // Knob positions snap to thousandths. Since processor values are set here without
        // notification, a parameter at 0.12345 puts the knob at 0.123 while the parameter itself
        // keeps its finer value.
        knob->setRange (0.0, 1.0, 0.001);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 70, 20);
        // The default returns on a double-click, or on a single click with Alt held, which is what
        // the last argument selects.
        knob->setDoubleClickReturnValue (true, corvane.getParameterDefaultValue (i), juce::ModifierKeys::altModifier);
        knob->setPopupMenuEnabled (false);
        knob->setTooltip (i == 0 && corvane.mixLock ? mixLockedHelp : knobHelp[i]);
        knob->setValue (corvane.getParameter (i), juce::dontSendNotification);
        knob->addListener (this);
        addAndMakeVisible (*knob);

        auto& readout = valueLabels[(size_t) i];
        readout = makeLabel ("label", juce::Justification::horizontallyCentred);
        // Replaces the shared name from makeLabel with the parameter index, which labelTextChanged
        // parses.
        readout->setName (juce::String (i));
        // A single click opens the edit, and the third argument makes a loss of focus discard it,
        // so only a confirmed entry reaches labelTextChanged.
        readout->setEditable (true, true, true);
        readout->addListener (this);
        addAndMakeVisible (*readout);
    }

    mixLockButton = std::make_unique<juce::TextButton> ("mixLockButton");
    mixLockButton->setButtonText ("MIX");
    // JUCE flips the toggle state before it calls buttonClicked, so toggleMixLock reads the state
    // the user has just chosen.
    mixLockButton->setClickingTogglesState (true);
    mixLockButton->setToggleState (corvane.mixLock, juce::dontSendNotification);
    // The leading 00 is the alpha: both button backgrounds are fully transparent.
    mixLockButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00797979));
    mixLockButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00797979));
    mixLockButton->setWantsKeyboardFocus (false);
    mixLockButton->setTooltip (mixLockHelp);
    mixLockButton->addListener (this);
    addAndMakeVisible (*mixLockButton);
    // The toggle state above was set silently, so toggleMixLock has not run. A lock that is
    // already on must dim the knob here.
    if (corvane.mixLock)
        knobs[0]->setAlpha (0.6f);

    modeLabel = makeLabel (layout::modeLabel.text, juce::Justification::centredLeft);
    addAndMakeVisible (*modeLabel);
    modeComboBox = std::make_unique<juce::ComboBox> ("modeComboBox");
    modeComboBox->setTooltip (modeHelp);
    modeComboBox->setJustificationType (juce::Justification::centredLeft);
    for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                     juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        modeComboBox->setColour (id, juce::Colour (0x00466fb7));
    for (const auto& item : typeItems)
        modeComboBox->addItem (item.name, item.id);
    modeComboBox->setSelectedId (typeItemId (corvane.getParameter (typeIndex)), juce::dontSendNotification);
    modeComboBox->setTextWhenNothingSelected ("Chrome");
    modeComboBox->addListener (this);
    modeComboBox->setWantsKeyboardFocus (false);
    addAndMakeVisible (*modeComboBox);

    presetsLabel = makeLabel (layout::presetsLabel.text, juce::Justification::centredLeft);
    addAndMakeVisible (*presetsLabel);
    presetsSelect = std::make_unique<juce::TextButton> ("presetsSelect");
    presetsSelect->setButtonText (corvane.presetName.isEmpty() ? juce::String ("Default") : corvane.presetName.get());
    presetsSelect->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00797979));
    presetsSelect->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00797979));
    presetsSelect->setTooltip (presetsHelp);
    presetsSelect->setWantsKeyboardFocus (false);
    presetsSelect->addListener (this);
    addAndMakeVisible (*presetsSelect);

    // These IDs are what getControlParameterIndex decodes: VParam0 upward for the knobs and
    // VParam11 for the type selector.
    for (int i = 0; i < layout::numKnobs; ++i)
        knobs[(size_t) i]->setComponentID (componentIdPrefix + juce::String (i));
    modeComboBox->setComponentID (componentIdPrefix + juce::String (typeIndex));

    const auto white = palette[31];
    // The three colours are normal, mouse over and pressed, so the arrows go half transparent
    // under the mouse. The cast picks the 0 to 255 overload of withAlpha, where 0x80 is about 50
    // %; a plain int would be ambiguous with the float overload.
    previousPresetButton = std::make_unique<juce::ShapeButton> ("maximize", white, white.withAlpha ((juce::uint8) 0x80), white);
    previousPresetButton->setShape (triangle (0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f), false, true, false);
    nextPresetButton = std::make_unique<juce::ShapeButton> ("maximize", white, white.withAlpha ((juce::uint8) 0x80), white);
    nextPresetButton->setShape (triangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f), false, true, false);
    for (auto* b : { previousPresetButton.get(), nextPresetButton.get() })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    // Zero is the Mix knob's index. With the mouse anywhere else the first paint finds a different
    // id and therefore counts as a change.
    hoverId = lastHoverId = 0;

    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, &constrainer);
    addAndMakeVisible (*resizeCorner);
    constrainer.setSizeLimits (layout::minWidth, layout::minHeight, layout::maxWidth, layout::maxHeight);
    constrainer.setFixedAspectRatio (layout::aspectRatio);
    // Hosts that resize the window themselves get the same limits.
    setConstrainer (&constrainer);

    // This calls resized(), which can go on to layOut, and layOut dereferences the children
    // without checks. Each of them has to exist by now. The scale and layout are then done once
    // more below, whatever resized() decided.
    setSize (corvane.uiWidth, corvane.uiHeight);
    scale = (float) getWidth() / (float) layout::baseWidth;
    layOut();

    shownChanges = corvane.changeCount();
    for (int i = 0; i < layout::numKnobs; ++i)
        valueLabels[(size_t) i]->setText (corvane.getParameterText (i), juce::dontSendNotification);

    for (int i = 0; i < layout::numKnobs; ++i)
    {
        auto& knob = *knobs[(size_t) i];
        // Index 2 is Decay, the one knob drawn with the ring skin.
        knob.setLookAndFeel (i == 2 ? static_cast<juce::LookAndFeel*> (skin2010s) : defaultSkin);
        knob.setColour (juce::Slider::rotarySliderFillColourId, palette[3]);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId,
                        knobBodyPalette[i] < 0 ? juce::Colour (decayBody) : palette[knobBodyPalette[i]]);

        auto& readout = *valueLabels[(size_t) i];
        readout.setLookAndFeel (defaultSkin);
        // The IDs come from two different enums, and a braced list in a range-for needs a single
        // type, hence the casts. The TextEditor colours are set on the label because JUCE passes a
        // label's explicit colours on to the editor it opens.
        for (auto id : { (int) juce::Label::textColourId, (int) juce::TextEditor::textColourId,
                         (int) juce::TextEditor::highlightedTextColourId })
            readout.setColour (id, palette[9]);
        // An edit shows light text on black, like the readout it replaces.
        readout.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    }
    for (auto* label : { eqLabel.get(), modLabel.get(), modeLabel.get(), presetsLabel.get() })
    {
        label->setLookAndFeel (defaultSkin);
        label->setColour (juce::Label::textColourId, palette[8]);
    }
    for (auto& title : knobTitles)
    {
        title->setLookAndFeel (defaultSkin);
        title->setColour (juce::Label::textColourId, palette[8]);
    }
    mixLockButton->setLookAndFeel (defaultSkin);
    for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
    {
        mixLockButton->setColour (id, palette[8]);
        presetsSelect->setColour (id, palette[31]);
    }
    modeComboBox->setLookAndFeel (defaultSkin);
    modeComboBox->setColour (juce::ComboBox::textColourId, palette[30]);
    presetsSelect->setLookAndFeel (skin1980s);
    repaint();

    // Fetches the text that the help line shows when the mouse is over none of the controls. It
    // reads the parameter, so it also covers a type restored before the window opened.
    refreshTypeDescription();
    startTimerHz (30);
}

CorvaneEditor::~CorvaneEditor()
{
    // The timer stops first so that no tick can reach an editor that is partly torn down.
    stopTimer();
    // Closes all of the open JUCE popup menus, not just the preset menu. A menu or dialog callback
    // that arrives later finds its SafePointer null and does nothing.
    juce::PopupMenu::dismissAllActiveMenus();

    // Children go before the skins (declared first); each lets go of its skin as it goes.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

// Places the children from the current scale, so callers update scale first. The resize corner is
// not handled here because resized() positions it at a fixed pixel size.
void CorvaneEditor::layOut()
{
    // Remembered so that resized() can tell whether the children already match the present width.
    laidOutWidth = getWidth();

    for (int i = 0; i < layout::numKnobs; ++i)
    {
        knobs[(size_t) i]->setBounds (layout::scaledSquare (layout::knobs[i], scale));
        valueLabels[(size_t) i]->setBounds (layout::scaled (layout::readouts[i], scale));
        setFontIfChanged (*valueLabels[(size_t) i], layout::font (layout::readouts[i].fontHeight * scale));
    }

    const auto place = [this] (juce::Label& label, const layout::Title& title)
    {
        label.setBounds (layout::scaled (title.box, scale));
        setFontIfChanged (label, layout::font (title.box.fontHeight * scale));
    };
    for (int i = 0; i < layout::numKnobs - 1; ++i)
        place (*knobTitles[(size_t) i], layout::knobTitles[i]);
    place (*eqLabel, layout::eqLabel);
    place (*modLabel, layout::modLabel);
    place (*modeLabel, layout::modeLabel);
    place (*presetsLabel, layout::presetsLabel);

    mixLockButton->setBounds (layout::scaled (layout::mixLockButton, scale));
    modeComboBox->setBounds (layout::scaled (layout::modeComboBox, scale));
    presetsSelect->setBounds (layout::scaled (layout::presetsSelect, scale));
    previousPresetButton->setBounds (layout::scaled (layout::previousPresetButton, scale));
    nextPresetButton->setBounds (layout::scaled (layout::nextPresetButton, scale));
}

void CorvaneEditor::resized()
{
    if (resizeCorner != nullptr)
        resizeCorner->setBounds (getWidth() - layout::cornerSize, getHeight() - layout::cornerSize,
                                 layout::cornerSize, layout::cornerSize);

    // Stored in the processor so that the next editor opens at this size. Only the width is
    // compared, since the constrainer ties the height to it by a fixed aspect ratio.
    if (getWidth() != corvane.uiWidth)
    {
        corvane.uiWidth = getWidth();
        corvane.uiHeight = getHeight();
    }

    // Also when the width came from the processor (a restored state): then it already
    // equals uiWidth, but the components still sit at the old scale.
    if (getWidth() != laidOutWidth && knobs[0] != nullptr)
    {
        scale = (float) getWidth() / (float) layout::baseWidth;
        layOut();
    }
}

void CorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));

    // The title's coordinates use their own unit, about 1.27 times the one the rest of the layout
    // is scaled by.
    const float b = scale * 1.2666667f;
    const auto box = [] (float x, float y, float w, float h, float factor)
    {
        // Truncates to whole pixels before going back to float. At scale 0.75 the factor is 0.95,
        // so the box 42, 10, 115, 55 becomes 39, 9, 109, 52.
        return juce::Rectangle<int> ((int) (x * factor), (int) (y * factor), (int) (w * factor), (int) (h * factor)).toFloat();
    };
    g.setFont (layout::font (44.0f * b));
    g.setColour (palette[4]);
    g.drawText ("O", box (21, 10, 30, 55, b), juce::Justification::left, true);
    g.drawText ("rrery", box (42, 10, 115, 55, b), juce::Justification::left, true);
    g.setColour (palette[5]);
    g.drawText ("Plate", box (155, 10, 142, 55, b), juce::Justification::left, true);

    for (const auto& panel : layout::panels)
    {
        g.setColour (palette[panel.paletteIndex]);
        g.fillRoundedRectangle (panel.x * scale, layout::panelY * scale, panel.w * scale,
                                layout::panelHeight * scale, layout::panelCorner * scale);
    }

    g.setFont (layout::font (layout::helpLine.fontHeight * scale));
    g.setColour (palette[32]);
    // Has to come before the drawing below, because it sets both helpText and the helpChanged flag
    // that decides on another repaint.
    updateHelpText();
    // At most two lines, and a minimum horizontal scale of 1.0 means that long help is not
    // squeezed to fit.
    g.drawFittedText (helpText, layout::scaled (layout::helpLine, scale), juce::Justification::bottomLeft, 2, 1.0f);
    if (helpChanged == 1)
        repaint (layout::scaled (layout::helpStrip, scale));

    g.setFont (layout::font (layout::versionBlock.fontHeight * scale));
    g.setColour (palette[7]);
    g.drawFittedText (versionText, layout::scaled (layout::versionBlock, scale), juce::Justification::bottomRight, 3, 1.0f);
}

// Lets a host ask which parameter a component controls. "VParam11" loses its six-character prefix
// and gives 11; a component without the prefix, such as a title, gives -1. Parents are not
// searched, so a child of a control also gives -1.
int CorvaneEditor::getControlParameterIndex (juce::Component& component)
{
    const auto id = component.getComponentID();
    if (! id.startsWith (componentIdPrefix))
        return -1;
    return id.substring (juce::String (componentIdPrefix).length()).getIntValue();
}

// Brings the controls up to date after parameters changed elsewhere, such as through automation or
// a loaded preset. It returns at once while the change count stands still, so frequent calls cost
// little.
void CorvaneEditor::followProcessor()
{
    const auto changes = corvane.changeCount();
    if (changes == shownChanges)
        return;
    // Recorded before the values are read. If the count moves during the reads, the next call sees
    // a difference and reads them again; recording it afterwards could lose that change.
    shownChanges = changes;

    float values[corvane::kNumParams];
    juce::String texts[corvane::kNumParams];
    for (int i = 0; i < corvane::kNumParams; ++i)
    {
        values[i] = corvane.getParameter (i);
        texts[i] = corvane.getParameterText (i);
    }

    for (int i = 0; i < layout::numKnobs; ++i)
    {
        knobs[(size_t) i]->setValue (values[i], juce::dontSendNotification);
        // Setting a label's text throws away an edit in progress: what the user is typing
        // stays until it is confirmed or abandoned, which shows the processor's text again.
        auto& readout = *valueLabels[(size_t) i];
        if (! readout.isBeingEdited())
            readout.setText (texts[i], juce::dontSendNotification);
    }
    // Silent, or comboBoxChanged would write the rounded step back: a parameter at 0.35 selects
    // item 8, and the echo would move it to 8/24, about 0.333.
    modeComboBox->setSelectedId (typeItemId (values[typeIndex]), juce::dontSendNotification);

    // Applies a size that came with a restored state. After a drag by the user, resized() has
    // already stored the new width, so this does not undo it.
    setSize (corvane.uiWidth, corvane.uiHeight);
    refreshTypeDescription();
}

// Reached by user moves, as the code here sets knobs without notification. The readout is filled
// after the parameter is set, so it shows the processor's wording of the new value.
void CorvaneEditor::sliderValueChanged (juce::Slider* slider)
{
    const int i = slider->getName().getIntValue();
    corvane.setParameterNotifyingHost (i, (float) slider->getValue());
    valueLabels[(size_t) i]->setText (corvane.getParameterText (i), juce::dontSendNotification);
}

// Opens a gesture that sliderDragEnded closes, so the host sees one drag as a single automation
// move. The two must stay paired on the same index.
void CorvaneEditor::sliderDragStarted (juce::Slider* slider)
{
    corvane.beginParameterChangeGesture (slider->getName().getIntValue());
}

void CorvaneEditor::sliderDragEnded (juce::Slider* slider)
{
    corvane.endParameterChangeGesture (slider->getName().getIntValue());
}

// A selection is one step with no drag, so the gesture is opened and closed around it. The item ID
// over 24 is the parameter value: Copper, ID 5, sends about 0.208. The description is refreshed
// last because it reads the parameter back.
void CorvaneEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != modeComboBox.get())
        return;
    corvane.beginParameterChangeGesture (typeIndex);
    corvane.setParameterNotifyingHost (typeIndex, (float) box->getSelectedId() / typeSteps);
    corvane.endParameterChangeGesture (typeIndex);
    refreshTypeDescription();
}

void CorvaneEditor::buttonClicked (juce::Button* button)
{
    if (button == presetsSelect.get())
        showPresetMenu();
    else if (button == previousPresetButton.get())
        stepPreset (-1);
    else if (button == nextPresetButton.get())
        stepPreset (1);
    else if (button == mixLockButton.get())
        toggleMixLock();
}

void CorvaneEditor::labelTextChanged (juce::Label* label)
{
    const int i = label->getName().getIntValue();
    // A name that is not a number parses as 0, the Mix index, so the label's address is checked as
    // well. The range test comes first because it guards the array access.
    if (! juce::isPositiveAndBelow (i, layout::numKnobs) || label != valueLabels[(size_t) i].get())
        return;

    // The processor parses the typed text, then knob and readout are both read back from it. The
    // entry is thus replaced by the value that was accepted, in the processor's own format.
    corvane.setParameterNotifyingHost (i, corvane.getParameterValueForText (i, label->getText()));
    knobs[(size_t) i]->setValue (corvane.getParameter (i), juce::dontSendNotification);
    label->setText (corvane.getParameterText (i), juce::dontSendNotification);
}

void CorvaneEditor::refreshTypeDescription()
{
    // Turns the item ID into a zero-based type: 0.35 gives ID 8 and index 7. A value below 1/24
    // gives ID 0, and the lower limit keeps the index at 0 instead of -1.
    const int index = juce::jmax (0, typeItemId (corvane.getParameter (typeIndex)) - 1);
    typeDescription = corvane::plateTypeDescription (index);
    if (index != lastTypeIndex)
    {
        repaint (layout::scaled (layout::helpStrip, scale));
        lastTypeIndex = index;
    }
}

// Runs in every paint: the components repaint on mouse entry and exit, which brings the
// editor's paint round. A change asks for one more paint of the strip; then it settles.
void CorvaneEditor::updateHelpText()
{
    helpText = typeDescription;
    hoverId = typeOrSelectorHelpId;

    for (int i = 0; i < layout::numKnobs; ++i)
    {
        auto& knob = *knobs[(size_t) i];
        // Dragging counts too, so a knob's help stays up when the pointer leaves it in mid-drag.
        if (knob.isMouseOverOrDragging (false))
        {
            helpText = knob.getTooltip();
            hoverId = i;
        }
    }

    // The selector's text is a child label covering most of it; it counts as the selector.
    if (modeComboBox->isMouseOver (true))
    {
        helpText = modeComboBox->getTooltip();
        hoverId = typeOrSelectorHelpId;
    }
    else if (presetsSelect->isMouseOver (false))
    {
        helpText = presetsSelect->getTooltip();
        hoverId = presetsHelpId;
    }
    else if (mixLockButton->isMouseOver (true))
    {
        helpText = mixLockButton->getTooltip();
        hoverId = mixLockHelpId;
    }
    else if (resizeCorner->isMouseOver (true))
    {
        helpText = resizeHelp;
        hoverId = resizeHelpId;
    }
    else if (previousPresetButton->isMouseOver (true))
    {
        helpText = previousPresetHelp;
        hoverId = previousPresetHelpId;
    }
    else if (nextPresetButton->isMouseOver (true))
    {
        helpText = nextPresetHelp;
        hoverId = nextPresetHelpId;
    }

    // The id alone is not enough: the Mix knob's tooltip changes with the lock, and the type
    // description with the type, while the id stays the same.
    if (hoverId == lastHoverId)
    {
        if (helpText == lastHelpText)
        {
            helpChanged = 0;
            return;
        }
        lastHelpText = helpText;
    }
    else
    {
        // The text is left for the next paint to record. Going from knob 1 to knob 3, the first
        // paint stores the id, the second finds the text different and stores that, and the third
        // finds both equal and stops asking for repaints.
        lastHoverId = hoverId;
    }
    helpChanged = 1;
}

// The menu and the file list come from the same build and are replaced together, because a menu
// item's ID is translated into a position in that list.
void CorvaneEditor::rebuildPresetMenu()
{
    auto built = corvane::PresetMenu::build (userFolder, factoryFolder, designerFolder);
    presetMenu = std::move (built.menu);
    allPresets = std::move (built.files);

    // Stays -1 when no file carries the current preset's name, and the first match wins when
    // several do. From -1, stepPreset goes to the first preset or the last.
    currentPresetIndex = -1;
    for (int i = 0; i < allPresets.size(); ++i)
        if (allPresets.getReference (i).getFileNameWithoutExtension() == corvane.presetName)
        {
            currentPresetIndex = i;
            break;
        }
}

void CorvaneEditor::showPresetMenu()
{
    juce::Component::SafePointer<CorvaneEditor> editor (this);
    presetMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (presetsSelect.get()),
                              [editor] (int itemId)
                              {
                                  // Item 0 means that the menu was dismissed without a choice.
                                  if (editor != nullptr && itemId != 0)
                                      editor->handlePresetMenuResult (itemId);
                              });
}

void CorvaneEditor::handlePresetMenuResult (int itemId)
{
    using corvane::PresetMenu;
    switch (itemId)
    {
        case PresetMenu::copyItemId:
            corvane.getPresetAsString (clipboardText);
            juce::SystemClipboard::copyTextToClipboard (clipboardText);
            break;
        case PresetMenu::pasteItemId:
            clipboardText = juce::SystemClipboard::getTextFromClipboard();
            corvane.loadPresetFromString (clipboardText);
            showPresetName();
            break;
        case PresetMenu::saveAsItemId:
            launchSaveDialog();
            break;
        default:
            // Preset items are numbered upward from firstPresetItemId, so subtracting it gives the
            // index in allPresets: the fourth preset is firstPresetItemId + 3, index 3. Lower IDs
            // that are not one of the commands above are ignored.
            if (itemId < PresetMenu::firstPresetItemId)
                return;
            currentPresetIndex = itemId - PresetMenu::firstPresetItemId;
            corvane.loadPresetFile (allPresets[currentPresetIndex]);
            showPresetName();
            break;
    }
}

// Plug-ins here run without modal loops, so the rest of the save waits for the dialog's answer.
void CorvaneEditor::launchSaveDialog()
{
    // Held as a member because launchAsync returns straight away and the chooser has to outlive
    // the dialog.
    saveChooser = std::make_unique<juce::FileChooser> ("Save preset as...", userFolder, "*.opreset");
    const auto dialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;
    juce::Component::SafePointer<CorvaneEditor> editor (this);
    saveChooser->launchAsync (dialogFlags, [editor] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResult();
                                  // An empty File means that the dialog was cancelled.
                                  if (editor != nullptr && chosen != juce::File())
                                      editor->saveChosenPreset (chosen);
                              });
}

void CorvaneEditor::saveChosenPreset (const juce::File& chosen)
{
    // The name changes even when the write fails; the menu only when it succeeds.
    const bool saved = corvane::savePresetAs (corvane, chosen);
    showPresetName();
    // Rebuilding also looks up the current preset name again, so the arrows can continue from the
    // file just saved.
    if (saved)
        rebuildPresetMenu();
}

// Moves one place and wraps at both ends. With 5 presets, next from 4 gives 5 and wraps to 0;
// previous from 0 gives -1 and wraps to 4. When no preset is current (-1), previous gives -2 and
// also lands on 4.
void CorvaneEditor::stepPreset (int direction)
{
    const int n = allPresets.size();
    currentPresetIndex += direction;
    if (currentPresetIndex < 0)
        currentPresetIndex = n - 1;
    else if (currentPresetIndex > n - 1)
        currentPresetIndex = 0;

    // With an empty list the index lands on -1 or 0, and the empty file loads nothing.
    corvane.loadPresetFile (allPresets[currentPresetIndex]);
    showPresetName();
}

void CorvaneEditor::showPresetName()
{
    presetsSelect->setButtonText (corvane.presetName);
    presetsSelect->repaint();
}

// Passes the button's new state to the processor, then updates the dimming and the help text to
// match. The knob stays usable while it is dimmed, since only its alpha changes here.
void CorvaneEditor::toggleMixLock()
{
    corvane.mixLock = mixLockButton->getToggleState();
    knobs[0]->setAlpha (corvane.mixLock ? 0.6f : 1.0f);
    knobs[0]->setTooltip (corvane.mixLock ? mixLockedHelp : mixUnlockedHelp);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
