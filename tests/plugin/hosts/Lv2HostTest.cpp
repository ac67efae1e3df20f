// A small LV2 host on lilv: instantiates the bundle with the features JUCE's LV2 client
// needs (urid:map, options, boundedBlockLength), finds the parameters by URI, sets one
// with a patch:Set message and runs audio through.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* kPluginUri = "urn:orrery-audio:corvane";
const char* kParamNames[] = { "Mix", "PreDelay", "Decay", "Size", "Width", "ModRate", "ModDepth",
                              "LowEQFreq", "LowEQGain", "HighEQFreq", "HighEQGain", "Type" };

struct UridTable
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridTable*> (handle)->ids;
        auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        const auto id = (LV2_URID) ids.size() + 1;
        ids.emplace (uri, id);
        return id;
    }
};

enum class BlockLength { int4, int8, long8, float4, double8, text, none, noOptionsFeature };

struct Lv2Host : ::testing::Test
{
    static constexpr int kBlock = 256;
    static constexpr double kRate = 48000.0;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    UridTable urids;
    LV2_URID_Map mapFeatureData { &urids, &UridTable::map };
    int32_t maxBlock = kBlock;
    int32_t minBlock = 1;
    float sampleRate = (float) kRate;
    std::vector<LV2_Options_Option> options;
    // How the block lengths are written; see Lv2BlockLengthForm.
    BlockLength blockLength = BlockLength::int4;
    int64_t maxBlock64 = kBlock, minBlock64 = 1;
    float maxBlockFloat = (float) kBlock;
    double maxBlockDouble = (double) kBlock;
    char maxBlockText[8] = "256";

    std::vector<float> inL, inR, outL, outR;
    std::vector<float> controls;
    alignas (8) uint8_t atomIn[16384] {};
    alignas (8) uint8_t atomOut[16384] {};
    int atomInPort = -1, atomOutPort = -1;

    void SetUp() override
    {
        world = lilv_world_new();
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);

        LilvNode* bundle = lilv_new_file_uri (world, nullptr, CORVANE_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        LilvNode* uri = lilv_new_uri (world, kPluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr) << "plug-in " << kPluginUri << " not found in the bundle";
    }

    void TearDown() override
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    LV2_URID map (const char* uri) { return UridTable::map (&urids, uri); }

