// The LV2 entry point, around JUCE's LV2 client (whose own entry point is renamed for this
// library). JUCE's client announces a parameter's value on its notification output only when
// it hears of a change, and answers no patch:Get; a host asking for the current values would
// hear nothing. Here a patch:Get in the control sequence makes the processor report every
// value just before JUCE's run, which then sends them as patch:Set messages.
//
// Activation (the host's reset) clears the processor, which JUCE's client does not do.
//
// JUCE's client refuses to instantiate unless the host's maxBlockLength option is an atom
// whose size matches its type exactly; Audacity passes an Int of 8 bytes. The block length is
// read here from any numeric form and handed on as a plain Int, or a safe default when the
// host gives none.
//
// The host sees JUCE's own instance handles (its user interface reaches the instance through
// them), so what this layer keeps per instance sits in a small table keyed by those handles.

#include "Corvane.h"
#include "ProcessorOrigin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);

namespace
{
struct InstanceInfo
{
    std::atomic<bool> claimed { false };
    std::atomic<LV2_Handle> handle { nullptr }; // published last, once the rest is set
    Corvane* processor = nullptr;
    uint32_t controlPort = 0;
    const LV2_Atom_Sequence* control = nullptr;
    LV2_URID patchGet = 0, atomObject = 0, atomBlank = 0;
};

// More instances than this in one process still play; they just answer no patch:Get.
constexpr int kMaxInstances = 256;
InstanceInfo gInstances[kMaxInstances];

const LV2_Descriptor& juceDescriptor()
{
    static const LV2_Descriptor* d = juceLv2Descriptor (0);
    return *d;
}

InstanceInfo* find (LV2_Handle handle)
{
    if (handle == nullptr)
        return nullptr;
    for (auto& info : gInstances)
        if (info.handle.load (std::memory_order_acquire) == handle)
            return &info;
    return nullptr;
}

const LV2_URID_Map* findMap (const LV2_Feature* const* features)
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*f)->data);
    return nullptr;
}

// For a host that names no block length. A longer block still plays: JUCE's client then grows
// its buffer in that run.
constexpr int32_t kDefaultMaxBlockLength = 8192;

template <typename T>
T readValue (const void* value)
{
    T v;
    std::memcpy (&v, value, sizeof (T));
    return v;
}

// The option's value whatever width the host wrote it in; 0 if it is not a usable length.
int32_t readBlockLength (const LV2_Options_Option& option, const LV2_URID_Map& map)
{
    if (option.value == nullptr)
        return 0;
    const LV2_URID type = option.type;
    double length = 0.0;
    const bool integer = type == map.map (map.handle, LV2_ATOM__Int) || type == map.map (map.handle, LV2_ATOM__Long);
    if (integer && option.size == sizeof (int32_t))
        length = readValue<int32_t> (option.value);
    else if (integer && option.size == sizeof (int64_t))
        length = (double) readValue<int64_t> (option.value);
    else if (type == map.map (map.handle, LV2_ATOM__Float) && option.size == sizeof (float))
        length = readValue<float> (option.value);
    else if (type == map.map (map.handle, LV2_ATOM__Double) && option.size == sizeof (double))
        length = readValue<double> (option.value);
    return length >= 1.0 && length <= 1048576.0 ? (int32_t) length : 0;
}

// The host's options and features as JUCE's client reads them: everything passed on as given,
// with maxBlockLength as an Int of 4 bytes.
struct NormalisedFeatures
{
    int32_t maxBlockLength = kDefaultMaxBlockLength;
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature {};
    std::vector<const LV2_Feature*> features;

    NormalisedFeatures (const LV2_Feature* const* hostFeatures, const LV2_URID_Map& map)
    {
        const LV2_URID maxBlock = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        const LV2_Options_Option* hostOptions = nullptr;
        for (auto* f = hostFeatures; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, LV2_OPTIONS__options) == 0)
                hostOptions = static_cast<const LV2_Options_Option*> ((*f)->data);
            else
                features.push_back (*f);

