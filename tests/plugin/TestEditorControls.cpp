// The knobs, readouts and type selector driven as a user and a host would, on the message thread.
#include "EditorTestSupport.h"

#include <cmath>

// The tests reach parameters by index through calls such as setParameter, which JUCE marks as
// deprecated.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using editortest::EditorFixture;

namespace
{
struct EditorControls : EditorFixture
{
    void SetUp() override
    {
        // The base set-up creates the scratch folder and sets CORVANE_DATA_DIR, so it runs before
        // the editor is built.
        EditorFixture::SetUp();
        open();
    }

    // Positions are relative to the target. The last field, whether the mouse was dragged, follows
    // from at differing from downAt.
    juce::MouseEvent mouse (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods,
                            juce::Point<float> downAt, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, downAt, now, clicks, at != downAt };
    }

    // Moves in five equal steps, so 50 pixels give 10, 20, 30, 40 and 50. The offset is negative
    // because y grows downwards. The release comes at the final position with no button held.
    void drag (juce::Slider& s, float pixelsUp)
    {
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        s.mouseDown (mouse (s, centre, left, centre));
        for (int step = 1; step <= 5; ++step)
            s.mouseDrag (mouse (s, centre.translated (0.0f, -pixelsUp * (float) step / 5.0f), left, centre));
        s.mouseUp (mouse (s, centre.translated (0.0f, -pixelsUp), juce::ModifierKeys(), centre));
    }

    // Only the double-click call is made, with no press or release around it, so both ends of the
    // gesture the host sees must come from that call.
    void doubleClick (juce::Slider& s)
    {
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        s.mouseDoubleClick (mouse (s, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), centre, 2));
    }

    // The pointer does not move between press and release, so any change comes from the click and
    // not from a drag.
    void altClick (juce::Slider& s)
    {
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        s.mouseDown (mouse (s, centre, mods, centre));
        s.mouseUp (mouse (s, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier), centre));
    }

    void wheel (juce::Slider& s)
    {
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        // A positive second field turns the wheel up; the flags say not reversed, not smooth and
        // not inertial.
        juce::MouseWheelDetails details { 0.0f, 0.5f, false, false, false };
        s.mouseWheelMove (mouse (s, centre, juce::ModifierKeys(), centre), details);
    }

    enum class Finish { returnKey, escapeKey, focusLoss };

    // Types into a readout and confirms or abandons the edit.
    void type (int index, const juce::String& text, Finish finish)
    {
        auto* label = readout (index);
        label->showEditor();
        auto* ed = label->getCurrentTextEditor();
        ASSERT_NE (ed, nullptr);
        // Without a window nothing holds keyboard focus, and the label takes a change
        // notification from an unfocused editor for a focus loss; so the text goes in quietly.
        ed->setText (text, false);
        if (finish == Finish::focusLoss)
            ed->focusLost (juce::Component::focusChangedByMouseClick);
        else
            ed->keyPressed (juce::KeyPress (finish == Finish::returnKey ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        // The edit ends only when the posted messages run, so callers can read the parameter
        // straight after this.
        editortest::pumpMessages();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ (label->getCurrentTextEditor(), nullptr);
    }

    // The host saw one gesture on `index` with at least one value inside it, nothing else.
    void expectOneGesture (int index)
    {
        const auto& e = host.events;
        // Begin, one value and end make three events. Stopping here on fewer also keeps front()
        // and back() off an empty list.
        ASSERT_GE (e.size(), 3u);
        EXPECT_EQ (e.front(), "begin " + std::to_string (index));
        EXPECT_EQ (e.back(), "end " + std::to_string (index));
        for (size_t i = 1; i + 1 < e.size(); ++i)
            EXPECT_EQ (e[i], "set " + std::to_string (index));
    }

    // The knob holds the normalised value and may be off by 0.0005; the readout must match the
    // processor's text exactly.
    void expectShowsProcessor (int index)
    {
        EXPECT_NEAR (knob (index)->getValue(), processor->getParameter (index), 0.0005);
        EXPECT_EQ (readout (index)->getText(), processor->getParameterText (index));
    }
};
} // namespace