    void instantiate()
    {
        const LV2_URID atomInt = map (LV2_ATOM__Int), atomLong = map (LV2_ATOM__Long), atomFloat = map (LV2_ATOM__Float);
        const LV2_URID maxKey = map (LV2_BUF_SIZE__maxBlockLength), minKey = map (LV2_BUF_SIZE__minBlockLength);
        options.clear();
        switch (blockLength)
        {
            case BlockLength::int4:
            case BlockLength::noOptionsFeature:
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (int32_t), atomInt, &maxBlock });
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, minKey, sizeof (int32_t), atomInt, &minBlock });
                break;
            case BlockLength::int8: // Audacity's
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, minKey, sizeof (int64_t), atomInt, &minBlock64 });
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (int64_t), atomInt, &maxBlock64 });
                break;
            case BlockLength::long8:
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (int64_t), atomLong, &maxBlock64 });
                break;
            case BlockLength::float4:
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (float), atomFloat, &maxBlockFloat });
                break;
            case BlockLength::double8:
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (double), map (LV2_ATOM__Double), &maxBlockDouble });
                break;
            case BlockLength::text:
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (maxBlockText), map (LV2_ATOM__String), maxBlockText });
                break;
            case BlockLength::none:
                break;
        }
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), atomFloat, &sampleRate });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        static LV2_Feature mapFeature, optionsFeature, boundedFeature;
        mapFeature = { LV2_URID__map, &mapFeatureData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &boundedFeature,
                                          blockLength == BlockLength::noOptionsFeature ? nullptr : &optionsFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, kRate, features);
        ASSERT_NE (instance, nullptr);

        inL.assign (kBlock, 0.0f); inR.assign (kBlock, 0.0f);
        outL.assign (kBlock, 0.0f); outR.assign (kBlock, 0.0f);

        // Control ports at their defaults, as hosts start them: "enabled" at 0 would bypass.
        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
        std::vector<float> defaults (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        for (uint32_t p = 0; p < numPorts; ++p)
            controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        int audioIns = 0, audioOuts = 0;

        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);

            if (lilv_port_is_a (plugin, port, audioClass))
            {
                float* buffer = isInput ? (audioIns++ == 0 ? inL.data() : inR.data())
                                        : (audioOuts++ == 0 ? outL.data() : outR.data());
                lilv_instance_connect_port (instance, p, buffer);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                (isInput ? atomInPort : atomOutPort) = (int) p;
                lilv_instance_connect_port (instance, p, isInput ? (void*) atomIn : (void*) atomOut);
            }
            else
            {
                lilv_instance_connect_port (instance, p, &controls[p]);
            }
        }
        lilv_node_free (audioClass);
        lilv_node_free (inputClass);
        lilv_node_free (atomClass);

        EXPECT_EQ (audioIns, 2);
        EXPECT_EQ (audioOuts, 2);
        ASSERT_GE (atomInPort, 0);
        ASSERT_GE (atomOutPort, 0);
        lilv_instance_activate (instance);
    }

    // One block; `setParam` >= 0 sends patch:Set for that parameter first, `askForValues` a
    // patch:Get.
    void runBlock (int setParam = -1, float value = 0.0f, bool askForValues = false)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, atomIn, sizeof (atomIn));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        if (setParam >= 0)
        {
            const std::string property = std::string (kPluginUri) + ":" + kParamNames[setParam];
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, map (property.c_str()));
            lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        if (askForValues)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Get));
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        // The output sequence's size tells the plug-in how much room it has.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut);
        out->atom.type = map (LV2_ATOM__Chunk);
        out->atom.size = sizeof (atomOut) - sizeof (LV2_Atom);

        lilv_instance_run (instance, kBlock);
    }

    // The bundle's presets by label, their data loaded as a host loads it before use.
    std::map<std::string, std::string> presetsByLabel()
    {
        std::map<std::string, std::string> presets;
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri (world, LILV_NS_RDFS "label");
        LilvNodes* related = lilv_plugin_get_related (plugin, presetClass);
        LILV_FOREACH (nodes, i, related)
        {
            const LilvNode* preset = lilv_nodes_get (related, i);
            lilv_world_load_resource (world, preset);
            LilvNode* name = lilv_world_get (world, preset, label, nullptr);
            EXPECT_NE (name, nullptr) << lilv_node_as_uri (preset);
            if (name != nullptr)
                presets[lilv_node_as_string (name)] = lilv_node_as_uri (preset);
            lilv_node_free (name);
        }
        lilv_nodes_free (related);
        lilv_node_free (label);
        lilv_node_free (presetClass);
        return presets;
    }

    // The values the last block announced with patch:Set, by parameter name.
    std::map<std::string, float> announced()
    {
        std::map<std::string, float> values;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut);
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr || value->type != map (LV2_ATOM__Float))
                continue;
            const LV2_URID id = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
            for (const auto& [uri, mapped] : urids.ids)
                if (mapped == id)
                    values[uri.substr (uri.rfind (':') + 1)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return values;
    }
};
} // namespace

TEST_F (Lv2Host, TwelveParametersByUri)
{
    LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
    LilvNode* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* params = lilv_plugin_get_value (plugin, writable); // also loads the plug-in data
    ASSERT_NE (params, nullptr);
    EXPECT_EQ (lilv_nodes_size (params), 12u);

    for (const char* name : kParamNames)
    {
        const std::string uriText = std::string (kPluginUri) + ":" + name;
        LilvNode* uri = lilv_new_uri (world, uriText.c_str());
        EXPECT_TRUE (lilv_nodes_contains (params, uri)) << uriText;
        LilvNode* found = lilv_world_get (world, uri, label, nullptr);
        ASSERT_NE (found, nullptr) << uriText;
        EXPECT_STREQ (lilv_node_as_string (found), name);
        lilv_node_free (found);
        lilv_node_free (uri);
    }

    lilv_nodes_free (params);
    lilv_node_free (writable);
    lilv_node_free (label);
}

TEST_F (Lv2Host, PatchSetAndAudio)
{
    instantiate();
    if (HasFatalFailure())
        return;

    // Mix 0 through a patch message: after the gain glide the output is the dry input.
    runBlock (0, 0.0f);
    for (int b = 0; b < 200; ++b)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const float t = (float) (b * kBlock + i);
            inL[i] = 0.5f * std::sin (0.031f * t);
            inR[i] = 0.5f * std::sin (0.017f * t);
        }
        runBlock();
    }
    for (int i = 0; i < kBlock; ++i)
    {
        ASSERT_NEAR (outL[i], inL[i], 1e-3f) << i;
        ASSERT_NEAR (outR[i], inR[i], 1e-3f) << i;
    }
}

