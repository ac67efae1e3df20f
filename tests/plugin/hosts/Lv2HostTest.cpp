// A small LV2 host on lilv: reads the ports from the bundle's description, sets them as hosts
// do, applies presets and states and runs audio through.
#include "JuceBase64.h"
#include "Lv2Ports.h"
#include "ParameterTable.h"
#include "SettingsDocument.h"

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// The URI sessions and presets know it by, written out: it must not change.
const char* kPluginUri = "urn:orrery-audio:corvane";
// Indexed by parameter, in step with kSymbols and the table fillParamTable fills: index 5 is
// "ModRate" here and "mod_rate" there. These are the attribute names looked up in the factory
// preset files, so a reordering of one list alone compares the wrong values.
const char* kParamNames[] = { "Mix", "PreDelay", "Decay", "Size", "Width", "ModRate", "ModDepth",
                              "LowEQFreq", "LowEQGain", "HighEQFreq", "HighEQGain", "Type" };
// The same index also serves as the port index: saveState and restoreState find a symbol here and
// use its position in `controls`. That holds because the control ports come first in the bundle,
// in this order, which the port test checks.
const char* kSymbols[] = { "mix", "predelay", "decay", "size", "width", "mod_rate", "mod_depth",
                           "low_freq", "low_gain", "high_freq", "high_gain", "type" };

// Largest absolute sample, 0 for an empty buffer. Tests that compare two renders also require a
// peak above a threshold, since two silent renders would compare equal and prove nothing.
float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// The host's side of the LV2 URID map: one table per fixture, shared by the plug-in, the forge and
// the state functions, so a URI has the same number in all of them. Entries are never removed,
// which keeps a number valid for the whole test.
struct UridTable
{
    std::map<std::string, LV2_URID> ids;

    // Static with a handle, because the LV2 map feature is a C function pointer plus data; the
    // handle is the UridTable itself. Asking again for a known URI gives the number it already
    // has.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridTable*> (handle)->ids;
        auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        // LV2 reserves 0 for "no URID", so numbering starts at 1: with an empty table the first
        // URI gets 1, the next one 2. The size must be read before the emplace below.
        const auto id = (LV2_URID) ids.size() + 1;
        ids.emplace (uri, id);
        return id;
    }
};

// The digit in a name is the size of the value in bytes. `int8` is therefore an atom Int that
// claims 8 bytes, while `long8` has the matching atom type. `none` passes the options without a
// block length; `noOptionsFeature` passes no options at all.
enum class BlockLength { int4, int8, long8, float4, double8, text, none, noOptionsFeature };

// Fixture that plays the host. SetUp only finds the plug-in's description; a test sets
// `startPorts` or `blockLength` if it needs to, calls instantiate(), and then drives the instance
// with setPort, runBlock and render. The ports stay connected to the buffers below, so these may
// be written between blocks but not resized while an instance lives.
struct Lv2Host : ::testing::Test
{
    // Each run call gets exactly this many frames. The audio buffers have this length too, and it
    // is the maximum the options announce.
    static constexpr int kBlock = 256;
    static constexpr double kRate = 48000.0;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    UridTable urids;
    LV2_URID_Map mapFeatureData { &urids, &UridTable::map };
    // The options hold pointers to these values, not the values themselves. As members they keep
    // their addresses after instantiate() returns.
    int32_t maxBlock = kBlock;
    int32_t minBlock = 1;
    float sampleRate = (float) kRate;
    std::vector<LV2_Options_Option> options;
    // How the block lengths are written; see Lv2BlockLengthForm.
    BlockLength blockLength = BlockLength::int4;
    // The same lengths in the other forms. Only the ones the chosen `blockLength` names are put
    // into the options.
    int64_t maxBlock64 = kBlock, minBlock64 = 1;
    float maxBlockFloat = (float) kBlock;
    double maxBlockDouble = (double) kBlock;
    // Three digits and zeros up to 8 bytes; the option gives the whole array as its size, so the
    // terminator is included.
    char maxBlockText[8] = "256";

    // Filled in instantiate() and connected by address. Tests write the inputs by index before a
    // block and read the outputs after it; the next block overwrites the outputs.
    std::vector<float> inL, inR, outL, outR;
    // One float per port, indexed by port number. The slots of audio and atom ports exist too but
    // are not connected, so that no translation from port number to slot is needed.
    std::vector<float> controls;
    // LV2 requires atoms to be aligned to 64 bits, which a plain byte array would not guarantee.
    alignas (8) uint8_t atomIn[16384] {};
    alignas (8) uint8_t atomOut[16384] {};
    // -1 means not found yet; instantiate() fails the test if either is still negative after its
    // walk over the ports.
    int atomInPort = -1, atomOutPort = -1;
    // Port values a host sets before it activates the instance.
    std::map<int, float> startPorts;

    void SetUp() override
    {
        // Loads the one bundle under test by its path and not whatever is on the LV2 path, so an
        // installed copy of the plug-in cannot be picked up in its place. No instance is made
        // here, because some tests read only the description and others choose options first.
        world = lilv_world_new();
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);

        // The slash at the end matters: lilv takes a bundle as a directory URI, and file names in
        // its manifest are resolved against it.
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, CORVANE_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        LilvNode* uri = lilv_new_uri (world, kPluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        // A fatal failure in SetUp makes googletest skip the test body but still run TearDown,
        // where freeInstance copes with the missing instance.
        ASSERT_NE (plugin, nullptr) << "plug-in " << kPluginUri << " not found in the bundle";
    }

    void TearDown() override
    {
        // The instance goes first, since it was made from a plug-in description that belongs to
        // the world.
        freeInstance();
        lilv_world_free (world);
    }

    void freeInstance()
    {
        // Nothing to do for tests that never instantiated, or for the first call of restart(). The
        // pointer is cleared at the end so that a second call from TearDown does not free twice.
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        instance = nullptr;
    }

    LV2_URID map (const char* uri) { return UridTable::map (&urids, uri); }

