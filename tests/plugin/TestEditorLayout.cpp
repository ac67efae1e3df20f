// The window's layout at its base, smallest and largest sizes, its size limits and its
// following of the processor's size.
#include "EditorTestSupport.h"

using editortest::EditorFixture;

namespace
{
struct EditorLayout : EditorFixture
{
    // Turns a row's description into a component. "knob 7" is looked up by number, "title DECAY"
    // by the label's text, and a string with no special form by component name. A description that
    // matches nothing should end in the null check of the calling test.
    juce::Component* component (const juce::String& what)
    {
        if (what.startsWith ("knob "))
            return knob (what.fromFirstOccurrenceOf (" ", false, false).getIntValue());
        if (what.startsWith ("readout "))
            return readout (what.fromFirstOccurrenceOf (" ", false, false).getIntValue());
        if (what.startsWith ("title "))
            return labelWithText (what.fromFirstOccurrenceOf (" ", false, false));
        // Both arrow buttons carry the name "maximize", so only the index tells them apart: 0 is
        // previous, 1 is next. A change in their order among the children would swap them here.
        if (what == "next" || what == "previous")
            return byName ("maximize", what == "next" ? 1 : 0);
        // The resize corner is found by its type. If there is none, control falls through to the
        // lookup by name below.
        if (what == "corner")
            for (auto* c : editor->getChildren())
                if (dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr)
                    return c;
        return byName (what);
    }
};
} // namespace

// Worked by hand: each base box times width / 825, every product truncated.
TEST_F (EditorLayout, ComponentsAtThreeSizes)
{
    // Bounds are relative to the editor. For knob 0 at width 1237 the scale is 1.49939, so 50, 120
    // and 60 become 74.97, 179.93 and 89.96 and truncate to 74, 179 and 89; rounding would give
    // 75, 180 and 90. The corner does not scale: it stays 16 by 16 against the bottom right edge,
    // as in 1237 - 16 = 1221.
    struct Row { int width, height; const char* what; juce::Rectangle<int> bounds; };
    const Row rows[] = {
        { 825, 435, "knob 0", { 50, 120, 60, 60 } },
        { 825, 435, "readout 10", { 600, 295, 90, 20 } },
        { 825, 435, "title PREDELAY", { 30, 214, 100, 22 } },
        { 825, 435, "presetsSelect", { 470, 337, 275, 30 } },
        { 825, 435, "corner", { 809, 419, 16, 16 } },
        { 1237, 652, "knob 0", { 74, 179, 89, 89 } },
        { 1237, 652, "knob 2", { 254, 187, 254, 254 } },
        { 1237, 652, "readout 0", { 67, 269, 104, 29 } },
        { 1237, 652, "presetsSelect", { 704, 505, 412, 44 } },
        { 1237, 652, "next", { 1166, 515, 23, 23 } },
        { 1237, 652, "modeComboBox", { 134, 506, 299, 41 } },
        { 1237, 652, "corner", { 1221, 636, 16, 16 } },
        { 550, 290, "knob 7", { 353, 96, 33, 33 } },
        { 550, 290, "knob 2", { 113, 83, 113, 113 } },
        { 550, 290, "readout 0", { 30, 120, 46, 13 } },
        { 550, 290, "title HighGain", { 400, 149, 60, 14 } },
        { 550, 290, "mixLockButton", { 26, 65, 53, 14 } },
        { 550, 290, "previous", { 502, 229, 10, 10 } },
    };

    for (const auto& row : rows)
    {
        open (row.width, row.height);
        SCOPED_TRACE (juce::String (row.width) + " " + row.what);
        EXPECT_EQ (editor->getWidth(), row.width);
        EXPECT_EQ (editor->getHeight(), row.height);
        auto* c = component (row.what);
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getBounds(), row.bounds);
    }
}

TEST_F (EditorLayout, FontsScaleWithTheWindow)
{
    // Font heights are not truncated as the bounds are. A readout at width 550 is 22 x 2/3 =
    // 14.667 high, and the tolerance of 0.001 would reject 14.
    struct Row { int width, height; float readout, title, presetButton; };
    const Row rows[] = { { 825, 435, 22.0f, 24.0f, 25.0f }, { 550, 290, 22.0f * 2 / 3, 16.0f, 20.0f * 2 / 3 * 30 / 24 } };
    for (const auto& row : rows)
    {
        open (row.width, row.height);
        EXPECT_NEAR (readout (3)->getFont().getHeight(), row.readout, 1e-3f);
        EXPECT_NEAR (labelWithText ("DECAY")->getFont().getHeight(), row.title, 1e-3f);
        auto* presets = byName<juce::TextButton> ("presetsSelect");
        const auto font = presets->getLookAndFeel().getTextButtonFont (*presets, presets->getHeight());
        // The 1980s skin: the button's height x 20 / 24 (a 30-pixel button at the base size).
        EXPECT_NEAR (font.getHeight(), (float) presets->getHeight() * 20.0f / 24.0f, 1e-3f);
        // The check above takes the button's actual height and would pass for a button of the
        // wrong size. This one pins the absolute result at the base size: 30 x 20 / 24 = 25.
        if (row.width == 825)
        {
            EXPECT_NEAR (font.getHeight(), row.presetButton, 1e-3f);
        }
    }
}

