#include "CorvaneTypeface.h"

namespace corvane
{
namespace
{
class EmbeddedTypeface : public juce::CustomTypeface
{
public:
    explicit EmbeddedTypeface (juce::InputStream& serialised) : juce::CustomTypeface (serialised) {}

protected:
    // JUCE's own fallback asks the default look-and-feel for a typeface, and ours answers
    // with this very typeface, so missing glyphs would draw as nothing. Copying them from the
    // platform's sans-serif face, which bypasses the look-and-feel, keeps foreign text legible.
    bool loadGlyphIfPossible (juce::juce_wchar c) override
    {
        if (c <= 0xff)
            return false;

        if (platformFace == nullptr)
            platformFace = juce::Font::getDefaultTypefaceForFont (
                juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::plain));
        if (platformFace == nullptr || platformFace.get() == this)
            return false;

        juce::Array<int> platformGlyphs;
        juce::Array<float> offsets;
        platformFace->getGlyphPositions (juce::String::charToString (c), platformGlyphs, offsets);
        if (platformGlyphs.isEmpty() || offsets.size() < 2)
            return false;

        juce::Path outline;
        platformFace->getOutlineForGlyph (platformGlyphs.getFirst(), outline);
        addGlyph (c, outline, offsets[1]);
        return true;
    }

private:
    juce::Typeface::Ptr platformFace;
};
} // namespace

juce::Typeface::Ptr loadEmbeddedTypeface()
{
    if (embeddedTypefaceSize <= 0)
        return juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::plain));

    juce::MemoryInputStream in (embeddedTypefaceData, (size_t) embeddedTypefaceSize, false);
    return new EmbeddedTypeface (in);
}
} // namespace corvane