TEST_F (EditorControls, OpensShowingTheProcessor)
{
    // Parameters 0 to 10 have a knob and a readout. Parameter 11 is the type, shown by the combo
    // box.
    for (int i = 0; i < 11; ++i)
        expectShowsProcessor (i);
    auto* box = byName<juce::ComboBox> ("modeComboBox");
    EXPECT_EQ (box->getSelectedId(), 1);
    EXPECT_EQ (box->getText(), "Chrome");
    EXPECT_EQ (byName<juce::TextButton> ("presetsSelect")->getButtonText(), "Default");
    EXPECT_EQ (byName<juce::TextButton> ("mixLockButton")->getButtonText(), "MIX");
    // The recorder is attached after the editor is built, so this covers what happens from then
    // on.
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorControls, MouseActionsReachTheHostInsideOneGesture)
{
    // A negative after asks only that the value rises above before.
    struct Row { const char* action; int index; float before, after; };
    const Row rows[] = {
        { "drag", 2, 0.5f, 0.7f },          // 50 pixels up of a 250-pixel turn
        { "double-click", 1, 0.6f, 0.0f },  // back to the default
        { "alt-click", 4, 0.9f, 0.5f },
        { "wheel", 3, 0.5f, -1.0f },        // any step up
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.action);
        processor->setParameter (row.index, row.before);
        // The knob has to stand at before first, since a drag or a wheel step moves it from where
        // it is.
        followProcessor();
        host.events.clear();

        auto& k = *knob (row.index);
        const juce::String action (row.action);
        if (action == "drag")
            drag (k, 50.0f);
        else if (action == "double-click")
            doubleClick (k);
        else if (action == "alt-click")
            altClick (k);
        else
            wheel (k);

        expectOneGesture (row.index);
        if (row.after >= 0.0f)
            EXPECT_NEAR (processor->getParameter (row.index), row.after, 1e-4f);
        else
            EXPECT_GT (processor->getParameter (row.index), row.before);
        expectShowsProcessor (row.index);
        // The second look shows that the timer's step does not pull the knob away from the value
        // just set.
        followProcessor();
        expectShowsProcessor (row.index);
    }
}

TEST_F (EditorControls, AutomationMovesKnobAndReadoutWithoutEcho)
{
    const float values[] = { 0.25f, 0.0f, 0.9f, 0.123f, 1.0f, 0.5f, 0.75f, 0.3f, 0.6f, 0.1f, 0.95f };
    for (int i = 0; i < 11; ++i)
        processor->setParameter (i, values[i]);
    // The box's ID is 24 times the normalised value, so 5/24 selects ID 5.
    processor->setParameter (11, 5.0f / 24.0f);
    followProcessor();

    for (int i = 0; i < 11; ++i)
        expectShowsProcessor (i);
    EXPECT_EQ (byName<juce::ComboBox> ("modeComboBox")->getText(), "Copper");
    // Following the processor must not send the values back to the host as if the user had made
    // them.
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorControls, TypedValuesGoThroughTheProcessorsConversion)
{
    struct Row { int index; const char* typed; };
    // Covers a bare number, one with its unit, large and negative input, and text that is no
    // number.
    const Row rows[] = { { 2, "4.5" }, { 2, "4.5 s" }, { 1, "999" }, { 0, "-20" }, { 7, "1234 Hz" }, { 10, "nonsense" } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        host.events.clear();
        // Asked for before typing, while the parameter still has its old value. Even for
        // "nonsense" the test expects just what the processor's own conversion returns.
        const float expected = processor->getParameterValueForText (row.index, row.typed);
        type (row.index, row.typed, Finish::returnKey);
        EXPECT_EQ (processor->getParameter (row.index), expected);
        expectShowsProcessor (row.index);
        // No gesture brackets a typed value.
        for (const auto& e : host.events)
            EXPECT_EQ (e, "set " + std::to_string (row.index));
    }
}