    // Builds the options, creates the instance, connects each port and activates, in the order LV2
    // demands: no port may be unconnected when the plug-in runs. It does not free an earlier
    // instance; restart() does that. The assertions return early from here only, so callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    void instantiate()
    {
        const LV2_URID atomInt = map (LV2_ATOM__Int), atomLong = map (LV2_ATOM__Long), atomFloat = map (LV2_ATOM__Float);
        const LV2_URID maxKey = map (LV2_BUF_SIZE__maxBlockLength), minKey = map (LV2_BUF_SIZE__minBlockLength);
        options.clear();
        switch (blockLength)
        {
            // The two cases share the entries: for noOptionsFeature the list is still built, but
            // the feature that would carry it is left out of `features` below.
            case BlockLength::int4:
            case BlockLength::noOptionsFeature:
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (int32_t), atomInt, &maxBlock });
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, minKey, sizeof (int32_t), atomInt, &minBlock });
                break;
            case BlockLength::int8: // Audacity's
                // Atom type Int with a size of 8, where an atom Int normally has 4. The minimum
                // comes first here and the maximum first in the plain form, so a reader that
                // relies on the order is caught as well.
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
            // Only the sample rate is left in the list, so the plug-in has to do without a block
            // length.
            case BlockLength::none:
                break;
        }
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), atomFloat, &sampleRate });
        // An entry with key 0 and a null value ends an LV2 options array; the plug-in gets no
        // count.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        static LV2_Feature mapFeature, optionsFeature, boundedFeature;
        mapFeature = { LV2_URID__map, &mapFeatureData };
        // data() is taken only after the last push_back, because a growing vector may move its
        // entries. The structs are static, so the pointers to them outlive this call.
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        // The feature list ends at its first null pointer. That is why the options come last: when
        // they are replaced by null the list simply ends one entry earlier, whereas in an earlier
        // place the null would hide the features after it.
        const LV2_Feature* features[] = { &mapFeature, &boundedFeature,
                                          blockLength == BlockLength::noOptionsFeature ? nullptr : &optionsFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, kRate, features);
        ASSERT_NE (instance, nullptr);

        inL.assign (kBlock, 0.0f); inR.assign (kBlock, 0.0f);
        outL.assign (kBlock, 0.0f); outR.assign (kBlock, 0.0f);

        // Control ports at their defaults, as hosts start them: "enabled" at 0 would bypass.
        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        // Sized before the loop below connects the slots, as a later reallocation would leave the
        // plug-in with dangling pointers. It also puts the ports back to their defaults on a
        // restart, so values from setPort do not survive one; use `startPorts` for those.
        controls.assign (numPorts, 0.0f);
        std::vector<float> defaults (numPorts, 0.0f);
        // lilv writes NaN for a port without a default, such as an audio port, and the loop below
        // turns that into 0. The minimum and maximum are not wanted, hence the nulls.
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        for (uint32_t p = 0; p < numPorts; ++p)
            controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        // The first audio port of each direction becomes the left channel, later ones the right. A
        // third would silently share the right buffer, which the counts checked after the loop
        // reveal.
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
                // Whatever is neither audio nor atom is taken as a control port and reads its own
                // slot of `controls` directly.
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
        // After the defaults, so these win, and before the activation, so the plug-in finds them
        // already there when it starts. Writing the slot is enough because the port is connected
        // to it.
        for (const auto& [index, plain] : startPorts)
            controls[(size_t) index] = plain;
        lilv_instance_activate (instance);
    }

    // One block; `message` (if given) writes into the control sequence first.
    template <typename Message = std::nullptr_t>
    void runBlock (Message message = nullptr)
    {
        // The input sequence is forged anew for each block. Without a message it is empty, so a
        // message sent in one block is not delivered again in the next.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, atomIn, sizeof (atomIn));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        // Decided at compile time: a nullptr_t cannot be called, so with an ordinary `if` the
        // plain runBlock() would not compile.
        if constexpr (! std::is_same_v<Message, std::nullptr_t>)
            message (forge);
        lv2_atom_forge_pop (&forge, &sequence);

        // The output sequence's size tells the plug-in how much room it has.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut);
        // The header is set again for each block, because the plug-in replaces it with that of the
        // sequence it wrote. The room offered is the buffer without the 8-byte atom header: 16384
        // - 8 = 16376 bytes.
        out->atom.type = map (LV2_ATOM__Chunk);
        out->atom.size = sizeof (atomOut) - sizeof (LV2_Atom);

        lilv_instance_run (instance, kBlock);
    }

    // Takes effect at the next runBlock, when the plug-in reads the connected slot. The value is
    // passed on unchecked, which the tests with out-of-range values and NaN depend on.
    void setPort (int index, float plain) { controls[(size_t) index] = plain; }

    // A patch message for one of the plug-in's own settings, or a patch:Get when `key` is null.
    auto patch (const char* key, std::function<void (LV2_Atom_Forge&)> value = {})
    {
        // Nothing is written yet: the closure runs inside runBlock, once the sequence is open. It
        // keeps `key` as a pointer, so the string must live until then, and a non-null key needs a
        // `value` too, since calling an empty std::function throws.
        return [this, key, value] (LV2_Atom_Forge& forge)
        {
            // Each event in a sequence starts with its time stamp, here frame 0 of the block. The
            // object has to follow it directly.
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, map (key != nullptr ? LV2_PATCH__Set : LV2_PATCH__Get));
            if (key != nullptr)
            {
                lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, map (key));
                lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
                value (forge);
            }
            lv2_atom_forge_pop (&forge, &object);
        };
    }

    // What the last block said on the notify port: property name -> value as text.
    std::map<std::string, std::string> notified()
    {
        std::map<std::string, std::string> values;
        // Reads the buffer the plug-in filled, so it must be called before the next runBlock. If a
        // property is reported twice in a block, the later value wins.
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut);
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            // Only a patch:Set that has both a property and a value counts; lv2_atom_object_get
            // leaves a pointer null when its key is absent.
            if (object->body.otype != map (LV2_PATCH__Set) || property == nullptr || value == nullptr)
                continue;
            const LV2_URID id = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
            // Stays empty for a value that is not a string, bool or int. The property is then
            // still listed, so a comparison with the expected settings fails on it instead of
            // missing it.
            std::string text;
            if (value->type == map (LV2_ATOM__String))
                text = (const char*) LV2_ATOM_BODY_CONST (value);
            else if (value->type == map (LV2_ATOM__Bool))
                text = reinterpret_cast<const LV2_Atom_Bool*> (value)->body ? "true" : "false";
            else if (value->type == map (LV2_ATOM__Int))
                text = std::to_string (reinterpret_cast<const LV2_Atom_Int*> (value)->body);
            // Goes from the number back to the URI by searching the table, then keeps what follows
            // the '#': a URI ending in "#mixLock" is listed as "mixLock". Without a '#', rfind
            // gives npos, npos + 1 wraps to 0 and the whole URI is the name.
            for (const auto& [uri, mapped] : urids.ids)
                if (mapped == id)
                    values[uri.substr (uri.rfind ('#') + 1)] = text;
        }
        return values;
    }

    // The plug-in's settings that are no port, as it reports them when asked.
    std::map<std::string, std::string> askSettings()
    {
        // Expects the answer in the same block as the question. The block also plays whatever is
        // in the input buffers, so asking moves the audio on by 256 frames.
        runBlock (patch (nullptr));
        return notified();
    }

    // `blocks` blocks of a test signal (a burst, then silence), both channels.
    std::vector<float> render (int blocks = 60)
    {
        // Each block adds 256 left samples and then 256 right ones, not interleaved frames. Sample
        // i of channel ch in block b is at b * 512 + ch * 256 + i, and the default 60 blocks give
        // 30720 floats.
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                // Starts at 0 in each call, so two renders get the same input, while the plug-in
                // keeps its state from before. The burst is 3000 frames, 62.5 ms, and ends within
                // the twelfth block; a shorter render stops in the middle of it. The channels
                // differ in level and pitch, so swapping them would show.
                const int t = b * kBlock + i;
                inL[i] = t < 3000 ? 0.4f * std::sin (0.05f * (float) t) : 0.0f;
                inR[i] = t < 3000 ? 0.3f * std::cos (0.07f * (float) t) : 0.0f;
            }
            runBlock();
            out.insert (out.end(), outL.begin(), outL.end());
            out.insert (out.end(), outR.begin(), outR.end());
        }
        return out;
    }

    // A fresh instance, in place of the one there is, if any.
    void restart()
    {
        // Puts the ports back to their defaults plus `startPorts`. Settings that are no port are
        // lost with the old instance, which the state tests use to show that a restore brings them
        // back.
        freeInstance();
        instantiate();
    }

    // Asks the instance for its state and collects the port values through a callback, as lilv
    // leaves those to the host. The caller owns the result and frees it with lilv_state_free.
    static LilvState* saveState (const LilvPlugin* plugin, LilvInstance* instance, LV2_URID_Map* map, std::vector<float>& controls)
    {
        auto getPortValue = [] (const char* symbol, void* data, uint32_t* size, uint32_t* type) -> const void* {
            // lilv takes a plain function pointer, so the lambda may capture nothing; the values
            // and the URID of the float type travel through the data pointer as a pair.
            auto& host = *static_cast<std::pair<std::vector<float>*, LV2_URID>*> (data);
            for (int i = 0; i < corvane::kNumParams; ++i)
                if (std::strcmp (symbol, kSymbols[i]) == 0)
                {
                    *size = sizeof (float);
                    *type = host.second;
                    return &(*host.first)[(size_t) i];
                }
            // Null for a symbol that is not one of the parameters: there is no value to give for
            // it.
            return nullptr;
        };
        std::pair<std::vector<float>*, LV2_URID> data { &controls, map->map (map->handle, LV2_ATOM__Float) };
        // The four nulls are directories for files that belong to a state, and none are used here.
        // The 0 and the last null stand for no flags and no extra features.
        return lilv_state_new_from_instance (plugin, instance, map, nullptr, nullptr, nullptr, nullptr, getPortValue, &data, 0, nullptr);
    }

    // A state or preset applied as hosts apply them: the port values it holds, then its state.
    void restoreState (const LilvState* state)
    {
        // Writes only into `controls`, and the running instance sees the new values at its next
        // block. Unknown symbols and values that are not 4 bytes long are skipped, leaving the
        // port as it was.
        auto setPortValue = [] (const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
            auto& controls = *static_cast<std::vector<float>*> (data);
            for (int i = 0; i < corvane::kNumParams; ++i)
                if (std::strcmp (symbol, kSymbols[i]) == 0 && size == sizeof (float))
                    std::memcpy (&controls[(size_t) i], value, sizeof (float));
        };
        lilv_state_restore (state, instance, setPortValue, &controls, 0, nullptr);
    }

    // A state given as turtle text, restored as a host restores a session's.
    void restoreStateText (const char* turtle)
    {
        // Text that gives no state is a fatal failure, which ends only this function; callers need
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        LilvState* state = lilv_state_new_from_string (world, &mapFeatureData, turtle);
        ASSERT_NE (state, nullptr);
        restoreState (state);
        lilv_state_free (state);
    }

    // The bundle's presets by label, their data loaded as a host loads it before use.
    std::map<std::string, std::string> presetsByLabel()
    {
        // Maps label to URI. Presets with the same label fall together into one entry, so the
        // comparison of the count with the number of preset files also catches a doubled label.
        std::map<std::string, std::string> presets;
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri (world, LILV_NS_RDFS "label");
        LilvNodes* related = lilv_plugin_get_related (plugin, presetClass);
        LILV_FOREACH (nodes, i, related)
        {
            const LilvNode* preset = lilv_nodes_get (related, i);
            lilv_world_load_resource (world, preset);
            LilvNode* name = lilv_world_get (world, preset, label, nullptr);
            // A preset without a label is reported and left out, and the others are still
            // collected.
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

};
} // namespace

