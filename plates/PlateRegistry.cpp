/*
 * Holds one fixed list of pointers to plate definitions that live in their own sources, and hands
 * them out by index or by type id.
 */
#include "PlateRegistry.h"

#include "PlateTypes.h"
#include "Tank32.h"

namespace corvane
{

namespace
{
const PlateTypeDef* const kBuilt[] = {
    &kChromeType, &kSteelType, &kCobaltType, &kBrassType, &kCopperType, &kAluminumType, &kUnobtaniumType, &kOsmiumType,
    &kAdamantiumType, &kTitaniumType, &kRadiumType, &kLithiumType,
};
constexpr int kNumBuilt = (int) (sizeof (kBuilt) / sizeof (kBuilt[0]));
} // namespace

int numBuiltPlateTypes() { return kNumBuilt; }

// Needs 0 <= i < numBuiltPlateTypes().
const PlateTypeDef& builtPlateType (int i) { return *kBuilt[i]; }

const PlateTypeDef* findPlateType (int type)
{
    // A type without an entry ends in nullptr.
    for (int i = 0; i < kNumBuilt; ++i)
        if (kBuilt[i]->type == type)
            return kBuilt[i];
    return nullptr;
}

} // namespace corvane
