#pragma once

// The LV2's ports, shared by the plug-in, its user interface and the tool that writes the
// bundle's description, so an index or a symbol cannot mean two things.

#include "ParameterTable.h"
#include "PlateType.h"

#include <cstdint>

namespace corvane::lv2
{

constexpr const char* kPluginUri = "urn:orrery-audio:corvane";
constexpr const char* kUiUri = "urn:orrery-audio:corvane#ui";
// What the JUCE-based LV2 saved: the base64 text of the state chunk under this key.
constexpr const char* kJuceStateUri = "urn:orrery-audio:corvane:StateString";
// The non-parameter settings, as state keys and as patch properties between UI and plug-in.
constexpr const char* kPresetNameUri = "urn:orrery-audio:corvane#presetName";
constexpr const char* kMixLockUri = "urn:orrery-audio:corvane#mixLock";
constexpr const char* kUiWidthUri = "urn:orrery-audio:corvane#uiWidth";
constexpr const char* kUiHeightUri = "urn:orrery-audio:corvane#uiHeight";

// Ports 0..11 are the parameters in table order, then the audio, then the messages.
enum Port : std::uint32_t
{
    kInL = kNumParams,
    kInR,
    kOutL,
    kOutR,
    kControl,
    kNotify,
    kNumPorts
};

struct ControlPortInfo
{
    const char* symbol; // corvane-render's option name with '_' for '-'
    const char* name;
    const char* unitUri;
    // Hosts draw these knobs on a log scale: the table's curves put the geometric middle
    // near the centre, where a linear knob would crowd the useful range into one end.
    bool logarithmic;
};

constexpr ControlPortInfo kControlPorts[kNumParams] = {
    { "mix", "Mix", "http://lv2plug.in/ns/extensions/units#pc", false },
    { "predelay", "Pre-delay", "http://lv2plug.in/ns/extensions/units#ms", false },
    { "decay", "Decay", "http://lv2plug.in/ns/extensions/units#s", true },
    { "size", "Size", "http://lv2plug.in/ns/extensions/units#pc", false },
    { "width", "Width", "http://lv2plug.in/ns/extensions/units#pc", false },
    { "mod_rate", "Mod Rate", "http://lv2plug.in/ns/extensions/units#hz", true },
    { "mod_depth", "Mod Depth", "http://lv2plug.in/ns/extensions/units#pc", false },
    { "low_freq", "Low EQ Freq", "http://lv2plug.in/ns/extensions/units#hz", true },
    { "low_gain", "Low EQ Gain", "http://lv2plug.in/ns/extensions/units#db", false },
    { "high_freq", "High EQ Freq", "http://lv2plug.in/ns/extensions/units#hz", true },
    { "high_gain", "High EQ Gain", "http://lv2plug.in/ns/extensions/units#db", false },
    { "type", "Type", nullptr, false },
};

// Type's port counts plates from 1 (the table's plain value); the rest of the table's range
// selects nothing new, so the port does not offer it.
inline float portMinimum (const ParamSpec& param, int index) { return index == kType ? 1.0f : param.min; }
inline float portMaximum (const ParamSpec& param, int index) { return index == kType ? (float) kNumPlateTypes : param.max; }

// What a port shows for a parameter's plain value: Type as the plate it selects.
inline float portValue (int index, float plain)
{
    return index == kType ? (float) (plateTypeFromPlain (plain) + 1) : plain;
}

} // namespace corvane::lv2
