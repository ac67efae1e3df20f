// The LV2 plug-in: the block logic of every other format behind control ports in plain units.
// No JUCE here, so a host loading the plug-in loads no GUI library with it.

#include "EditorSize.h"
#include "JuceBase64.h"
#include "Lv2Messages.h"
#include "PlateProcessor.h"
#include "SettingsDocument.h"

#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

using namespace corvane;
using namespace corvane::lv2;

namespace
{
constexpr std::size_t kMaxNameBytes = 255;

// What is saved besides the ports. Short enough to copy under a lock the audio thread only
// ever tries.
struct Extras
{
    char presetName[kMaxNameBytes + 1] = "Default";
    bool mixLock = false;
    int uiWidth = kDefaultEditorWidth, uiHeight = kDefaultEditorHeight;

    void setName (const char* text, std::size_t length)
    {
        length = std::min (length, kMaxNameBytes);
        std::memcpy (presetName, text, length);
        presetName[length] = '\0';
    }
};

// The messages' keys and types, and the key the JUCE-based LV2 saved its state under.
struct Urids : MessageUrids
{
    LV2_URID juceState;
    explicit Urids (const LV2_URID_Map& m) : MessageUrids (m), juceState (m.map (m.handle, kJuceStateUri)) {}
};

struct Instance
{
    Instance (double rate, const LV2_URID_Map& m) : hostRate ((int) (float) rate), map (m), urids (m)
    {
        fillParamTable (table);
        for (int i = 0; i < kNumParams; ++i)
            lastPort[i] = table[i].defaultValue;
        lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));
    }

    PlateProcessor core;
    ParamSpec table[kNumParams];
    const int hostRate;
    const LV2_URID_Map& map;
    Urids urids;
    LV2_Atom_Forge forge;

    const float* controls[kNumParams] {};
    const float* inL = nullptr;
    const float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* notify = nullptr;

    // The port values the core last took: a port that still holds one changes nothing, so a
    // restored state is not overwritten by ports the host left alone.
    float lastPort[kNumParams];

    // The audio thread only ever tries it, and the others never sleep on it (lockedExtras), so
    // its unlock never has a sleeper to wake with a system call.
    std::mutex extrasLock;
    Extras extras;
    // Audio thread: what the UI sent, waiting for the lock if save held it.
    Extras incoming;
    bool incomingPending = false;
    std::atomic<bool> announce { false };
};

// For the threads that save and restore: takes the lock by trying, never by waiting.
std::unique_lock<std::mutex> lockedExtras (Instance& self)
{
    std::unique_lock lock (self.extrasLock, std::try_to_lock);
    while (! lock.owns_lock())
    {
        std::this_thread::yield();
        lock.try_lock();
    }
    return lock;
}

Extras currentExtras (Instance& self)
{
    const auto lock = lockedExtras (self);
    return self.extras;
}

void applyPorts (Instance& self)
{
    for (int i = 0; i < kNumParams; ++i)
    {
        if (self.controls[i] == nullptr)
            continue;
        float value = *self.controls[i];
        if (! std::isfinite (value))
            continue;
        value = std::clamp (value, portMinimum (self.table[i], i), portMaximum (self.table[i], i));
        if (value == self.lastPort[i])
            continue;
        self.lastPort[i] = value;
        self.core.setNormalised (i, self.core.toNormalised (i, value));
    }
}

// patch:Get asks for the settings; a patch:Set of one of ours changes one; anything else is
// passed over.
void readMessage (Instance& self, const LV2_Atom* atom)
{
    const Urids& u = self.urids;
    if ((atom->type == u.atomObject || atom->type == u.atomBlank)
        && reinterpret_cast<const LV2_Atom_Object*> (atom)->body.otype == u.patchGet)
    {
        self.announce = true;
        return;
    }
    const SettingMessage m = readSetting (u, atom);
    if (m.key == 0)
        return;

    // `incoming` starts from the settings of the last publish or restore, which are the
    // current ones unless a restore ran since; a failed try keeps it as it is.
    if (! self.incomingPending)
        if (const std::unique_lock lock (self.extrasLock, std::try_to_lock); lock.owns_lock())
            self.incoming = self.extras;
    Extras& e = self.incoming;
    if (m.key == u.presetName)
        e.setName (m.text(), m.textBytes());
    else if (m.key == u.mixLock)
        e.mixLock = m.flag();
    else if (m.key == u.uiWidth)
        e.uiWidth = editorWidthWithin (m.number());
    else
        e.uiHeight = editorHeightWithin (m.number());
    self.incomingPending = true;
}

void readMessages (Instance& self)
{
    if (self.control != nullptr)
        LV2_ATOM_SEQUENCE_FOREACH (self.control, event)
            readMessage (self, &event->body);

    if (self.incomingPending)
        if (const std::unique_lock lock (self.extrasLock, std::try_to_lock); lock.owns_lock())
        {
            self.extras = self.incoming;
            self.incomingPending = false;
        }
}

// Tells the UI the settings it cannot read from the ports, when it asks or after a restore.
void writeNotifications (Instance& self)
{
    if (self.notify == nullptr)
        return;
    const uint32_t capacity = self.notify->atom.size;
    lv2_atom_forge_set_buffer (&self.forge, reinterpret_cast<uint8_t*> (self.notify), capacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&self.forge, &sequence, 0);
    if (self.announce.load())
    {
        std::unique_lock lock (self.extrasLock, std::try_to_lock);
        if (lock.owns_lock())
        {
            self.announce = false;
            const Extras e = self.extras;
            lock.unlock();
            const SettingsView view { e.presetName, (uint32_t) std::strlen (e.presetName), e.mixLock, e.uiWidth, e.uiHeight };
            for (const LV2_URID key : self.urids.settings)
            {
                lv2_atom_forge_frame_time (&self.forge, 0);
                forgeSetting (self.forge, self.urids, key, view);
            }
        }
    }
    lv2_atom_forge_pop (&self.forge, &sequence);
}