namespace
{
// Row i describes port i, so the order of the rows is part of what is tested. A null unit means
// the port must have no unit at all, not that it is left unchecked.
struct PortRow
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit; // the units: name, or null
    bool logarithmic;
};

// What a host shows; written out here, not taken from the plug-in's table, so a drift shows.
constexpr PortRow kPortRows[] = {
    { "mix", "Mix", 0, 100, 100, "pc", false },
    { "predelay", "Pre-delay", 0, 500, 0, "ms", false },
    { "decay", "Decay", 0.5f, 30, 3, "s", true },
    { "size", "Size", 0, 200, 100, "pc", false },
    { "width", "Width", 0, 200, 100, "pc", false },
    { "mod_rate", "Mod Rate", 0.05f, 5, 0.5f, "hz", true },
    { "mod_depth", "Mod Depth", 0, 100, 0, "pc", false },
    { "low_freq", "Low EQ Freq", 20, 2000, 700, "hz", true },
    { "low_gain", "Low EQ Gain", -12, 12, 0, "db", false },
    { "high_freq", "High EQ Freq", 200, 20000, 10000, "hz", true },
    { "high_gain", "High EQ Gain", -12, 12, 0, "db", false },
    { "type", "Type", 1, 12, 1, nullptr, false },
};
// The entry at index t belongs to the port value t + 1: "Osmium" is at index 7, and the tests
// choose it with 8.
const char* kPlates[] = { "Chrome", "Steel", "Cobalt", "Brass", "Copper", "Aluminum",
                          "Unobtanium", "Osmium", "Adamantium", "Titanium", "Radium", "Lithium" };
} // namespace

