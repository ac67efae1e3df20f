// What the editor looks like: drawn offscreen at three sizes and checked for what a person
// would notice, plus the typeface behind every text and the skins' lifetime.
#include "CorvaneTypeface.h"
#include "EditorTestSupport.h"

using editortest::EditorFixture;

namespace
{
struct EditorDrawing : EditorFixture
{
    // Scale factor 1 makes one image pixel equal one editor unit, so the tests can use a child's
    // getBounds() directly as image coordinates. At another scale those reads would land on the
    // wrong pixels.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    // Takes coordinates of the 825-wide base layout and truncates after scaling. At width 550 the
    // scale is 2/3, so (10, 80) reads pixel (6, 53). Choose points well inside a flat area,
    // because truncation can move the sample by up to a pixel.
    juce::Colour pixelAtBase (const juce::Image& image, int x, int y) const
    {
        const float s = editor->getScale();
        return image.getPixelAt ((int) (s * (float) x), (int) (s * (float) y));
    }
};

constexpr juce::uint32 black = 0xff000000;
} // namespace

TEST_F (EditorDrawing, BackgroundPanelsAndDecayKnob)
{
    struct Point { int x, y; juce::uint32 argb; const char* what; };
    const Point points[] = {
        { 10, 80, black, "background, left" },       { 810, 200, black, "background, right" },
        { 400, 335, black, "background, bottom" },   { 28, 160, 0xff1c5c99, "mix panel" },
        { 160, 200, 0xff235688, "decay panel" },      { 380, 200, 0xff285076, "size panel" },
        { 508, 170, 0xff2a4864, "eq panel" },         { 718, 170, 0xff293e52, "mod panel" },
    };

    for (auto size : { juce::Point<int> (825, 435), juce::Point<int> (550, 290), juce::Point<int> (1237, 652) })
    {
        open (size.x, size.y);
        const auto image = snapshot();
        // Checked before any pixel is read, since the samples below mean nothing if the image and
        // the editor differ in size.
        ASSERT_EQ (image.getWidth(), size.x);
        for (const auto& p : points)
            EXPECT_EQ (pixelAtBase (image, p.x, p.y).getARGB(), p.argb) << p.what << " at width " << size.x;

        // The Decay knob is a stack of black rings with a thin white pointer, straight up at
        // its default; its orange body colour is not drawn.
        const auto decay = knob (2)->getBounds();
        const auto centre = decay.getCentre();
        // Integer half of the width, less 2. At width 550 the knob is 113 wide, giving 56 - 2 =
        // 54. The samples then lie 48 pixels below the centre and 43 and 21 above it. White at 43
        // but black at 21 shows that the pointer covers only the outer part of the radius.
        const float radius = (float) (decay.getWidth() / 2) - 2.0f;
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y).getARGB(), black);
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y + (int) (radius * 0.9f)).getARGB(), black);
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y - (int) (radius * 0.8f)).getARGB(), 0xffffffff);
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y - (int) (radius * 0.4f)).getARGB(), black);
        // Counts pixels with strong red and weak blue over the knob's whole square. The white
        // pointer is left out by its high blue, and the panel showing in the corners by its low
        // red.
        int orange = 0;
        for (int y = decay.getY(); y < decay.getBottom(); ++y)
            for (int x = decay.getX(); x < decay.getRight(); ++x)
                orange += image.getPixelAt (x, y).getRed() > 0xc0 && image.getPixelAt (x, y).getBlue() < 0x80;
        EXPECT_EQ (orange, 0);

        // A 50-pixel knob of the default skin: a black disc of radius side / 2 - 2 (integer
        // half; 33 pixels and radius 14 at width 550) on the EQ panel.
        const auto eq = knob (7)->getBounds();
        // The horizontal centre keeps its half pixel while the vertical one is an integer. For the
        // box (353, 96, 33, 33) at width 550, cx is 369.5, cy is 112 and r is 14. The disc's left
        // edge is then at 355.5, so column 356 must be black and column 353 must still show the
        // panel.
        const float cx = (float) eq.getX() + (float) eq.getWidth() * 0.5f;
        const int cy = eq.getY() + eq.getHeight() / 2;
        const int r = eq.getWidth() / 2 - 2;
        EXPECT_EQ (image.getPixelAt ((int) (cx - (float) r + 1.0f), cy).getARGB(), black);
        EXPECT_EQ (image.getPixelAt ((int) (cx - (float) r - 2.0f), cy).getARGB(), 0xff2a4864u);
        if (size.x == 550)
        {
            EXPECT_EQ (r, 14);
        }
    }
}

