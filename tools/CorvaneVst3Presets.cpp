// Writes the factory presets as VST3 preset files, so VST3 hosts list the same library as the
// editor's menu from their preset folders.
//   corvane-vst3-presets FACTORY_FOLDER OUTPUT_FOLDER
// writes OUTPUT_FOLDER/<sub-folder>/<name>.vstpreset for every preset, keeping the folders.
//
// A preset file is a header ("VST3", format version 1, the processor component's class ID as
// 32 hexadecimal characters, the offset of the chunk list), the chunks, and the chunk list (ID,
// offset and size of each). The component chunk holds what the plug-in's VST3 state holds: the
// processor's state chunk, here the preset's document. An "Info" chunk names the preset for
// hosts that show it.
#include "FactoryPresetChunks.h"

#include <cstdint>
#include <iostream>
#include <vector>

namespace
{
// JUCE's VST3 client derives the component's class ID from the maker and plug-in codes.
juce::String componentClassId()
{
    return juce::String::formatted ("%08X%08X%08X%08X", 0xABCDEF01u, 0x9182FAEBu, (unsigned) JucePlugin_ManufacturerCode,
                                    (unsigned) JucePlugin_PluginCode);
}

juce::String metaInfo (const corvane::FactoryPreset& p)
{
    juce::XmlElement info ("MetaInfo");
    auto add = [&info] (const char* id, const juce::String& value) {
        auto* attr = info.createNewChildElement ("Attr");
        attr->setAttribute ("id", id);
        attr->setAttribute ("value", value);
        attr->setAttribute ("type", "string");
        attr->setAttribute ("flags", "writeProtected");
    };
    add ("MediaType", "VstPreset");
    add ("PlugInName", JucePlugin_Name);
    add ("PlugInCategory", "Fx|Reverb");
    add ("Name", p.name);
    if (p.folder.isNotEmpty())
        add ("MusicalCategory", p.folder.replace ("/", "|"));
    return info.toString (juce::XmlElement::TextFormat().singleLine());
}

juce::MemoryBlock presetFile (const corvane::FactoryPreset& p)
{
    struct Chunk { const char* id; juce::MemoryBlock data; };
    const juce::String meta = metaInfo (p);
    const Chunk chunks[] = { { "Comp", p.chunk }, { "Info", juce::MemoryBlock (meta.toRawUTF8(), meta.getNumBytesAsUTF8()) } };

    juce::MemoryOutputStream out;
    constexpr std::int64_t kHeaderBytes = 4 + 4 + 32 + 8;
    std::int64_t offset = kHeaderBytes;
    std::vector<std::int64_t> offsets;
    for (const auto& c : chunks)
    {
        offsets.push_back (offset);
        offset += (std::int64_t) c.data.getSize();
    }

    out.write ("VST3", 4);
    out.writeInt (1);
    out << componentClassId();
    out.writeInt64 (offset); // the chunk list follows the chunks
    for (const auto& c : chunks)
        out.write (c.data.getData(), c.data.getSize());
    out.write ("List", 4);
    out.writeInt ((int) std::size (chunks));
    for (std::size_t i = 0; i < std::size (chunks); ++i)
    {
        out.write (chunks[i].id, 4);
        out.writeInt64 (offsets[i]);
        out.writeInt64 ((std::int64_t) chunks[i].data.getSize());
    }
    return out.getMemoryBlock();
}
} // namespace

int main (int argc, char** argv)
{
    return corvane::writeFactoryPresetFiles (argc, argv, "corvane-vst3-presets", ".vstpreset", "VST3 presets", presetFile);
}