// Reads only the description; no instance is made. The 18 ports are the 12 parameters, two audio
// inputs, two audio outputs and the two message ports. Hosts and the helpers above go by index and
// symbol, so a moved or renamed port would upset both.
TEST_F (Lv2Host, TwelveControlPortsInPlainUnitsThenAudioThenMessages)
{
    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), 18u);
    LilvNode* unitNode = lilv_new_uri (world, "http://lv2plug.in/ns/extensions/units#unit");
    LilvNode* logarithmic = lilv_new_uri (world, "http://lv2plug.in/ns/ext/port-props#logarithmic");
    LilvNode* integer = lilv_new_uri (world, LV2_CORE__integer);
    LilvNode* enumeration = lilv_new_uri (world, LV2_CORE__enumeration);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

    for (uint32_t i = 0; i < 12; ++i)
    {
        const PortRow& row = kPortRows[i];
        SCOPED_TRACE (row.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, controlClass) && lilv_port_is_a (plugin, port, inputClass));
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), row.symbol);
        LilvNode* name = lilv_port_get_name (plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), row.name);
        lilv_node_free (name);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (plugin, port, &def, &min, &max);
        // Stops before the floats are read from nodes that are not there, should the description
        // lack one of the three.
        ASSERT_TRUE (def && min && max);
        EXPECT_FLOAT_EQ (lilv_node_as_float (min), row.minimum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (max), row.maximum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (def), row.defaultValue);
        lilv_node_free (def);
        lilv_node_free (min);
        lilv_node_free (max);

        // lilv returns null when the port has no such value, which is just what a row without a
        // unit expects. lilv_nodes_free accepts that null.
        LilvNodes* units = lilv_port_get_value (plugin, port, unitNode);
        if (row.unit == nullptr)
            EXPECT_EQ (units, nullptr);
        else
        {
            ASSERT_NE (units, nullptr);
            EXPECT_EQ (std::string (lilv_node_as_uri (lilv_nodes_get_first (units))),
                       std::string ("http://lv2plug.in/ns/extensions/units#") + row.unit);
        }
        lilv_nodes_free (units);
        EXPECT_EQ (lilv_port_has_property (plugin, port, logarithmic), row.logarithmic);
        // Only Type is a whole-number choice from a list. The other ports must lack both
        // properties, or a host would offer them in steps.
        const bool choice = i == corvane::kType;
        EXPECT_EQ (lilv_port_has_property (plugin, port, integer), choice);
        EXPECT_EQ (lilv_port_has_property (plugin, port, enumeration), choice);
    }

    // Type lists the plates by name, in the order of the parameter, from 1.
    LilvScalePoints* points = lilv_port_get_scale_points (plugin, lilv_plugin_get_port_by_index (plugin, corvane::kType));
    ASSERT_NE (points, nullptr);
    // Keyed by value, so two plates with the same number collapse into one entry and the size
    // check fails. Looking up by float is exact here, because whole numbers from 1 to 12 have
    // exact floats.
    std::map<float, std::string> byValue;
    LILV_FOREACH (scale_points, it, points)
    {
        const LilvScalePoint* point = lilv_scale_points_get (points, it);
        byValue[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
    }
    lilv_scale_points_free (points);
    ASSERT_EQ (byValue.size(), 12u);
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ (byValue[(float) (t + 1)], kPlates[t]) << t + 1;

    const char* rest[] = { "in_l", "in_r", "out_l", "out_r", "control", "notify" };
    for (uint32_t i = 12; i < 18; ++i)
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, i))), rest[i - 12]);

    for (LilvNode* n : { unitNode, logarithmic, integer, enumeration, controlClass, inputClass })
        lilv_node_free (n);
}

// Checks the dry path alone. Input and output of the same block are compared, so a delay added to
// the dry signal would fail as well as a wrong gain.
TEST_F (Lv2Host, MixPortAtZeroPassesTheInput)
{
    ASSERT_NO_FATAL_FAILURE (instantiate());

    // Mix 0 set while playing: after the gain glide the output is the dry input.
    setPort (corvane::kMix, 0.0f);
    // 200 blocks are 51200 frames, a little over a second at 48 kHz, which gives the glide from
    // the default mix time to finish. The phase runs on across blocks, so there are no clicks to
    // feed the reverb.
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
    // Only the last block is looked at. The assertion stops at the first bad sample instead of
    // reporting up to 512 of them.
    for (int i = 0; i < kBlock; ++i)
    {
        ASSERT_NEAR (outL[i], inL[i], 1e-3f) << i;
        ASSERT_NEAR (outR[i], inR[i], 1e-3f) << i;
    }
}

