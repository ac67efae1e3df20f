#pragma once

#include "PlateProcessor.h"

#include <juce_core/juce_core.h>

namespace corvane
{

// What the host and the readouts show for a parameter at a plain value.
juce::String parameterDisplayText (int index, float plainValue);

// Reads a typed value for a parameter; returns the normalised value it denotes (clamped).
float parseTypedValue (const PlateProcessor& processor, int index, const juce::String& text);

} // namespace corvane