TEST_F (EditorLayout, EveryControlInsideTheWindow)
{
    for (auto size : { juce::Point<int> (550, 290), juce::Point<int> (825, 435), juce::Point<int> (1237, 652) })
    {
        open (size.x, size.y);
        // Goes through all direct children, so a newly added control is covered without a change
        // here. Their bounds are relative to the editor, which is why they are compared with its
        // local bounds.
        for (auto* c : editor->getChildren())
            EXPECT_TRUE (editor->getLocalBounds().contains (c->getBounds())) << c->getName() << " at " << size.x;
    }
}

TEST_F (EditorLayout, NamesAndControlParameterIndices)
{
    open();
    int knobs = 0, others = 0;
    for (auto* c : editor->getChildren())
    {
        const int index = editor->getControlParameterIndex (*c);
        // A knob's name is its parameter index in digits, and its component ID repeats that name
        // after "VParam". The 11 knobs take indices 0 to 10, the combo box takes 11, and the
        // remaining children must report -1.
        if (auto* k = dynamic_cast<OrrerySlider*> (c))
        {
            EXPECT_EQ (index, k->getName().getIntValue());
            EXPECT_EQ (k->getComponentID(), "VParam" + k->getName());
            ++knobs;
        }
        else if (c->getName() == "modeComboBox")
            EXPECT_EQ (index, 11);
        else
        {
            EXPECT_EQ (index, -1) << c->getName();
            ++others;
        }
    }
    EXPECT_EQ (knobs, 11);
    EXPECT_GT (others, 0);
    for (int i = 0; i < 11; ++i)
        ASSERT_NE (readout (i), nullptr) << i;

    // An ID containing a parameter number is not enough: a component that does not belong to the
    // editor must still give -1.
    juce::Label stranger;
    stranger.setComponentID ("Param3");
    EXPECT_EQ (editor->getControlParameterIndex (stranger), -1);
}

TEST_F (EditorLayout, ConstrainerKeepsRatioAndLimits)
{
    open();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    struct Row { int width, height; int expectedWidth; };
    // One size above the limits, one below them, and one already valid: 1100 x 435 / 825 = 580, so
    // it must come through with its width unchanged.
    const Row rows[] = { { 2000, 1000, 1237 }, { 300, 100, 550 }, { 1100, 580, 1100 } };
    for (const auto& row : rows)
    {
        // The four flags are top, left, bottom and right, so this acts like dragging the bottom
        // right corner.
        constrainer->setBoundsForComponent (editor.get(), { 0, 0, row.width, row.height }, false, false, true, true);
        EXPECT_EQ (editor->getWidth(), row.expectedWidth) << row.width;
        // Whole-pixel sizes cannot keep the ratio exactly: 1237 / 652 is 1.8972, while 825 / 435
        // is 1.8966.
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 825.0 / 435.0, 0.01) << row.width;
        EXPECT_GE (editor->getHeight(), 290);
        EXPECT_LE (editor->getHeight(), 652);
        // Written back at once, and the components follow.
        EXPECT_EQ (processor->uiWidth, editor->getWidth());
        EXPECT_EQ (processor->uiHeight, editor->getHeight());
        // Repeats the layout's arithmetic for knob 0, whose base width is 60. At width 1100 this
        // gives 80.
        EXPECT_EQ (knob (0)->getWidth(), (int) ((float) editor->getWidth() / 825.0f * 60.0f));
    }
}

TEST_F (EditorLayout, RestoredSizeTakesEffectOnTheNextChange)
{
    open();
    Corvane other;
    other.uiWidth = 1237;
    other.uiHeight = 652;
    other.setParameter (3, 0.8f);
    juce::MemoryBlock state;
    other.getStateInformation (state);

    // Restoring changes the processor but must not resize the open editor by itself. The width
    // stays at 825 until followProcessor runs, and only then do the size, the component bounds and
    // the scale change together.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (editor->getWidth(), 825);
    followProcessor();
    EXPECT_EQ (editor->getWidth(), 1237);
    EXPECT_EQ (editor->getHeight(), 652);
    EXPECT_EQ (knob (0)->getBounds(), juce::Rectangle<int> (74, 179, 89, 89));
    // The scale follows the width: 1237 / 825 is 1.49939, whereas the height would give 652 / 435
    // = 1.49885. The tolerance is tight enough to tell them apart.
    EXPECT_NEAR (editor->getScale(), 1237.0f / 825.0f, 1e-6f);
}