namespace
{
// Writes the input file for the render tool. `right` must be at least as long as `left`, whose
// length sets the number of frames. Numbers go out in the machine's own byte order, and WAV
// expects little-endian.
void writeFloatWav (const std::string& path, const std::vector<float>& left, const std::vector<float>& right, int rate)
{
    std::ofstream out (path, std::ios::binary);
    auto u32 = [&] (uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&] (uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    // Two channels of 4 bytes make 8 bytes a frame: 15360 frames give 122880 bytes of data and a
    // RIFF size of 122916, the 36 being the header bytes after the size field.
    const uint32_t bytes = (uint32_t) left.size() * 8;
    out.write ("RIFF", 4); u32 (36 + bytes); out.write ("WAVEfmt ", 8);
    // The format chunk: 16 bytes long, format 3 for IEEE float, 2 channels, the rate, bytes per
    // second (384000 at 48 kHz), 8 bytes a frame and 32 bits a sample.
    u32 (16); u16 (3); u16 (2); u32 ((uint32_t) rate); u32 ((uint32_t) rate * 8); u16 (8); u16 (32);
    out.write ("data", 4); u32 (bytes);
    for (size_t i = 0; i < left.size(); ++i)
    {
        out.write (reinterpret_cast<const char*> (&left[i]), 4);
        out.write (reinterpret_cast<const char*> (&right[i]), 4);
    }
}

// A 32-bit float stereo WAV as corvane-render writes it: interleaved frames.
std::vector<float> readFloatWav (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // Walks the chunks from just after the 12-byte RIFF header until "data" turns up, so other
    // chunks may come before it.
    size_t pos = 12;
    while (pos + 8 <= bytes.size())
    {
        uint32_t size;
        std::memcpy (&size, bytes.data() + pos + 4, 4);
        if (bytes.compare (pos, 4, "data") == 0)
        {
            std::vector<float> samples (size / 4);
            std::memcpy (samples.data(), bytes.data() + pos + 8, samples.size() * 4);
            return samples;
        }
        // A RIFF chunk of odd length is followed by a padding byte that its size does not count: a
        // chunk of 5 bytes moves the position by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    // No data chunk, or no such file. The caller's check on the number of samples then fails.
    return {};
}

// One setting said twice: `ports` for the plug-in and `options` for the command line. The two must
// agree, or the renders differ for no fault of the plug-in.
struct RenderCase
{
    const char* name;
    std::vector<std::pair<int, float>> ports;
    std::string options;
};
} // namespace

// Ports set as a host sets them render what corvane-render renders at the same settings, and
// every case sounds different from the defaults.
TEST_F (Lv2Host, PortSettingsRenderAsCorvaneRenderAtTheSameSettings)
{
    const std::vector<RenderCase> cases = {
        { "decay 4", { { corvane::kDecay, 4.0f } }, "--decay 4" },
        { "Osmium, half mix, pre-delay", { { corvane::kType, 8.0f }, { corvane::kMix, 50.0f }, { corvane::kPreDelay, 20.0f } },
          "--type osmium --mix 50 --predelay 20" },
        { "EQ, size, modulation",
          { { corvane::kHighEqGain, -6.0f }, { corvane::kLowEqFreq, 150.0f }, { corvane::kModDepth, 30.0f }, { corvane::kSize, 150.0f },
            { corvane::kModRate, 2.0f }, { corvane::kWidth, 40.0f }, { corvane::kLowEqGain, 3.0f }, { corvane::kHighEqFreq, 5000.0f } },
          "--high-gain -6 --low-freq 150 --mod-depth 30 --size 150 --mod-rate 2 --width 40 --low-gain 3 --high-freq 5000" },
    };
    ASSERT_NO_FATAL_FAILURE (instantiate());
    // Taken with the ports at their defaults, as the sound each case must differ from.
    const auto defaults = render();
    const std::string dir = ::testing::TempDir() + "corvane-lv2-render";
    std::filesystem::create_directories (dir);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startPorts.clear();
        for (const auto& [index, plain] : c.ports)
            startPorts[index] = plain;
        // The values go in as start values before the activation, so the plug-in starts with them
        // as the command-line tool does, without a glide from the defaults in the comparison.
        ASSERT_NO_FATAL_FAILURE (restart());
        std::vector<float> left, right;
        const auto lv2 = render();
        // Makes the input again with the formula that render() uses, for as many blocks as it
        // played: 30720 / 512 = 60. The two formulas have to stay the same, or the tool gets
        // another signal than the plug-in.
        for (size_t b = 0; b < lv2.size() / (2 * kBlock); ++b)
            for (int i = 0; i < kBlock; ++i)
            {
                const int t = (int) b * kBlock + i;
                left.push_back (t < 3000 ? 0.4f * std::sin (0.05f * (float) t) : 0.0f);
                right.push_back (t < 3000 ? 0.3f * std::cos (0.07f * (float) t) : 0.0f);
            }
        writeFloatWav (dir + "/in.wav", left, right, (int) kRate);
        // The same block size as the host here, and no tail, so both sides process the same frames
        // in the same portions.
        const std::string command = std::string (CORVANE_RENDER) + " --quiet --block 256 --tail 0 " + c.options + " " + dir
                                    + "/in.wav " + dir + "/out.wav";
        ASSERT_EQ (std::system (command.c_str()), 0) << command;
        const auto rendered = readFloatWav (dir + "/out.wav");
        ASSERT_GE (rendered.size(), left.size() * 2);

        double diff = 0.0, change = 0.0;
        for (size_t b = 0; b < lv2.size() / (2 * kBlock); ++b)
            for (int i = 0; i < kBlock; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    // The two results are laid out differently: the plug-in's in blocks of 256
                    // left then 256 right, the file's in interleaved frames. For b = 1, i = 2, ch
                    // = 1 the frame is 258, the plug-in's sample is at 512 + 256 + 2 = 770 and the
                    // file's at 258 * 2 + 1 = 517.
                    const size_t frame = b * kBlock + (size_t) i;
                    const float ours = lv2[b * 2 * kBlock + (size_t) (ch * kBlock + i)];
                    diff = std::max (diff, (double) std::abs (ours - rendered[frame * 2 + (size_t) ch]));
                    change = std::max (change, (double) std::abs (ours - defaults[b * 2 * kBlock + (size_t) (ch * kBlock + i)]));
                }
        // Agreement alone would not do: if both sides ignored a setting they would still match.
        // The second check demands an audible change from the defaults.
        EXPECT_LT (diff, 1e-5) << command;
        EXPECT_GT (change, 1e-3);
    }
}

// Port values are outside input: what is not a number is ignored and the rest is clamped.
TEST_F (Lv2Host, PortValuesOutsideTheRangeAreClampedAndNonNumbersIgnored)
{
    // From `start`, the port set to `given` plays as the port set to `same`.
    struct Case { const char* name; int index; float start, given, same; };
    const float inf = std::numeric_limits<float>::infinity();
    // For the clamped cases `start` differs from `same`, so a plug-in that ignored the value would
    // fail: decay 99 has to play as 30, not stay at 8. For NaN and infinity `same` equals `start`,
    // since there ignoring is what is wanted.
    const Case cases[] = {
        { "decay above", corvane::kDecay, 8.0f, 99.0f, 30.0f },
        { "decay below", corvane::kDecay, 8.0f, -5.0f, 0.5f },
        { "type past the list", corvane::kType, 5.0f, 40.0f, 12.0f },
        { "type below", corvane::kType, 5.0f, -3.0f, 1.0f },
        { "mix NaN", corvane::kMix, 50.0f, std::numeric_limits<float>::quiet_NaN(), 50.0f },
        { "size infinite", corvane::kSize, 60.0f, inf, 60.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> outs[2];
        // Two runs that differ only in the value set halfway: first `given`, then `same`. Each
        // begins with a new instance, so nothing carries over from the other.
        for (int k = 0; k < 2; ++k)
        {
            startPorts = { { c.index, c.start } };
            ASSERT_NO_FATAL_FAILURE (restart());
            // Plays a little first, so that `start` is in use when the second value arrives and
            // there is an earlier value to fall back on.
            render (4);
            setPort (c.index, k == 0 ? c.given : c.same);
            outs[k] = render (40);
        }
        // Compared exactly, sample by sample. A NaN that reached the output would fail this too,
        // since NaN is not equal to itself.
        EXPECT_TRUE (outs[0] == outs[1]);
    }
}

// A host saves the ports and the plug-in's state; a new instance restores both: the settings
// no port holds come back as the UI set them.
TEST_F (Lv2Host, StateRoundTripWithTheSettingsThatAreNoPort)
{
    ASSERT_NO_FATAL_FAILURE (instantiate());
    setPort (corvane::kDecay, 7.0f);
    setPort (corvane::kType, 3.0f);
    // Each setting is sent in a block of its own, as the UI would send it. The 8 is the length of
    // "My Plate" without its terminator.
    runBlock (patch (corvane::lv2::kPresetNameUri, [] (LV2_Atom_Forge& f) { lv2_atom_forge_string (&f, "My Plate", 8); }));
    runBlock (patch (corvane::lv2::kMixLockUri, [] (LV2_Atom_Forge& f) { lv2_atom_forge_bool (&f, true); }));
    runBlock (patch (corvane::lv2::kUiWidthUri, [] (LV2_Atom_Forge& f) { lv2_atom_forge_int (&f, 990); }));
    runBlock (patch (corvane::lv2::kUiHeightUri, [] (LV2_Atom_Forge& f) { lv2_atom_forge_int (&f, 522); }));
    const std::map<std::string, std::string> expected { { "presetName", "My Plate" }, { "mixLock", "true" },
                                                        { "uiWidth", "990" }, { "uiHeight", "522" } };
    // The maps must be equal as a whole, so a setting missing from the answer or an extra one
    // fails, not only a wrong value.
    EXPECT_EQ (askSettings(), expected);

    LilvState* saved = saveState (plugin, instance, &mapFeatureData, controls);
    ASSERT_NE (saved, nullptr);
    // The reverse of the map feature, needed to write the state as text with URIs in place of
    // numbers. The pointer it returns stays valid because a std::map does not move its keys when
    // others are added.
    LV2_URID_Unmap unmap { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID id) -> const char* {
        for (const auto& [uri, mapped] : static_cast<UridTable*> (h)->ids)
            if (mapped == id)
                return uri.c_str();
        return nullptr;
    } };
    char* text = lilv_state_to_string (world, &mapFeatureData, &unmap, saved, "urn:corvane:test:saved", nullptr);
    lilv_state_free (saved);
    ASSERT_NE (text, nullptr);
    // Rendered before the old instance goes, after nothing but silent blocks; the restored one has
    // to match it exactly.
    const auto reference = render();

    ASSERT_NO_FATAL_FAILURE (restart());
    // Shows that a new instance does not have the settings by itself, so finding them after the
    // restore means that the state brought them.
    EXPECT_NE (askSettings(), expected);
    // Copied so that the text from lilv can be freed at once, before an assertion that may leave
    // the test early.
    const std::string savedText (text);
    lilv_free (text);
    ASSERT_NO_FATAL_FAILURE (restoreStateText (savedText.c_str()));
    EXPECT_EQ (controls[corvane::kDecay], 7.0f);
    EXPECT_EQ (controls[corvane::kType], 3.0f);
    EXPECT_EQ (askSettings(), expected);
    // Restoring and asking took place while the instance was active and had started from the
    // defaults. The reset lets the render begin afresh with the restored values, as the exact
    // comparison needs.
    lilv_instance_deactivate (instance);
    lilv_instance_activate (instance);
    EXPECT_TRUE (render() == reference);
}

// Sessions and presets saved by the JUCE-based LV2 keep the whole state as base64 text under
// its own key. They restore: the sound, the preset name, the mix lock and the editor size.
TEST_F (Lv2Host, AStateOfTheJuceBasedLv2Restores)
{
    ASSERT_NO_FATAL_FAILURE (instantiate());
    // The same settings as a host applies the new preset: port values.
    const auto presets = presetsByLabel();
    ASSERT_EQ (presets.count ("Ballad Vocal Plate"), 1u);
    LilvNode* uri = lilv_new_uri (world, presets.at ("Ballad Vocal Plate").c_str());
    LilvState* preset = lilv_state_new_from_world (world, &mapFeatureData, uri);
    lilv_node_free (uri);
    ASSERT_NE (preset, nullptr);
    restoreState (preset);
    lilv_state_free (preset);
    // Lets the instance take the new port values in a block before the reset, so that the render
    // starts from them.
    runBlock();
    lilv_instance_deactivate (instance);
    lilv_instance_activate (instance);
    const auto expected = render();

    // A session the old LV2 saved, with the ports at their defaults as such a session has them.
    startPorts.clear();
    // The new instance has the default ports again, so the preset's sound can now come only from
    // the saved session.
    ASSERT_NO_FATAL_FAILURE (restart());
    std::ifstream file (CORVANE_FIXTURE_DIR "/lv2-juce-session.ttl");
    const std::string session ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    ASSERT_NO_FATAL_FAILURE (restoreStateText (session.c_str()));
    const std::map<std::string, std::string> settings { { "presetName", "Ballad Vocal Plate" }, { "mixLock", "false" },
                                                        { "uiWidth", "825" }, { "uiHeight", "435" } };
    EXPECT_EQ (askSettings(), settings);
    lilv_instance_deactivate (instance);
    lilv_instance_activate (instance);
    const auto restored = render();
    double diff = 0.0, peak = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        diff = std::max (diff, (double) std::abs (expected[i] - restored[i]));
        peak = std::max (peak, (double) std::abs (expected[i]));
    }
    EXPECT_GT (peak, 1e-2);
    // Relative to the peak and not bit for bit, since the values arrive by two routes, as port
    // numbers and as a stored state: at a peak of 0.2 a difference of up to 0.00002 passes. The
    // check above it rules out two silent renders.
    EXPECT_LT (diff, 1e-4 * peak);

