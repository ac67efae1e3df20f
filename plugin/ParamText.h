#pragma once

#include "PlateEngine.h"

#include <juce_core/juce_core.h>

namespace corvane
{

// What the host and the readouts show for a parameter's current plain value.
juce::String parameterDisplayText (const PlateEngine& engine, int index);

// Reads a typed value for a parameter; returns the normalised value it denotes (clamped).
float parseTypedValue (const PlateEngine& engine, int index, const juce::String& text);

} // namespace corvane
