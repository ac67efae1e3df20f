#pragma once

#include "Corvane.h"
#include "EditorLayout.h"
#include "EditorSkins.h"
#include "OrrerySlider.h"
#include "PresetMenu.h"

#include <array>
#include <memory>

// The plug-in window: a knob and an editable readout per continuous parameter, the type
// selector, the preset bar and the help line, laid out from EditorLayout.h at any size
// between 550 x 290 and 1237 x 652. It talks to the processor only through its parameter
// interface and follows it by polling its change count.
class CorvaneEditor : public juce::AudioProcessorEditor,
                      private juce::Timer,
                      public juce::Slider::Listener,
                      public juce::ComboBox::Listener,
                      public juce::Button::Listener,
                      public juce::Label::Listener
{
public:
    explicit CorvaneEditor (Corvane& processor);
    ~CorvaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;

    // Shows the processor's values, if anything changed since they were last shown.
    void followProcessor();
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

    float getScale() const noexcept { return scale; }

    // What a chosen item of the preset menu does (the menu's own callback lands here).
    void handlePresetMenuResult (int itemId);
    // The end of "Save as...": names the preset after the chosen file and writes it there.
    void saveChosenPreset (const juce::File& chosen);

    // For tests: what the preset bar and the help line hold.
    const juce::PopupMenu& getPresetMenu() const noexcept { return presetMenu; }
    const juce::Array<juce::File>& getAllPresets() const noexcept { return allPresets; }
    int getCurrentPresetIndex() const noexcept { return currentPresetIndex; }
    const juce::String& getHelpText() const noexcept { return helpText; }
    int getHoverId() const noexcept { return hoverId; }
    bool isHelpLineRepaintPending() const noexcept { return helpChanged == 1; }

private:
    void timerCallback() override { followProcessor(); }
    void layOut();
    void refreshTypeDescription();
    void updateHelpText();
    void rebuildPresetMenu();
    void showPresetMenu();
    void launchSaveDialog();
    void stepPreset (int direction);
    void showPresetName();
    void toggleMixLock();

    Corvane& corvane;
    // Declared first so that every component below lets go of its skin before the skins go.
    std::shared_ptr<EditorSkins> skins;

    juce::String typeDescription;
    juce::String clipboardText;
    juce::Array<juce::File> allPresets;
    juce::PopupMenu presetMenu;
    // Where stepping starts: the loaded preset's place in the list, else just before the first.
    int currentPresetIndex = -1;
    std::unique_ptr<juce::FileChooser> saveChooser;

    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    corvane::EditorPalette palette;

    std::array<std::unique_ptr<OrrerySlider>, corvane::layout::numKnobs> knobs;
    std::array<std::unique_ptr<juce::Label>, corvane::layout::numKnobs - 1> knobTitles;
    std::unique_ptr<juce::Label> eqLabel, modLabel;
    std::unique_ptr<juce::TextButton> mixLockButton;
    std::unique_ptr<juce::Label> modeLabel;
    std::unique_ptr<juce::ComboBox> modeComboBox;
    std::unique_ptr<juce::Label> presetsLabel;
    std::unique_ptr<juce::TextButton> presetsSelect;
    std::unique_ptr<juce::ShapeButton> previousPresetButton, nextPresetButton;
    std::array<std::unique_ptr<juce::Label>, corvane::layout::numKnobs> valueLabels;

    Corvane1980sLookAndFeel* skin1980s = nullptr;
    Corvane2010sLookAndFeel* skin2010s = nullptr;
    CorvaneLookAndFeel* defaultSkin = nullptr;

    float scale = 0.75f;
    int laidOutWidth = 0;
    int hoverId = 0, lastHoverId = 0;
    int lastTypeIndex = -1;
    std::uint32_t shownChanges = 0;
    int helpChanged = 0;
    juce::String helpText, lastHelpText;
    juce::String versionText;
    juce::File factoryFolder, userFolder, designerFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneEditor)
};