//==============================================================================
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (lv2_features_data (features, LV2_URID__map));
    // The block length options are not read: the core takes blocks of any length, so no form
    // a host writes them in can stop it loading.
    if (map == nullptr || ! (rate >= 1.0 && rate <= 4.0e6))
        return nullptr;
    auto* self = new (std::nothrow) Instance (rate, *map);
    return self;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& self = *static_cast<Instance*> (handle);
    if (port < (uint32_t) kNumParams)
        self.controls[port] = static_cast<const float*> (data);
    else if (port == kInL) self.inL = static_cast<const float*> (data);
    else if (port == kInR) self.inR = static_cast<const float*> (data);
    else if (port == kOutL) self.outL = static_cast<float*> (data);
    else if (port == kOutR) self.outR = static_cast<float*> (data);
    else if (port == kControl) self.control = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == kNotify) self.notify = static_cast<LV2_Atom_Sequence*> (data);
}

// A host's activation is a reset, as prepare is in the other formats.
void activate (LV2_Handle handle)
{
    auto& self = *static_cast<Instance*> (handle);
    applyPorts (self);
    self.core.prepare (self.hostRate);
}

void run (LV2_Handle handle, uint32_t samples)
{
    auto& self = *static_cast<Instance*> (handle);
    applyPorts (self);
    readMessages (self);
    if (samples > 0 && self.inL != nullptr && self.inR != nullptr && self.outL != nullptr && self.outR != nullptr)
        self.core.process (self.inL, self.inR, self.outL, self.outR, (int) samples, self.hostRate);
    writeNotifications (self);
}

void deactivate (LV2_Handle handle) { static_cast<Instance*> (handle)->core.release(); }

void cleanup (LV2_Handle handle) { delete static_cast<Instance*> (handle); }

//==============================================================================
LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                       const LV2_Feature* const*)
{
    auto& self = *static_cast<Instance*> (handle);
    const Urids& u = self.urids;
    const Extras e = currentExtras (self);
    const int32_t mixLock = e.mixLock ? 1 : 0;
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    store (state, u.presetName, e.presetName, std::strlen (e.presetName) + 1, u.atomString, flags);
    store (state, u.mixLock, &mixLock, sizeof (mixLock), u.atomBool, flags);
    store (state, u.uiWidth, &e.uiWidth, sizeof (int32_t), u.atomInt, flags);
    store (state, u.uiHeight, &e.uiHeight, sizeof (int32_t), u.atomInt, flags);
    return LV2_STATE_SUCCESS;
}

// A session or preset of the JUCE-based LV2: its parameters, which it kept as state, go
// through the same path as a port change; the ports the host holds keep their values until
// they change.
void restoreJuceState (Instance& self, const char* text, std::size_t size, Extras& e)
{
    const auto chunk = decodeJuceBase64 (std::string_view (text, strnlen (text, size)));
    const auto doc = chunk ? readStateChunk (chunk->data(), chunk->size()) : std::nullopt;
    if (! doc)
        return;
    if (doc->ours)
    {
        const std::string name = doc->presetName.value_or ("");
        e.setName (name.data(), name.size());
        for (int i = 0; i < kNumParams; ++i)
            if (const auto& value = doc->values[(std::size_t) i])
                self.core.setNormalised (i, (float) *value);
    }
    e.mixLock = doc->mixLock.value_or (false);
    if (doc->uiWidth)
        e.uiWidth = editorWidthWithin (*doc->uiWidth);
    if (doc->uiHeight)
        e.uiHeight = editorHeightWithin (*doc->uiHeight);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                          const LV2_Feature* const*)
{
    auto& self = *static_cast<Instance*> (handle);
    const Urids& u = self.urids;
    Extras e = currentExtras (self);
    std::size_t size = 0;
    uint32_t type = 0, flags = 0;

    if (const void* data = retrieve (state, u.juceState, &size, &type, &flags); data != nullptr && type == u.atomString)
        restoreJuceState (self, static_cast<const char*> (data), size, e);

    if (const void* data = retrieve (state, u.presetName, &size, &type, &flags); data != nullptr && type == u.atomString)
        e.setName (static_cast<const char*> (data), strnlen (static_cast<const char*> (data), size));
    auto readInt = [&] (LV2_URID key, LV2_URID wanted, int& target, int lowest, int highest)
    {
        if (const void* data = retrieve (state, key, &size, &type, &flags); data != nullptr && type == wanted && size >= sizeof (int32_t))
        {
            int32_t v;
            std::memcpy (&v, data, sizeof v);
            target = std::clamp (v, lowest, highest);
        }
    };
    int mixLock = e.mixLock ? 1 : 0;
    readInt (u.mixLock, u.atomBool, mixLock, 0, 1);
    e.mixLock = mixLock != 0;
    readInt (u.uiWidth, u.atomInt, e.uiWidth, kMinEditorWidth, kMaxEditorWidth);
    readInt (u.uiHeight, u.atomInt, e.uiHeight, kMinEditorHeight, kMaxEditorHeight);
    {
        const auto lock = lockedExtras (self);
        self.extras = e;
    }
    // No block runs during a restore: what the UI sends next starts from the restored settings.
    self.incoming = e;
    self.incomingPending = false;
    self.announce = true;
    return LV2_STATE_SUCCESS;
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor { kPluginUri, instantiate, connectPort, activate,
                                             run, deactivate, cleanup, extensionData };
    return index == 0 ? &descriptor : nullptr;
}
