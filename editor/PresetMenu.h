#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{

// The preset bar's menu: three commands, then the user, factory and designer folders, each
// under its header. Every preset item's ID is its position in `files` plus firstPresetItemId,
// so a menu result leads straight to its file.
struct PresetMenu
{
    static constexpr int copyItemId = 1;
    static constexpr int pasteItemId = 2;
    static constexpr int saveAsItemId = 3;
    static constexpr int firstPresetItemId = 4;

    juce::PopupMenu menu;
    juce::Array<juce::File> files;

    // Reads the folders afresh; a folder that does not exist gives just its header.
    static PresetMenu build (const juce::File& userFolder, const juce::File& factoryFolder,
                             const juce::File& designerFolder);
};

} // namespace corvane
