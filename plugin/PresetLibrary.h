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

// The folder of one kind, or an empty file when the base folder does not exist.
juce::File presetFolder (PresetFolderKind kind);

// Creates the missing folders, User, Designer, then Factory; returns those it created, in order.
juce::Array<juce::File> createPresetFolders();

// The preset name a chosen file name gives: names longer than 32 characters keep their first 31.
juce::String presetNameForFile (const juce::File& chosen);

// Saves under a name the user chose: the name becomes `presetName` (even if the write fails)
// and the file gets the preset extension. Returns whether the file was written.
bool savePresetAs (Corvane& processor, const juce::File& chosen);

// The current settings to the system clipboard, and back.
void copyPresetToClipboard (Corvane& processor);
void pastePresetFromClipboard (Corvane& processor);

} // namespace corvane
