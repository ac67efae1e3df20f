#pragma once

#include "PlateProfile.h"

namespace corvane
{

// Every plate type built so far, in PlateType order, for tests, benchmarks and tools to loop over.
int numBuiltPlateTypes();
const PlateTypeDef& builtPlateType (int i);

} // namespace corvane
