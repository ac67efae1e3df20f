#include "PresetLibrary.h"

#include "Corvane.h"

namespace corvane
{

namespace
{
const char* const kPresetExtension = ".opreset";
constexpr int kLongestWholeName = 32;
constexpr int kShortenedName = 31;

const char* relativePath (PresetFolderKind kind)
{
    switch (kind)
    {
        case PresetFolderKind::Factory:  return "Orrery Audio/Corvane/Presets/Factory";
        case PresetFolderKind::User:     return "Orrery Audio/Corvane/Presets/User";
        case PresetFolderKind::Designer: return "Orrery Audio/Corvane/Presets/Designer";
    }
    return "Orrery Audio/Corvane/Presets/User";
}

#if JUCE_LINUX || JUCE_BSD
juce::File absoluteFolderFromEnvironment (const char* name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable (name, {});
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// The system data folders of the XDG base directory rules; relative entries do not count.
juce::Array<juce::File> systemDataFolders()
{
    auto list = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_DIRS", {});
    if (list.isEmpty())
        list = "/usr/local/share/:/usr/share/";
    juce::Array<juce::File> folders;
    for (const auto& path : juce::StringArray::fromTokens (list, ":", {}))
        if (juce::File::isAbsolutePath (path))
            folders.addIfNotAlreadyThere (juce::File (path));
    return folders;
}
#endif

// Looks as deep as the preset menu lists: the folder, its sub-folders and theirs. A library
// kept wholly in sub-folders (the installed factory set) holds presets too.
bool holdsPresets (const juce::File& folder, int depth = 2)
{
    if (! folder.isDirectory())
        return false;
    const auto pattern = juce::String ("*") + kPresetExtension;
    if (! folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, pattern).isEmpty())
        return true;
    if (depth > 0)
        for (const auto& sub : folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false))
            if (holdsPresets (sub, depth - 1))
                return true;
    return false;
}

juce::File ownFolder (PresetFolderKind kind)
{
    const auto base = presetLibraryBase();
    if (base == juce::File() || ! base.exists())
        return {};
    return base.getChildFile (relativePath (kind));
}
} // namespace

juce::File presetLibraryBase()
{
    const auto custom = juce::SystemStats::getEnvironmentVariable ("CORVANE_DATA_DIR", {});
    if (custom.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (custom);

   #if JUCE_LINUX || JUCE_BSD
    // JUCE's machine-wide folder is /opt here, which users cannot write; the XDG data folder
    // is the per-user place for application data. A relative XDG path is to be ignored.
    const auto xdg = absoluteFolderFromEnvironment ("XDG_DATA_HOME");
    return xdg != juce::File() ? xdg
                               : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                     .getChildFile (".local/share");
   #else
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
   #endif
}

juce::File presetFolder (PresetFolderKind kind)
{
    const auto own = ownFolder (kind);
    if (kind != PresetFolderKind::Factory || holdsPresets (own))
        return own;

    // The user's Factory folder is made empty on first use; it must not hide the installed ones.
    for (const auto& folder : factoryPresetFolders())
        if (holdsPresets (folder))
            return folder;
    return own;
}

juce::Array<juce::File> factoryPresetFolders()
{
    juce::Array<juce::File> folders;
    const auto own = ownFolder (PresetFolderKind::Factory);
    if (own.isDirectory())
        folders.add (own);

   #if JUCE_LINUX || JUCE_BSD
    // A library of its own (tests, portable set-ups) stays apart from what is installed.
    if (juce::SystemStats::getEnvironmentVariable ("CORVANE_DATA_DIR", {}).isEmpty())
        for (const auto& data : systemDataFolders())
        {
            const auto folder = data.getChildFile (relativePath (PresetFolderKind::Factory));
            if (folder.isDirectory())
                folders.addIfNotAlreadyThere (folder);
        }
   #endif
    return folders;
}

juce::Array<juce::File> createPresetFolders()
{
    juce::Array<juce::File> created;
    for (auto kind : { PresetFolderKind::User, PresetFolderKind::Designer, PresetFolderKind::Factory })
    {
        const auto folder = ownFolder (kind);
        if (folder != juce::File() && ! folder.isDirectory() && folder.createDirectory().wasOk())
            created.add (folder);
    }
    return created;
}

juce::String presetNameForFile (const juce::File& chosen)
{
    const auto name = chosen.getFileNameWithoutExtension();
    return name.length() > kLongestWholeName ? name.substring (0, kShortenedName) : name;
}

bool savePresetAs (Corvane& processor, const juce::File& chosen)
{
    const auto name = presetNameForFile (chosen);
    processor.presetName = name;
    return processor.savePresetFile (chosen.getParentDirectory().getChildFile (name + kPresetExtension));
}

} // namespace corvane
