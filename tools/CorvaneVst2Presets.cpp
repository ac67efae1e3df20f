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
    return corvane::writeFactoryPresetFiles (argc, argv, "corvane-vst2-presets", ".fxp", "VST 2 programs", programFile);
}
