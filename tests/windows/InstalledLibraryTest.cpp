// Run by installer_test.sh after a silent install, with no CORVANE_DATA_DIR: the preset menu
// as the installed plug-in builds it from the machine's folders, and a preset the user saves
// there (the uninstall must leave it).
#include "Corvane.h"
#include "CorvaneEditor.h"
#include "PresetLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// The items under one section header of the menu, sub-menus included.
int itemsInSection (const juce::PopupMenu& menu, const juce::String& header)
{
    // A lambda held by auto could not call itself by name, so it is a std::function captured by
    // reference. The reference stays valid because leaves is used only inside this call.
    std::function<int (const juce::PopupMenu&)> leaves = [&leaves] (const juce::PopupMenu& m) {
        int n = 0;
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            const auto& item = it.getItem();
            if (item.subMenu != nullptr)
                n += leaves (*item.subMenu);
            else if (! item.isSeparator && ! item.isSectionHeader)
                ++n;
        }
        return n;
    };
    int n = 0;
    // A section runs from its header to the next header or separator. Items before the first
    // matching header are not counted, and if the header occurs twice both sections add up.
    bool inside = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader || item.isSeparator)
            inside = item.isSectionHeader && item.text == header;
        else if (inside)
            n += item.subMenu != nullptr ? leaves (*item.subMenu) : 1;
    }
    return n;
}
} // namespace

TEST (InstalledLibrary, MenuListsTheFactoryPresetsAndUserPresetsAreSaved)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("CORVANE_DATA_DIR", {}).isEmpty());
    // An unset variable reads as 0 and fails the next assertion, so an empty menu cannot pass by
    // matching a missing number.
    const int expected = juce::SystemStats::getEnvironmentVariable ("CORVANE_EXPECTED_FACTORY_PRESETS", "0").getIntValue();
    ASSERT_GT (expected, 0) << "installer_test.sh gives the number of factory presets";

    const auto presets = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                             .getChildFile ("Orrery Audio/Corvane/Presets");
    const auto factory = presets.getChildFile ("Factory");
    ASSERT_TRUE (factory.isDirectory()) << factory.getFullPathName();

    Corvane processor;
    // The editor refers to the processor and has to be destroyed first. Declaring it second
    // ensures that even when an assertion leaves the test early.
    std::unique_ptr<CorvaneEditor> editor (static_cast<CorvaneEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (corvane::presetFolder (corvane::PresetFolderKind::Factory), factory);
    EXPECT_EQ (itemsInSection (editor->getPresetMenu(), "ORRERY PRESETS:"), expected);

    // Checks the number a second way, from the list of files. Presets outside Factory are left
    // out, so those a user has saved do not disturb it.
    int installed = 0;
    for (const auto& file : editor->getAllPresets())
        if (file.isAChildOf (factory))
            ++installed;
    EXPECT_EQ (installed, expected);
    ASSERT_FALSE (editor->getAllPresets().isEmpty());
    EXPECT_TRUE (processor.loadPresetFile (editor->getAllPresets().getFirst()));

    // The editor made the user's folders beside the installed one.
    const auto user = corvane::presetFolder (corvane::PresetFolderKind::User);
    EXPECT_EQ (user, presets.getChildFile ("User"));
    EXPECT_TRUE (presets.getChildFile ("Designer").isDirectory());
    ASSERT_TRUE (user.isDirectory());
    processor.setParameter (2, 0.75f);
    // The name is given without an ending; savePresetAs has to add .opreset, as the next check
    // shows. Nothing here removes the file, because the uninstall is checked against it
    // afterwards.
    ASSERT_TRUE (corvane::savePresetAs (processor, user.getChildFile ("Kept After Uninstall")));
    EXPECT_TRUE (user.getChildFile ("Kept After Uninstall.opreset").existsAsFile());
    editor.reset();
}
