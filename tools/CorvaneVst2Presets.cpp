// Writes the factory presets as VST 2 program files (.fxp), which VST 2 hosts import, Audacity
// among them (its effect's preset menu: Import), since the VST 2 itself has one program.
//   corvane-vst2-presets FACTORY_FOLDER OUTPUT_FOLDER
// writes OUTPUT_FOLDER/<sub-folder>/<name>.fxp for every preset, keeping the folders.
//
// A program file holding a chunk, all numbers big-endian: "CcnK", the size of what follows,
// "FPCh", format version 1, the plug-in's unique ID and version, its number of parameters, the
// program's name in 28 bytes, the chunk's size and the chunk: what the plug-in's own program
// chunk holds, the preset's document.
#include "FactoryPresetChunks.h"

#include <iostream>
#include <vector>

namespace
{
juce::MemoryBlock programFile (const corvane::FactoryPreset& p)
{
    juce::MemoryOutputStream body;
    body.write ("FPCh", 4);
    body.writeIntBigEndian (1);
    body.writeIntBigEndian ((int) JucePlugin_VSTUniqueID);
    body.writeIntBigEndian ((int) JucePlugin_VersionCode);
    body.writeIntBigEndian (corvane::kNumParams);
    char name[28] = {};
    p.name.copyToUTF8 (name, sizeof (name)); // cut to 27 bytes, always terminated
    body.write (name, sizeof (name));
    body.writeIntBigEndian ((int) p.chunk.getSize());
    body.write (p.chunk.getData(), p.chunk.getSize());

    juce::MemoryOutputStream out;
    out.write ("CcnK", 4);
    out.writeIntBigEndian ((int) body.getDataSize());
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // the processor posts change messages
    juce::File out;
    std::vector<corvane::FactoryPreset> presets;
    if (const int status = corvane::readToolArguments (argc, argv, "corvane-vst2-presets", out, presets))
        return status;
    for (const auto& p : presets)
    {
        const auto file = out.getChildFile (p.folder).getChildFile (p.name + ".fxp");
        const auto data = programFile (p);
        juce::MemoryBlock existing;
        // Rewritten only when different, so installs and packages are not refreshed for nothing.
        if (file.loadFileAsData (existing) && existing == data)
            continue;
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data.getData(), data.getSize()))
        {
            std::cerr << "corvane-vst2-presets: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    std::cout << presets.size() << " VST 2 programs in " << out.getFullPathName() << "\n";
    return 0;
}