    // The settings that are no parameter, from a chunk of the same form.
    corvane::SettingsDocument doc;
    // The ampersand checks that a special character in the name survives the writing and reading
    // of the chunk. These values also differ from the session's, so the settings restored just
    // before cannot satisfy the check.
    doc.presetName = "Locked & Large";
    doc.mixLock = true;
    doc.uiWidth = 990;
    doc.uiHeight = 522;
    // Puts a freshly written chunk into a minimal state for this plug-in, under the key of the old
    // format. It goes into the instance that is already running, so it also has to replace what
    // was restored before.
    const std::string turtle = "<urn:corvane:test:old> a <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                               " <http://lv2plug.in/ns/lv2core#appliesTo> <" + std::string (kPluginUri) + "> ;\n"
                               " <http://lv2plug.in/ns/ext/state#state> [ <" + corvane::lv2::kJuceStateUri + "> \""
                               + corvane::lv2::encodeJuceBase64 (corvane::writeStateChunk (doc)) + "\" ] .\n";
    ASSERT_NO_FATAL_FAILURE (restoreStateText (turtle.c_str()));
    const std::map<std::string, std::string> lockedSettings { { "presetName", "Locked & Large" }, { "mixLock", "true" },
                                                              { "uiWidth", "990" }, { "uiHeight", "522" } };
    EXPECT_EQ (askSettings(), lockedSettings);
}

