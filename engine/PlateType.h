#pragma once

#include <cmath>

namespace corvane
{

enum PlateType : int
{
    kChrome = 0,
    kSteel,
    kCobalt,
    kBrass,
    kCopper,
    kAluminum,
    kUnobtanium,
    kOsmium,
    kAdamantium,
    kTitanium,
    kRadium,
    kLithium,
    kNumPlateTypes
};

inline const char* plateTypeName (int type)
{
    static constexpr const char* kNames[kNumPlateTypes] = {
        "Chrome", "Steel", "Cobalt", "Brass", "Copper", "Aluminum",
        "Unobtanium", "Osmium", "Adamantium", "Titanium", "Radium", "Lithium",
    };
    return (type >= 0 && type < kNumPlateTypes) ? kNames[type] : kNames[kChrome];
}

// What the type selector's help line says about each type; also the gallery's captions.
inline const char* plateTypeDescription (int type)
{
    static constexpr const char* kDescriptions[kNumPlateTypes] = {
        "Chrome: medium attack, bright",
        "Steel: medium attack, dark",
        "Cobalt: soft attack, dark, resonant",
        "Brass: sharp attack, bright tone",
        "Copper: soft attack, high modal density, dark",
        "Aluminum: medium attack, high modal density, bright",
        "Unobtanium: soft attack, high modal density, somewhat longer decay at high frequencies",
        "Osmium: mono input, soft attack, super dark, resonant, long bass decay",
        "Adamantium: mono input, medium attack, bright, airy",
        "Titanium: mono input, soft attack, darker, big bass decay",
        "Radium: parallel stereo, medium attack, bright",
        "Lithium: soft attack, high modal density, dark",
    };
    return (type >= 0 && type < kNumPlateTypes) ? kDescriptions[type] : kDescriptions[kChrome];
}

// The Type parameter's plain value (24 x normalised) to the plate it selects. Anything that is
// not a type index, including NaN and values past the list, selects Chrome.
inline int plateTypeFromPlain (float plain)
{
    if (! (plain >= 2.0f && plain < (float) (kNumPlateTypes + 1)))
        return kChrome;
    return (int) std::floor (plain) - 1;
}

} // namespace corvane