TEST_F (Lv2Host, AnnouncesItsValuesAtStartOnRequestAndAfterARestore)
{
    instantiate();
    if (HasFatalFailure())
        return;

    // At activation every value goes out once, so a host's controls start where the plug-in is.
    runBlock();
    EXPECT_EQ (announced().size(), 12u);
    runBlock();
    EXPECT_TRUE (announced().empty());

    // A host that asks hears all twelve current values, the one it just changed among them.
    runBlock (0, 0.25f);
    runBlock (-1, 0.0f, true);
    auto values = announced();
    EXPECT_EQ (values.size(), 12u);
    for (const char* name : kParamNames)
        EXPECT_EQ (values.count (name), 1u) << name;
    EXPECT_FLOAT_EQ (values["Mix"], 0.25f);

    // After a state restore the announced values are the restored ones.
    runBlock (2, 0.8f);
    auto getPortValue = [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; };
    LilvState* saved = lilv_state_new_from_instance (plugin, instance, &mapFeatureData, nullptr, nullptr, nullptr, nullptr,
                                                     getPortValue, nullptr, 0, nullptr);
    ASSERT_NE (saved, nullptr);
    runBlock (0, 0.75f);
    runBlock (2, 0.1f);
    lilv_state_restore (saved, instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (saved);
    runBlock();
    values = announced();
    EXPECT_EQ (values.size(), 12u);
    EXPECT_FLOAT_EQ (values["Mix"], 0.25f);
    EXPECT_FLOAT_EQ (values["Decay"], 0.8f);
}

namespace
{
// The factory preset files: name -> the attributes of the document.
std::map<std::string, std::map<std::string, std::string>> factoryPresetFiles()
{
    std::map<std::string, std::map<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (CORVANE_FACTORY_DIR))
    {
        if (! entry.is_regular_file() || entry.path().extension() != ".opreset")
            continue;
        std::ifstream in (entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string document = text.str();
        auto& attributes = files[entry.path().stem().string()];
        const std::regex attribute (R"re(([A-Za-z]+)="([^"]*)")re");
        for (std::sregex_iterator m (document.begin(), document.end(), attribute), end; m != end; ++m)
            attributes[(*m)[1]] = (*m)[2];
    }
    return files;
}
} // namespace

// Ardour and Carla list a plug-in's LV2 presets with lilv: every factory preset is there,
// under its own name, with a state lilv can read.
TEST_F (Lv2Host, ListsEveryFactoryPreset)
{
    const auto files = factoryPresetFiles();
    ASSERT_GE (files.size(), 36u);
    const auto presets = presetsByLabel();
    EXPECT_EQ (presets.size(), files.size());
    for (const auto& [name, attributes] : files)
    {
        const auto found = presets.find (name);
        ASSERT_NE (found, presets.end()) << name << " is not among the bundle's presets";
        LilvNode* uri = lilv_new_uri (world, found->second.c_str());
        LilvState* state = lilv_state_new_from_world (world, &mapFeatureData, uri);
        ASSERT_NE (state, nullptr) << found->second;
        EXPECT_STREQ (lilv_state_get_label (state), name.c_str());
        EXPECT_STREQ (lilv_node_as_uri (lilv_state_get_plugin_uri (state)), kPluginUri);
        EXPECT_EQ (lilv_state_get_num_properties (state), 1u);
        lilv_state_free (state);
        lilv_node_free (uri);
    }
}

// A host applies a preset as Ardour does: the state from the world, restored into the
// running instance. The plug-in then reports the preset's values and plays with them.
TEST_F (Lv2Host, AppliesAFactoryPreset)
{
    instantiate();
    if (HasFatalFailure())
        return;
    runBlock(); // the values at activation: the defaults, fully wet

    // The preset with the least reverb in its mix, so its dry signal shows at once.
    const auto files = factoryPresetFiles();
    ASSERT_FALSE (files.empty());
    auto chosen = files.begin();
    for (auto f = files.begin(); f != files.end(); ++f)
        if (std::stod (f->second.at ("Mix")) < std::stod (chosen->second.at ("Mix")))
            chosen = f;
    const auto& [name, attributes] = *chosen;
    const double mix = std::stod (attributes.at ("Mix"));
    ASSERT_LT (mix, 0.5) << name;

    const auto presets = presetsByLabel();
    ASSERT_EQ (presets.count (name), 1u) << name;
    LilvNode* uri = lilv_new_uri (world, presets.at (name).c_str());
    LilvState* state = lilv_state_new_from_world (world, &mapFeatureData, uri);
    lilv_node_free (uri);
    ASSERT_NE (state, nullptr);
    lilv_state_restore (state, instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (state);

    runBlock();
    auto values = announced();
    EXPECT_EQ (values.size(), 12u);
    for (const char* param : kParamNames)
        EXPECT_EQ (values[param], (float) std::stod (attributes.at (param))) << name << ": " << param;

    // After the mix glide an impulse comes straight through at the preset's dry gain; the
    // default mix let none of it through.
    for (int b = 0; b < 200; ++b)
        runBlock();
    inL[0] = inR[0] = 1.0f;
    runBlock();
    const double dry = std::cos (mix * 3.14159265358979 * 0.5);
    EXPECT_NEAR (outL[0], dry, 1e-3) << name;
    EXPECT_NEAR (outR[0], dry, 1e-3) << name;
}

// What hosts show in their plug-in lists: the class they sort by, the name, the version,
// the licence and the maker.
TEST (Lv2Metadata, DescribedAsAReverbWithVersionLicenceAndMaker)
{
    // As a host sees it: everything on the LV2 path loaded, the system's lv2core among it.
    LilvWorld* world = lilv_world_new();
    const std::string path = std::string (CORVANE_LV2_BUNDLE) + "/..:/usr/lib/lv2";
    LilvNode* pathNode = lilv_new_string (world, path.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, pathNode);
    lilv_node_free (pathNode);
    lilv_world_load_all (world);

    LilvNode* uri = lilv_new_uri (world, kPluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    ASSERT_NE (plugin, nullptr);

    const LilvPluginClass* pluginClass = lilv_plugin_get_class (plugin);
    ASSERT_NE (pluginClass, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), LV2_CORE__ReverbPlugin);
    EXPECT_STREQ (lilv_node_as_string (lilv_plugin_class_get_label (pluginClass)), "Reverb Plugin");

    LilvNode* name = lilv_plugin_get_name (plugin);
    ASSERT_NE (name, nullptr);
    EXPECT_STREQ (lilv_node_as_string (name), "Corvane");
    lilv_node_free (name);

    LilvNode* maker = lilv_plugin_get_author_name (plugin);
    ASSERT_NE (maker, nullptr);
    EXPECT_STREQ (lilv_node_as_string (maker), "Orrery Audio");
    lilv_node_free (maker);

    auto value = [world, plugin] (const char* predicate) -> std::string {
        LilvNode* p = lilv_new_uri (world, predicate);
        LilvNodes* values = lilv_plugin_get_value (plugin, p);
        lilv_node_free (p);
        std::string text = values != nullptr && lilv_nodes_size (values) == 1
                               ? lilv_node_as_string (lilv_nodes_get_first (values)) : "(none or several)";
        lilv_nodes_free (values);
        return text;
    };
    // LV2's version of a plug-in is its minor and micro version; the major one is in the URI.
    EXPECT_EQ (value (LV2_CORE__minorVersion), "6");
    EXPECT_EQ (value (LV2_CORE__microVersion), "3");
    EXPECT_EQ (value ("http://usefulinc.com/ns/doap#license"), "https://spdx.org/licenses/GPL-3.0-or-later");

    LilvNode* release = lilv_new_uri (world, "http://usefulinc.com/ns/doap#release");
    LilvNode* revision = lilv_new_uri (world, "http://usefulinc.com/ns/doap#revision");
    LilvNodes* releases = lilv_plugin_get_value (plugin, release);
    ASSERT_NE (releases, nullptr);
    LilvNode* version = lilv_world_get (world, lilv_nodes_get_first (releases), revision, nullptr);
    ASSERT_NE (version, nullptr);
    EXPECT_STREQ (lilv_node_as_string (version), "1.6.3");
    lilv_node_free (version);
    lilv_nodes_free (releases);
    lilv_node_free (release);
    lilv_node_free (revision);
    lilv_world_free (world);
}

// Two bounces of the same range null, whatever the instance played before the host's reset
// (deactivate, activate): JUCE's client does nothing on activation, so this needs our entry.
TEST_F (Lv2Host, BouncesAfterAResetAreBitIdentical)
{
    instantiate();
    if (HasFatalFailure())
        return;
    runBlock (0, 1.0f);          // Mix 100 %
    runBlock (6, 0.6f);          // ModDepth 60 %
    runBlock (11, 8.0f / 24.0f); // Osmium

    auto bounce = [&] (int idleBlocks) {
        std::uint32_t x = (std::uint32_t) idleBlocks;
        auto next = [&x] { x = x * 1664525u + 1013904223u; return (float) (x >> 8) / 16777216.0f - 0.5f; };
        for (int b = 0; b < idleBlocks; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
                inL[i] = inR[i] = next();
            runBlock();
        }
        lilv_instance_deactivate (instance);
        lilv_instance_activate (instance);

        std::vector<float> out;
        x = 42u;
        for (int b = 0; b < 120; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                inL[i] = b < 20 ? next() : 0.0f;
                inR[i] = b < 20 ? next() : 0.0f;
            }
            runBlock();
            out.insert (out.end(), outL.begin(), outL.end());
            out.insert (out.end(), outR.begin(), outR.end());
        }
        return out;
    };
    const auto first = bounce (3);
    const auto second = bounce (17);
    float peak = 0.0f;
    for (float v : first)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 1e-3f);
    EXPECT_TRUE (first == second);
}

// What a host reads before it loads a plug-in's data: the manifest alone must carry the
// version (hosts pick the newest bundle by it). And no maker address that is really a file.
TEST (Lv2Metadata, VersionInTheManifestAndNoFileAsTheMakersAddress)
{
    LilvWorld* world = lilv_world_new();
    LilvNode* bundle = lilv_new_file_uri (world, nullptr, CORVANE_LV2_BUNDLE "/");
    lilv_world_load_bundle (world, bundle); // the manifest only; the data loads on demand
    lilv_node_free (bundle);

    LilvNode* uri = lilv_new_uri (world, kPluginUri);
    auto inManifest = [world, uri] (const char* predicate) -> std::string {
        LilvNode* p = lilv_new_uri (world, predicate);
        LilvNode* found = lilv_world_get (world, uri, p, nullptr);
        std::string text = found != nullptr ? lilv_node_as_string (found) : "(none)";
        lilv_node_free (found);
        lilv_node_free (p);
        return text;
    };
    EXPECT_EQ (inManifest (LV2_CORE__minorVersion), "6");
    EXPECT_EQ (inManifest (LV2_CORE__microVersion), "3");

    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    ASSERT_NE (plugin, nullptr);
    LilvNode* email = lilv_plugin_get_author_email (plugin);
    EXPECT_EQ (email, nullptr) << lilv_node_as_string (email);
    lilv_node_free (email);
    lilv_node_free (uri);
    lilv_world_free (world);
}

namespace
{
struct BlockLengthForm
{
    const char* name;
    BlockLength form;
};
void PrintTo (const BlockLengthForm& f, std::ostream* os) { *os << f.name; }

struct Lv2BlockLengthForm : Lv2Host, ::testing::WithParamInterface<BlockLengthForm>
{
    // A burst through Chrome at its defaults.
    std::vector<float> render()
    {
        std::vector<float> out;
        for (int b = 0; b < 40; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                const int t = b * kBlock + i;
                inL[i] = t < 1000 ? 0.4f * std::sin (0.05f * (float) t) : 0.0f;
                inR[i] = t < 1000 ? 0.3f * std::cos (0.07f * (float) t) : 0.0f;
            }
            runBlock();
            out.insert (out.end(), outL.begin(), outL.end());
            out.insert (out.end(), outR.begin(), outR.end());
        }
        return out;
    }
};
} // namespace

// Hosts write the block lengths in more than one form; every one that carries a number is
// read, and one that carries none (or no options at all) still instantiates, with a default.
TEST_P (Lv2BlockLengthForm, InstantiatesAndPlaysAsWithAPlainInt)
{
    instantiate();
    if (HasFatalFailure())
        return;
    const auto reference = render();
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    instance = nullptr;

    blockLength = GetParam().form;
    instantiate();
    if (HasFatalFailure())
        return;
    const auto out = render();
    float peak = 0.0f;
    for (float v : reference)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 1e-3f);
    EXPECT_TRUE (out == reference);
}

INSTANTIATE_TEST_SUITE_P (HostForms, Lv2BlockLengthForm,
    ::testing::Values (BlockLengthForm { "IntOf8BytesAsAudacityWritesIt", BlockLength::int8 },
                       BlockLengthForm { "Long", BlockLength::long8 },
                       BlockLengthForm { "Float", BlockLength::float4 },
                       BlockLengthForm { "Double", BlockLength::double8 },
                       BlockLengthForm { "StringIsIgnored", BlockLength::text },
                       BlockLengthForm { "NoBlockLength", BlockLength::none },
                       BlockLengthForm { "NoOptionsFeature", BlockLength::noOptionsFeature }),
    [] (const auto& info) { return std::string (info.param.name); });
