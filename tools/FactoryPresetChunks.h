#pragma once

// The factory presets as the processor itself reads them, for the tools that hand them to
// hosts in their own formats (VST3 preset files, VST 2 program files). A file that is not a
// preset the plug-in loads under its own name is an error: the build stops rather than ship it.

#include "Corvane.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace corvane
{

struct FactoryPreset
{
    juce::File file;
    juce::String folder; // relative to the factory folder, "/" between levels; empty at the top
    juce::String name;
    juce::MemoryBlock chunk; // the preset's document in the state chunk's binary form
};

// Every *.opreset below `root`, in the editor menu's order (folders, then names, natural order).
// On failure returns false with `error` naming the file and the fault.
inline bool readFactoryPresets (const juce::File& root, std::vector<FactoryPreset>& presets, juce::String& error)
{
    auto files = root.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*.opreset");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareNatural (b.getFullPathName()) < 0;
    });
    for (const auto& file : files)
    {
        Corvane processor;
        FactoryPreset p;
        p.file = file;
        p.name = file.getFileNameWithoutExtension();
        p.folder = file.getParentDirectory().getRelativePathFrom (root).replaceCharacter ('\\', '/');
        if (p.folder == ".")
            p.folder = {};
        if (! processor.loadPresetFile (file))
            error = "not a Corvane preset";
        else if (processor.presetName != p.name)
            error = "presetName \"" + processor.presetName.get() + "\" is not the file's name";
        else
        {
            const auto chunk = processor.presetStateChunk();
            p.chunk.replaceAll (chunk.data(), chunk.size());
        }
        if (error.isNotEmpty())
        {
            error = file.getFullPathName() + ": " + error;
            return false;
        }
        presets.push_back (std::move (p));
    }
    return true;
}

// The front both preset tools share: `tool FACTORY_FOLDER OUTPUT_FOLDER`, the output folder made
// and the presets read. Returns 0 with `out` and `presets` filled, or the exit status after
// saying on stderr what was wrong. Needs JUCE initialised (the processor is JUCE's).
inline int readToolArguments (int argc, char** argv, const char* tool, juce::File& out, std::vector<FactoryPreset>& presets)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << tool << " FACTORY_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto root = cwd.getChildFile (argv[1]);
    out = cwd.getChildFile (argv[2]);
    if (! root.isDirectory() || ! out.createDirectory())
    {
        std::cerr << tool << ": no folder " << root.getFullPathName() << " or cannot create " << out.getFullPathName() << "\n";
        return 1;
    }
    juce::String error;
    if (! readFactoryPresets (root, presets, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}

// A preset tool's whole run: each factory preset written as `encode` makes it, into a folder per
// library folder, named after the preset with `extension`. Files already so are left alone, so
// installs and packages are not refreshed for nothing.
template <typename Encode>
int writeFactoryPresetFiles (int argc, char** argv, const char* tool, const char* extension, const char* what, Encode encode)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::File out;
    std::vector<FactoryPreset> presets;
    if (const int status = readToolArguments (argc, argv, tool, out, presets))
        return status;
    for (const auto& p : presets)
    {
        const auto file = out.getChildFile (p.folder).getChildFile (p.name + extension);
        const juce::MemoryBlock data = encode (p);
        juce::MemoryBlock existing;
        if (file.loadFileAsData (existing) && existing == data)
            continue;
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data.getData(), data.getSize()))
        {
            std::cerr << tool << ": cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    std::cout << presets.size() << " " << what << " in " << out.getFullPathName() << "\n";
    return 0;
}

} // namespace corvane
