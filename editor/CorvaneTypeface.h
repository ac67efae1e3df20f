#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
// The typeface compiled into the plug-in (editor/CorvaneTypefaceData.cpp, generated from
// League Spartan by tools/make-typeface.sh): JUCE's zlib-compressed serialised form.
extern const unsigned char embeddedTypefaceData[];
extern const int embeddedTypefaceSize;

// A new typeface read from the embedded data. It holds the Latin-1 glyphs; any character above
// U+00FF is taken from the platform's sans-serif typeface the first time it is drawn.
juce::Typeface::Ptr loadEmbeddedTypeface();
} // namespace corvane