namespace
{
// The factory preset files: name -> the attributes of the document.
std::map<std::string, std::map<std::string, std::string>> factoryPresetFiles()
{
    // Searches the folder with its subfolders; the file name without its extension becomes the
    // preset's name. Files of the same name in two subfolders would share one entry.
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
        // Finds name="value" pairs anywhere in the text and does not parse the document:
        // Mix="0.35" is stored as "0.35" under "Mix". If a name occurs more than once the last
        // value counts, and escaped characters stay escaped.
        const std::regex attribute (R"re(([A-Za-z]+)="([^"]*)")re");
        for (std::sregex_iterator m (document.begin(), document.end(), attribute), end; m != end; ++m)
            attributes[(*m)[1]] = (*m)[2];
    }
    return files;
}
} // namespace

// Ardour and Carla list a plug-in's LV2 presets with lilv: every factory preset is there,
// under its own name, with a state lilv can read.
// Each preset's port values are written short (30, not 29.999998), but each must still give
// the plug-in exactly the value the preset file holds.
TEST_F (Lv2Host, ListsEveryFactoryPreset)
{
    const auto files = factoryPresetFiles();
    // Without a lower bound an empty folder would let the loop below pass without checking a
    // single preset.
    ASSERT_GE (files.size(), 36u);
    const auto presets = presetsByLabel();
    // Together with the search for each file's name below, equal counts mean that the bundle has
    // no preset beyond the files.
    EXPECT_EQ (presets.size(), files.size());
    corvane::ParamSpec table[corvane::kNumParams];
    corvane::fillParamTable (table);
    for (const auto& [name, attributes] : files)
    {
        const auto found = presets.find (name);
        ASSERT_NE (found, presets.end()) << name << " is not among the bundle's presets";
        LilvNode* uri = lilv_new_uri (world, found->second.c_str());
        LilvState* state = lilv_state_new_from_world (world, &mapFeatureData, uri);
        ASSERT_NE (state, nullptr) << found->second;
        EXPECT_STREQ (lilv_state_get_label (state), name.c_str());
        EXPECT_STREQ (lilv_node_as_uri (lilv_state_get_plugin_uri (state)), kPluginUri);
        EXPECT_EQ (lilv_state_get_num_properties (state), 1u); // the preset name
        std::map<std::string, float> ports;
        lilv_state_emit_port_values (
            state,
            [] (const char* symbol, void* values, const void* value, uint32_t size, uint32_t) {
                if (size == sizeof (float))
                    (*static_cast<std::map<std::string, float>*> (values))[symbol] = *static_cast<const float*> (value);
            },
            &ports);
        EXPECT_EQ (ports.size(), 12u) << name;
        for (int i = 0; i < corvane::kNumParams; ++i)
        {
            const auto attribute = attributes.find (kParamNames[i]);
            if (attribute == attributes.end() || ports.count (kSymbols[i]) == 0)
                continue; // the preset leaves it at its default
            // The file holds normalised values and the port plain ones. plainFor converts, and
            // portValue then gives the number the port is expected to carry.
            const float exact = corvane::lv2::portValue (i, table[i].plainFor ((float) std::stod (attribute->second)));
            // Both are converted back before the exact comparison, so what counts is the value the
            // plug-in works with, not how the decimal number was written.
            EXPECT_EQ (table[i].toNormalised (ports[kSymbols[i]]), table[i].toNormalised (exact))
                << name << ": " << kSymbols[i] << " " << ports[kSymbols[i]] << " for " << exact;
        }
        lilv_state_free (state);
        lilv_node_free (uri);
    }
}

// A host applies a preset as Ardour does: the port values and the state from the world, into
// the running instance. The ports take the preset's plain values, the plug-in its name, and it
// plays with them.
TEST_F (Lv2Host, AppliesAFactoryPreset)
{
    ASSERT_NO_FATAL_FAILURE (instantiate());
    runBlock(); // the defaults, fully wet

    // The preset with the least reverb in its mix, so its dry signal shows at once.
    const auto files = factoryPresetFiles();
    ASSERT_FALSE (files.empty());
    auto chosen = files.begin();
    // A strict comparison, so the first name in order wins a tie. A preset file without "Mix"
    // makes at() throw, which fails the test.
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
    restoreState (state);
    lilv_state_free (state);

    // Each port holds the plain value the file's normalised value stands for.
    corvane::ParamSpec table[corvane::kNumParams];
    corvane::fillParamTable (table);
    for (int i = 0; i < corvane::kNumParams; ++i)
    {
        const float plain = corvane::lv2::portValue (i, table[i].plainFor ((float) std::stod (attributes.at (kParamNames[i]))));
        // The tolerance grows with the value, as the precision of a float does: 0.01 for 10000 Hz,
        // but never less than 0.000001 for values up to 1.
        EXPECT_NEAR (controls[(size_t) i], plain, 1e-6 * std::max (1.0f, std::abs (plain))) << name << ": " << kSymbols[i];
    }
    EXPECT_EQ (askSettings()["presetName"], name);

    // After the mix glide an impulse comes straight through at the preset's dry gain; the
    // default mix let none of it through.
    for (int b = 0; b < 200; ++b)
        runBlock();
    // The input was silent until now, so the first output sample holds just the dry impulse,
    // provided that the dry path has no delay.
    inL[0] = inR[0] = 1.0f;
    runBlock();
    // The dry half of an equal-power mix: at 0 the gain is 1, at 0.25 it is cos(0.393) = 0.924,
    // and at 1 it is 0, which is why the default lets no dry signal through.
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
    // The folder that contains the bundle, then the system's LV2 folder, separated by a colon. The
    // fixture is not used here because it loads the bundle alone, and the class label checked
    // below comes from the description of lv2core.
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

    // Gives the text only when there is exactly one value, so a property that is missing or stated
    // twice fails the comparison. The text is copied before the nodes are freed.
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
    // A release is a node of its own with the version as a property, so it takes two steps to
    // read. Its 1.6.3 has to agree with the minor 6 and micro 3 above, and all of them change
    // together with a new version.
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
// (deactivate, activate).
TEST_F (Lv2Host, BouncesAfterAResetAreBitIdentical)
{
    ASSERT_NO_FATAL_FAILURE (instantiate());
    setPort (corvane::kMix, 100.0f);
    setPort (corvane::kModDepth, 60.0f);
    setPort (corvane::kType, 8.0f); // Osmium
    runBlock();

    // Plays `idleBlocks` of noise to leave something in the reverb, resets the instance, then
    // records a fixed signal. Only what came before the reset differs between calls, so any
    // difference in the result was carried across it.
    auto bounce = [&] (int idleBlocks) {
        std::uint32_t x = (std::uint32_t) idleBlocks;
        // A small generator in place of the library's, so the noise is the same everywhere. The
        // multiplication wraps at 32 bits; the top 24 bits fit a float exactly and give values
        // from -0.5 to just under 0.5. From 42 the first one is about -0.248.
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
        // Starts the noise again from a fixed seed, as the generator stands at a different point
        // after 3 blocks than after 17.
        x = 42u;
        for (int b = 0; b < 120; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                // 20 blocks of noise, separate for left and right, then 100 of silence, so the
                // comparison covers the tail as well.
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
    // Two silent bounces would be identical too, so the sound itself is checked first.
    EXPECT_GT (peakOf (first), 1e-3f);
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
    // Asks the world directly and not through the plug-in, because lilv's plug-in functions load
    // the data files when they need them. These checks must therefore come before the first such
    // call, the one for the e-mail address below.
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
    // Null is the wanted result: no address given. The text after << is evaluated only if there is
    // one, and lilv_node_free accepts the null.
    EXPECT_EQ (email, nullptr) << lilv_node_as_string (email);
    lilv_node_free (email);
    lilv_node_free (uri);
    lilv_world_free (world);
}

namespace
{
// Pairs a form with the name it has in the test's title.
struct BlockLengthForm
{
    const char* name;
    BlockLength form;
};
// Found by googletest through the type's namespace; otherwise it would print a failing parameter
// as raw bytes.
void PrintTo (const BlockLengthForm& f, std::ostream* os) { *os << f.name; }

// The same host with a parameter added, so the tests of block lengths use the helpers of the
// fixture unchanged.
struct Lv2BlockLengthForm : Lv2Host, ::testing::WithParamInterface<BlockLengthForm>
{
};
} // namespace

// Hosts write the block lengths in more than one form; every one that carries a number is
// read or passed over; none stops the plug-in loading (Audacity writes an Int of 8 bytes).
TEST_P (Lv2BlockLengthForm, InstantiatesAndPlaysAsWithAPlainInt)
{
    // The reference uses the plain form, the fixture's default. The form under test is set before
    // the restart because the options are built only in instantiate().
    ASSERT_NO_FATAL_FAILURE (instantiate());
    const auto reference = render (40);
    blockLength = GetParam().form;
    ASSERT_NO_FATAL_FAILURE (restart());
    const auto out = render (40);
    EXPECT_GT (peakOf (reference), 1e-3f);
    // The real block size is the same throughout, so the way its maximum is announced must not
    // change a single sample.
    EXPECT_TRUE (out == reference);
}

// The last argument makes the test names from `name`; googletest requires these to be unique and
// to hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (HostForms, Lv2BlockLengthForm,
    ::testing::Values (BlockLengthForm { "IntOf8BytesAsAudacityWritesIt", BlockLength::int8 },
                       BlockLengthForm { "Long", BlockLength::long8 },
                       BlockLengthForm { "Float", BlockLength::float4 },
                       BlockLengthForm { "Double", BlockLength::double8 },
                       BlockLengthForm { "StringIsIgnored", BlockLength::text },
                       BlockLengthForm { "NoBlockLength", BlockLength::none },
                       BlockLengthForm { "NoOptionsFeature", BlockLength::noOptionsFeature }),
    [] (const auto& info) { return std::string (info.param.name); });

// Hosts set their controls after activating. A burst then sounds as the same burst after a
// rest: a value taken while the plate rests starts from its target both times, never gliding
// in the first (Ardour's exports of a range differed in the modulation).
TEST_F (Lv2Host, AValueSetAfterActivationSoundsAsAfterARest)
{
    // The shortest decay the port allows, so that the tail has ended well before the long silence
    // below is over.
    startPorts = { { corvane::kDecay, 0.5f } };
    ASSERT_NO_FATAL_FAILURE (instantiate());
    // Set after the activation on purpose: the instance has started with the defaults and now
    // meets new values while nothing is playing.
    setPort (corvane::kModDepth, 60.0f);
    setPort (corvane::kSize, 150.0f);
    runBlock();
    runBlock();
    const auto first = render (120);
    for (int b = 0; b < 4000; ++b) // 21 s more of silence, longer than the tail: the plate rests
        runBlock();
    // The silent blocks before it really were silent: the burst ends in the twelfth of the 120
    // blocks, so the render left zeros in the input buffers.
    const auto second = render (120);
    EXPECT_GT (peakOf (first), 1e-3f);
    EXPECT_TRUE (first == second);
}