TEST_F (EditorDrawing, TextFitsItsBoxAndIsDrawnThere)
{
    for (auto size : { juce::Point<int> (825, 435), juce::Point<int> (550, 290), juce::Point<int> (1237, 652) })
    {
        open (size.x, size.y);
        const auto image = snapshot();
        for (auto* c : editor->getChildren())
        {
            auto* label = dynamic_cast<juce::Label*> (c);
            if (label == nullptr)
                continue;
            SCOPED_TRACE (label->getText() + " at width " + juce::String (size.x));
            // Text is laid out inside the label's border, so the width available to it is smaller
            // than the label's bounds.
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
            // JUCE squeezes a line that is too wide down to 70 % and cuts what still does not
            // fit with an ellipsis. At the base size no squeeze should be noticeable.
            const float width = label->getFont().getStringWidthFloat (label->getText().trim());
            // With the 0.7 factor, a 100-pixel text needs at least 70 pixels of room, or it would
            // be cut.
            EXPECT_LE (width * juce::Font::getDefaultMinimumHorizontalScaleFactor(), (float) area.getWidth());
            if (size.x == 825)
            {
                // Stricter at the base size: a 90-pixel area may hold at most a 100-pixel text, a
                // squeeze of one tenth.
                EXPECT_LE (width * 0.9f, (float) area.getWidth());
            }

            // Bright pixels stand for text. The mix panel colour 0xff1c5c99 has a brightness of
            // 153 / 255 = 0.6, which the strict comparison leaves out. A lower threshold would
            // count bare panel as text.
            int lit = 0;
            const auto b = label->getBounds();
            for (int y = b.getY(); y < b.getBottom(); ++y)
                for (int x = b.getX(); x < b.getRight(); ++x)
                    lit += image.getPixelAt (x, y).getBrightness() > 0.6f;
            EXPECT_GT (lit, 0);
        }

        for (const char* name : { "presetsSelect", "mixLockButton" })
        {
            auto* button = byName<juce::TextButton> (name);
            // The font comes from the button's own look and feel and depends on its height, so it
            // has to be fetched again at each size. Unlike the labels, the buttons get no
            // allowance for squeezing.
            const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
            EXPECT_LE (font.getStringWidthFloat (button->getButtonText()), (float) button->getWidth()) << name;
        }
    }
}

