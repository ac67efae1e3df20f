#pragma once

// The patch messages between the LV2 plug-in and its UI: the settings that are no port
// (preset name, mix lock, editor size), one patch:Set each. Both sides read and write them
// here, so a key or a value type cannot differ between the two. No JUCE, no allocation.

#include "Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

namespace corvane::lv2
{

struct MessageUrids
{
    LV2_URID atomString, atomBool, atomInt, atomObject, atomBlank, atomUrid, atomEventTransfer;
    LV2_URID patchSet, patchGet, patchProperty, patchValue;
    LV2_URID presetName, mixLock, uiWidth, uiHeight;
    // The four keys in the order the plug-in sends them: the UI builds its editor on the last.
    LV2_URID settings[4];

    explicit MessageUrids (const LV2_URID_Map& m)
    {
        auto map = [&] (const char* uri) { return m.map (m.handle, uri); };
        atomString = map (LV2_ATOM__String);
        atomBool = map (LV2_ATOM__Bool);
        atomInt = map (LV2_ATOM__Int);
        atomObject = map (LV2_ATOM__Object);
        atomBlank = map (LV2_ATOM__Blank);
        atomUrid = map (LV2_ATOM__URID);
        atomEventTransfer = map (LV2_ATOM__eventTransfer);
        patchSet = map (LV2_PATCH__Set);
        patchGet = map (LV2_PATCH__Get);
        patchProperty = map (LV2_PATCH__property);
        patchValue = map (LV2_PATCH__value);
        presetName = map (kPresetNameUri);
        mixLock = map (kMixLockUri);
        uiWidth = map (kUiWidthUri);
        uiHeight = map (kUiHeightUri);
        settings[0] = presetName;
        settings[1] = mixLock;
        settings[2] = uiWidth;
        settings[3] = uiHeight;
    }
};

// The settings of one message's worth, as either side holds them.
struct SettingsView
{
    const char* presetName;
    std::uint32_t presetNameBytes;
    bool mixLock;
    std::int32_t uiWidth, uiHeight;
};

// One setting of ours from a patch:Set, with a value of the type its key has; key 0 when the
// atom is anything else.
struct SettingMessage
{
    LV2_URID key = 0;
    const LV2_Atom* value = nullptr;

    const char* text() const { return (const char*) LV2_ATOM_BODY_CONST (value); }
    std::uint32_t textBytes() const { return (std::uint32_t) strnlen (text(), value->size); }
    bool flag() const { return reinterpret_cast<const LV2_Atom_Bool*> (value)->body != 0; }
    std::int32_t number() const { return reinterpret_cast<const LV2_Atom_Int*> (value)->body; }
};

inline SettingMessage readSetting (const MessageUrids& u, const LV2_Atom* atom)
{
    if (atom->type != u.atomObject && atom->type != u.atomBlank)
        return {};
    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
    if (object->body.otype != u.patchSet)
        return {};
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get (object, u.patchProperty, &property, u.patchValue, &value, 0);
    if (property == nullptr || value == nullptr || property->type != u.atomUrid)
        return {};
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
    const bool wordSized = value->size >= sizeof (std::int32_t);
    const bool ours = (key == u.presetName && value->type == u.atomString)
                      || (key == u.mixLock && value->type == u.atomBool && wordSized)
                      || ((key == u.uiWidth || key == u.uiHeight) && value->type == u.atomInt && wordSized);
    return ours ? SettingMessage { key, value } : SettingMessage {};
}

// The patch:Set of `key`, into the forge's buffer (which stops writing once it is full).
inline LV2_Atom* forgeSetting (LV2_Atom_Forge& forge, const MessageUrids& u, LV2_URID key, const SettingsView& s)
{
    LV2_Atom_Forge_Frame frame;
    auto* message = (LV2_Atom*) lv2_atom_forge_object (&forge, &frame, 0, u.patchSet);
    lv2_atom_forge_key (&forge, u.patchProperty);
    lv2_atom_forge_urid (&forge, key);
    lv2_atom_forge_key (&forge, u.patchValue);
    if (key == u.presetName)
        lv2_atom_forge_string (&forge, s.presetName, s.presetNameBytes);
    else if (key == u.mixLock)
        lv2_atom_forge_bool (&forge, s.mixLock);
    else
        lv2_atom_forge_int (&forge, key == u.uiWidth ? s.uiWidth : s.uiHeight);
    lv2_atom_forge_pop (&forge, &frame);
    return message;
}

} // namespace corvane::lv2