// A change the editor shows while a readout is being typed into (automation of another
// parameter, or the editor's own last change) leaves the typing alone.
TEST_F (EditorControls, ChangesShownWhileTypingKeepTheEdit)
{
    auto* label = readout (2);
    label->showEditor();
    auto* ed = label->getCurrentTextEditor();
    ASSERT_NE (ed, nullptr);
    ed->setText ("7.5", false);
    processor->setParameter (5, 0.8f);
    followProcessor();
    // Comparing pointers shows that it is still the same text editor, not a new one opened in its
    // place.
    ASSERT_EQ (label->getCurrentTextEditor(), ed) << "the edit was thrown away";
    expectShowsProcessor (5);
    ed->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    editortest::pumpMessages();
    EXPECT_EQ (processor->getParameter (2), processor->getParameterValueForText (2, "7.5"));
    expectShowsProcessor (2);
}

TEST_F (EditorControls, EscapeOrClickingElsewhereLeavesTheParameter)
{
    // Losing focus must discard the "9" just as Escape does. The event list is not cleared between
    // rounds because it has to stay empty throughout.
    for (auto finish : { Finish::escapeKey, Finish::focusLoss })
    {
        const float before = processor->getParameter (2);
        const auto text = readout (2)->getText();
        type (2, "9", finish);
        EXPECT_EQ (processor->getParameter (2), before);
        EXPECT_EQ (readout (2)->getText(), text);
        EXPECT_TRUE (host.events.empty());
    }
}

TEST_F (EditorControls, TypeSelector)
{
    auto* box = byName<juce::ComboBox> ("modeComboBox");
    // Display order is not ID order: the fifth item is Aluminum, ID 6.
    EXPECT_EQ (box->getItemText (4), "Aluminum");
    EXPECT_EQ (box->getItemId (4), 6);

    // The synchronous notification runs the box's handlers before this call returns, so the
    // processor can be checked on the next line.
    box->setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (processor->getParameter (11), 6.0f / 24.0f);
    EXPECT_EQ (processor->getParameterText (11), "Aluminum");
    // Comparing the whole list fixes the order too, and rules out a second value or gesture.
    ASSERT_EQ (host.events, (std::vector<std::string> { "begin 11", "set 11", "end 11" }));

    // Below the first type nothing is selected and the box shows Chrome.
    processor->setParameter (11, 0.0f);
    followProcessor();
    // ID 0 is what JUCE's combo box reports when no item is selected.
    EXPECT_EQ (box->getSelectedId(), 0);
    EXPECT_EQ (box->getTextWhenNothingSelected(), "Chrome");
}

TEST_F (EditorControls, SkinsStayOnTheirComponentsAfterRestore)
{
    // The address is kept so that the check after the restore can tell the same skin object from
    // another of the same class.
    auto* decaySkin = &knob (2)->getLookAndFeel();
    EXPECT_NE (dynamic_cast<Corvane2010sLookAndFeel*> (decaySkin), nullptr);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Set after the state was saved, so the restore replaces 0.9 with the saved value.
    processor->setParameter (2, 0.9f);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    followProcessor();
    EXPECT_EQ (&knob (2)->getLookAndFeel(), decaySkin);
    for (int i = 0; i < 11; ++i)
    {
        if (i == 2)
            continue;
        const auto& skin = knob (i)->getLookAndFeel();
        // typeid asks for exactly this class, where a dynamic_cast would also accept one derived
        // from it. Knob 2 is left out because it has its own skin.
        EXPECT_EQ (typeid (skin), typeid (CorvaneLookAndFeel)) << i;
    }
    EXPECT_NE (dynamic_cast<Corvane1980sLookAndFeel*> (&byName ("presetsSelect")->getLookAndFeel()), nullptr);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
