/*
 * Declares the tank tables and type definitions that the registry and the plates' own sources
 * share. The extern declarations also give the constexpr definitions external linkage; without
 * them each would stay private to its source and the registry would not link.
 */
#pragma once

// The built plate types, each defined in its own source.

#include "PlateProfile.h"
#include "Tank16.h"

namespace corvane
{

extern const Tank16Table kChromeTank;
extern const PlateTypeDef kChromeType;
extern const Tank16Table kSteelTank;
extern const PlateTypeDef kSteelType;
extern const Tank16Table kCobaltTank;
extern const PlateTypeDef kCobaltType;
extern const Tank16Table kBrassTank;
extern const PlateTypeDef kBrassType;
extern const Tank16Table kOsmiumTank;
extern const PlateTypeDef kOsmiumType;
extern const Tank16Table kAdamantiumTank;
extern const PlateTypeDef kAdamantiumType;
extern const Tank16Table kTitaniumTank;
extern const PlateTypeDef kTitaniumType;
extern const Tank16Table kRadiumTank;
extern const PlateTypeDef kRadiumType;

} // namespace corvane
