// Writes the LV2 bundle's factory presets from the preset files, so hosts that list LV2
// presets (Ardour, Carla) offer the same library as the editor's menu.
//   corvane-lv2-presets FACTORY_FOLDER OUTPUT_FOLDER
// writes OUTPUT_FOLDER/presets.ttl (the presets with their state) and
// OUTPUT_FOLDER/presets-manifest.ttl (the entries the bundle's manifest needs so hosts find
// them without loading the plug-in's data). A file that is not a preset the plug-in loads
// under its own name stops the build.
//
// JUCE's LV2 client has no control ports for parameters (they are patch properties), so a
// preset cannot be a list of port values. It restores a preset's state as host state: the
// base64 text of the state chunk under the key <plug-in URI>:StateString. Each preset carries
// its document in that form, read and written by the processor itself.
#include "FactoryPresetChunks.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <vector>

namespace
{
const juce::String kPluginUri (JucePlugin_LV2URI);

struct Entry
{
    juce::File file;
    juce::String folder, name, uri, bankUri, state;
};

// A URI segment from a folder or preset name: lower case, each run of other characters one dash.
juce::String slug (const juce::String& text)
{
    juce::String out;
    bool dash = false;
    for (const auto c : text.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        {
            if (dash && out.isNotEmpty())
                out << '-';
            out << juce::String::charToString (c);
            dash = false;
        }
        else
        {
            dash = true;
        }
    }
    return out;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// A URI for the preset and its folder (a bank).
void addUris (Entry& entry)
{
    juce::String path;
    for (const auto& part : juce::StringArray::fromTokens (entry.folder, "/", {}))
        path << slug (part) << ":";
    entry.bankUri = entry.folder.isEmpty() ? juce::String() : kPluginUri + ":factory:" + path.dropLastCharacters (1);
    entry.uri = kPluginUri + ":factory:" + path + slug (entry.name);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // the processor posts change messages
    juce::File out;
    std::vector<corvane::FactoryPreset> factory;
    if (const int status = corvane::readToolArguments (argc, argv, "corvane-lv2-presets", out, factory))
        return status;

    std::vector<Entry> entries;
    std::set<juce::String> uris, labels;
    for (const auto& preset : factory)
    {
        Entry entry { preset.file, preset.folder, preset.name, {}, {}, preset.chunk.toBase64Encoding() };
        addUris (entry);
        if (! uris.insert (entry.uri).second || ! labels.insert (entry.name).second)
        {
            std::cerr << preset.file.getFullPathName() << ": another preset has the name or URI " << entry.uri << "\n";
            return 1;
        }
        entries.push_back (entry);
    }

    const juce::String prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    juce::String manifest = "# Factory presets (generated from presets/Factory by corvane-lv2-presets)\n" + prefixes;
    juce::String presets = "# Corvane's factory presets, generated from presets/Factory by corvane-lv2-presets.\n" + prefixes;

    std::set<juce::String> banks;
    for (const auto& e : entries)
        if (e.bankUri.isNotEmpty() && banks.insert (e.bankUri).second)
            presets << "<" << e.bankUri << ">\n    a pset:Bank ;\n    rdfs:label " << quoted (e.folder) << " .\n\n";

    for (const auto& e : entries)
    {
        manifest << "<" << e.uri << ">\n"
                 << "    a pset:Preset ;\n"
                 << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
                 << "    rdfs:label " << quoted (e.name) << " ;\n"
                 << "    rdfs:seeAlso <presets.ttl> .\n\n";

        presets << "<" << e.uri << ">\n"
                << "    a pset:Preset ;\n"
                << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
                << "    rdfs:label " << quoted (e.name) << " ;\n";
        if (e.bankUri.isNotEmpty())
            presets << "    pset:bank <" << e.bankUri << "> ;\n";
        presets << "    state:state [\n"
                << "        <" << kPluginUri << ":StateString> " << quoted (e.state) << "\n"
                << "    ] .\n\n";
    }

    // Rewritten only when different, so the bundle is not refreshed for nothing.
    for (const auto& [name, text] : { std::pair { "presets.ttl", presets }, std::pair { "presets-manifest.ttl", manifest } })
    {
        const auto file = out.getChildFile (name);
        if (file.loadFileAsString() != text && ! file.replaceWithText (text, false, false, "\n"))
        {
            std::cerr << "corvane-lv2-presets: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    std::cout << entries.size() << " LV2 presets in " << out.getFullPathName() << "\n";
    return 0;
}
