#include "PresetMenu.h"

namespace corvane
{

namespace
{
const char* const presetExtension = ".opreset";

// A folder's visible children: folders first, then in natural order of their full paths.
juce::Array<juce::File> sortedChildren (const juce::File& folder)
{
    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false);
    juce::File::NaturalFileComparator foldersFirst { true };
    children.sort (foldersFirst);
    return children;
}

bool isPresetFile (const juce::File& f)
{
    return f.existsAsFile() && f.hasFileExtension (presetExtension);
}

// A sub-folder is listed through its parent's child named like the folder without the text
// after its last dot; for ordinary folder names that is the folder itself.
juce::File listedFolder (const juce::File& folder)
{
    return folder.getParentDirectory().getChildFile (folder.getFileNameWithoutExtension());
}

struct MenuBuilder
{
    PresetMenu result;

    void addPreset (juce::PopupMenu& menu, const juce::File& file)
    {
        result.files.add (file);
        menu.addItem (result.files.size() - 1 + PresetMenu::firstPresetItemId,
                      file.getFileNameWithoutExtension(), true, false);
    }

    // A section's folder is depth 0; sub-menus nest two deep, and the deepest lists files only.
    void scanFolder (juce::PopupMenu& menu, const juce::File& folder, int depth = 0)
    {
        constexpr int deepest = 2;
        for (const auto& child : sortedChildren (folder))
        {
            if (child.isDirectory())
            {
                const auto listed = listedFolder (child);
                if (depth == deepest || ! listed.exists())
                    continue;
                juce::PopupMenu subMenu;
                scanFolder (subMenu, listed, depth + 1);
                menu.addSubMenu (child.getFileNameWithoutExtension(), subMenu);
            }
            else if (isPresetFile (child))
            {
                addPreset (menu, child);
            }
        }
    }

    void addSection (const char* header, const juce::File& folder)
    {
        result.menu.addSeparator();
        result.menu.addSectionHeader (header);
        if (folder.isDirectory())
            scanFolder (result.menu, folder);
    }
};
} // namespace

PresetMenu PresetMenu::build (const juce::File& userFolder, const juce::File& factoryFolder,
                              const juce::File& designerFolder)
{
    MenuBuilder builder;
    auto& menu = builder.result.menu;
    menu.addItem (copyItemId, "Copy to clipboard", true, false);
    menu.addItem (pasteItemId, "Paste from clipboard", true, false);
    menu.addItem (saveAsItemId, "Save as...", true, false);
    builder.addSection ("USER PRESETS:", userFolder);
    builder.addSection ("ORRERY PRESETS:", factoryFolder);
    builder.addSection ("DESIGNER PRESETS:", designerFolder);
    return std::move (builder.result);
}

} // namespace corvane
