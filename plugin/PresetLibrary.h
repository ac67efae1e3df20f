#pragma once

#include <juce_core/juce_core.h>

class Corvane;

namespace corvane
{

enum class PresetFolderKind
{
    Factory = 0,
    User = 1,
    Designer = 2
};

// Where the preset folders live: CORVANE_DATA_DIR when set; on Linux otherwise $XDG_DATA_HOME
// (default ~/.local/share); elsewhere the machine-wide application data folder.
juce::File presetLibraryBase();

// The folder of one kind, or an empty file when the base folder does not exist. Factory
// presets may also come with a system-wide installation: when the user's own Factory folder
// holds no preset (down to the depth the preset menu lists), the first folder of
// factoryPresetFolders() that does is the Factory folder.
juce::File presetFolder (PresetFolderKind kind);

// Every Factory folder that exists, in the order they are looked up: the user's own, then on
// Linux the same path under each folder of $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share). With CORVANE_DATA_DIR set, only the folder under it.
juce::Array<juce::File> factoryPresetFolders();

// Creates the user's missing folders, User, Designer, then Factory; returns those it created,
// in order.
juce::Array<juce::File> createPresetFolders();

// The preset name a chosen file name gives: names longer than 32 characters keep their first 31.
juce::String presetNameForFile (const juce::File& chosen);

// Saves under a name the user chose: the name becomes `presetName` (even if the write fails)
// and the file gets the preset extension. Returns whether the file was written.
bool savePresetAs (Corvane& processor, const juce::File& chosen);

} // namespace corvane