TEST_F (EditorDrawing, EveryFontNameDrawsWithTheEmbeddedTypeface)
{
    open();
    auto* skin = dynamic_cast<CorvaneLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (skin, nullptr);
    // Compares typeface pointers, not names, so a second copy of the embedded face would fail too.
    // The list mixes ordinary font names with JUCE's placeholder for the default sans-serif; the
    // next check covers a font made without a name.
    for (const char* name : { "FuturaTf", "Monaco", "Courier", "<Sans-Serif>" })
        EXPECT_EQ (juce::Font (name, 20.0f, juce::Font::plain).getTypefacePtr(), skin->typeface) << name;
    EXPECT_EQ (juce::Font (17.0f).getTypefacePtr(), skin->typeface);
    EXPECT_EQ (skin->typeface->getName(), "CorvaneSans");

    // Closing the last editor hands fonts back to the platform.
    editor.reset();
    // The cast gives null once the default look and feel is no longer the plugin's. The font
    // requested next repeats a name and size used above, so a typeface cached while the editor was
    // open would show up there.
    EXPECT_EQ (dynamic_cast<CorvaneLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_NE (juce::Font ("Monaco", 20.0f, juce::Font::plain).getTypefacePtr()->getName(), "CorvaneSans");
}

TEST (EmbeddedTypeface, CoversLatin1AtTheLayoutsWidths)
{
    auto face = corvane::loadEmbeddedTypeface();
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "CorvaneSans");

    for (juce::juce_wchar c = 0x21; c <= 0xff; ++c)
    {
        // Skips delete, the C1 control codes and the no-break space, which have no visible
        // outline. The plain space is below the loop's start for the same reason, and only its
        // width is checked further down.
        if (c >= 0x7f && c <= 0xa0)
            continue;
        const auto text = juce::String::charToString (c);
        EXPECT_GT (face->getStringWidth (text), 0.0f) << (int) c;
        juce::Path outline;
        // Passes the character code as the glyph number, so this relies on the embedded face
        // numbering its Latin-1 glyphs by code.
        face->getOutlineForGlyph ((int) c, outline);
        EXPECT_FALSE (outline.isEmpty()) << (int) c;
    }

    // Within a tenth of the face the layout was measured with.
    struct Row { juce::juce_wchar c; float advance; };
    // Advances are for a font height of 1. 'A' at 0.57824 therefore passes between about 0.520 and
    // 0.636.
    for (const Row& r : { Row { ' ', 0.23547f }, Row { '0', 0.47094f }, Row { 'A', 0.57824f },
                          Row { 'a', 0.49069f }, Row { 'W', 0.84203f } })
        EXPECT_NEAR (face->getStringWidth (juce::String::charToString (r.c)), r.advance, 0.1f * r.advance) << (char) r.c;
}

TEST (EmbeddedTypeface, CharactersAboveLatin1FallBackToThePlatform)
{
    auto face = corvane::loadEmbeddedTypeface();
    const juce::String omega = juce::String::charToString ((juce::juce_wchar) 0x03a9);
    EXPECT_GT (face->getStringWidth (omega), 0.0f);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // The offsets hold one more entry than the glyphs: the start of each glyph and then the end of
    // the text. offsets[2] - offsets[1] is therefore the advance of the "A". The fallback glyph's
    // number need not be its character code, so the outline is requested with the number returned
    // here.
    face->getGlyphPositions (omega + "A", glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 2);
    juce::Path outline;
    EXPECT_TRUE (face->getOutlineForGlyph (glyphs[0], outline));
    EXPECT_FALSE (outline.isEmpty());
    // The Latin letter after it is still ours.
    EXPECT_NEAR (offsets[2] - offsets[1], face->getStringWidth ("A"), 1e-5f);
}

TEST_F (EditorDrawing, SeveralEditorsOpenAndCloseInAnyOrder)
{
    Corvane second, third;
    // Each list gives the indices to close in turn: oldest first, newest first, and the middle one
    // first. This would expose skins whose lifetime is tied to one particular editor. Each pass
    // starts with no editor open, so the later passes also check that the skins can be set up
    // again after their release.
    const auto orders = { std::vector<int> { 0, 1, 2 }, std::vector<int> { 2, 1, 0 }, std::vector<int> { 1, 0, 2 } };
    for (const auto& closeOrder : orders)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editors[3] = {
            std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditor()),
            std::unique_ptr<juce::AudioProcessorEditor> (second.createEditor()),
            std::unique_ptr<juce::AudioProcessorEditor> (third.createEditor()),
        };
        // Kept only for comparing addresses. It must not be dereferenced after the last editor
        // closes, when the default has changed.
        auto* shared = &juce::LookAndFeel::getDefaultLookAndFeel();
        ASSERT_NE (dynamic_cast<CorvaneLookAndFeel*> (shared), nullptr);

        for (size_t n = 0; n < closeOrder.size(); ++n)
        {
            editors[closeOrder[n]].reset();
            for (auto& e : editors)
                if (e != nullptr)
                {
                    // The others still draw with the same skins.
                    const auto image = e->createComponentSnapshot (e->getLocalBounds(), true, 1.0f);
                    // Reads raw image coordinates without pixelAtBase, so it depends on new
                    // editors opening at a size where (30, 160) falls on the mix panel.
                    EXPECT_EQ (image.getPixelAt (30, 160).getARGB(), 0xff1c5c99u);
                    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
                }
        }
        EXPECT_EQ (dynamic_cast<CorvaneLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    }
}
