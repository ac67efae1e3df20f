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

// The Type parameter's plain value (24 x normalised) to the plate it selects. Anything that is
// not a type index, including NaN and values past the list, selects Chrome.
inline int plateTypeFromPlain (float plain)
{
    if (! (plain >= 2.0f && plain < (float) (kNumPlateTypes + 1)))
        return kChrome;
    return (int) std::floor (plain) - 1;
}

} // namespace corvane
