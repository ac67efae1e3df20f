// Copper: soft attack, high modal density, dark. The first of the 32-line family; its table is
// in Copper.h.

#include "Copper.h"
#include "PlateType.h"

namespace corvane
{

constexpr PlateTypeDef kCopperType = Tank32Routines<kCopperTank>::makeType (kCopper, "Copper", kCopperFrame);

} // namespace corvane
