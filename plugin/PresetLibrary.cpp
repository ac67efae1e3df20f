#include "PresetLibrary.h"

#include "Corvane.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
#endif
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
    const auto base = presetLibraryBase();
    if (base == juce::File() || ! base.exists())
        return {};
    return base.getChildFile (relativePath (kind));
}

juce::Array<juce::File> createPresetFolders()
{
    juce::Array<juce::File> created;
    for (auto kind : { PresetFolderKind::User, PresetFolderKind::Designer, PresetFolderKind::Factory })
    {
        const auto folder = presetFolder (kind);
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

void copyPresetToClipboard (Corvane& processor)
{
    juce::String text;
    processor.getPresetAsString (text);
    juce::SystemClipboard::copyTextToClipboard (text);
}

void pastePresetFromClipboard (Corvane& processor)
{
    processor.loadPresetFromString (juce::SystemClipboard::getTextFromClipboard());
}

} // namespace corvane