        for (auto* o = hostOptions; o != nullptr && (o->key != 0 || o->value != nullptr); ++o)
        {
            if (o->key != maxBlock)
                options.push_back (*o);
            else if (const int32_t length = readBlockLength (*o, map); length > 0)
                maxBlockLength = length;
        }
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlock, (uint32_t) sizeof (int32_t),
                             map.map (map.handle, LV2_ATOM__Int), &maxBlockLength });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        optionsFeature = { LV2_OPTIONS__options, options.data() };
        features.push_back (&optionsFeature);
        features.push_back (nullptr);
    }
    NormalisedFeatures (const NormalisedFeatures&) = delete; // the lists point into it
};

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundlePath, const LV2_Feature* const* hostFeatures)
{
    const LV2_URID_Map* map = findMap (hostFeatures);
    if (map == nullptr)
        return nullptr;
    const NormalisedFeatures normalised (hostFeatures, *map);
    const LV2_Feature* const* features = normalised.features.data();

    corvane::processorMadeOnThisThread() = nullptr;
    LV2_Handle handle = juceDescriptor().instantiate (&juceDescriptor(), rate, bundlePath, features);
    Corvane* processor = corvane::processorMadeOnThisThread();
    corvane::processorMadeOnThisThread() = nullptr;
    if (handle == nullptr || processor == nullptr)
        return handle;

    for (auto& info : gInstances)
    {
        if (info.claimed.exchange (true))
            continue;
        info.processor = processor;
        // JUCE numbers the audio ports first; its control sequence comes right after them.
        info.controlPort = (uint32_t) (processor->getTotalNumInputChannels() + processor->getTotalNumOutputChannels());
        info.control = nullptr;
        info.patchGet = map->map (map->handle, LV2_PATCH__Get);
        info.atomObject = map->map (map->handle, LV2_ATOM__Object);
        info.atomBlank = map->map (map->handle, LV2_ATOM__Blank);
        info.handle.store (handle, std::memory_order_release);
        break;
    }
    return handle;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    if (InstanceInfo* info = find (handle); info != nullptr && port == info->controlPort)
        info->control = static_cast<const LV2_Atom_Sequence*> (data);
    juceDescriptor().connect_port (handle, port, data);
}

bool asksForValues (const InstanceInfo& info)
{
    if (info.control == nullptr)
        return false;
    LV2_ATOM_SEQUENCE_FOREACH (info.control, event)
    {
        if (event->body.type != info.atomObject && event->body.type != info.atomBlank)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype == info.patchGet)
            return true;
    }
    return false;
}

void run (LV2_Handle handle, uint32_t samples)
{
    if (InstanceInfo* info = find (handle); info != nullptr && asksForValues (*info))
        info->processor->announceParameterValues();
    juceDescriptor().run (handle, samples);
}

// JUCE's client leaves activate empty, so a host's reset around an export would not reach the
// processor and the bounce would depend on how long the instance had been running.
void activate (LV2_Handle handle)
{
    if (InstanceInfo* info = find (handle))
        info->processor->reset();
    if (juceDescriptor().activate != nullptr)
        juceDescriptor().activate (handle);
}

void cleanup (LV2_Handle handle)
{
    if (InstanceInfo* info = find (handle))
    {
        info->handle.store (nullptr, std::memory_order_release);
        info->processor = nullptr;
        info->control = nullptr;
        info->claimed.store (false);
    }
    juceDescriptor().cleanup (handle);
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || juceLv2Descriptor (0) == nullptr)
        return nullptr;
    static const LV2_Descriptor descriptor {
        juceDescriptor().URI, instantiate,           connectPort,
        activate,                  run,              juceDescriptor().deactivate,
        cleanup,                   juceDescriptor().extension_data,
    };
    return &descriptor;
}
