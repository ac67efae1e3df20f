// The help line and the clipboard commands in a real window on a display (CTest runs this
// under with_xvfb.sh): the pointer moves through the window peer, as the windowing system's
// events would move it, and the help line is read after the editor has painted.
#include "EditorTestSupport.h"

#include <X11/Xlib.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr int kMix = 0, kDecay = 2, kType = 11;

// Xlib's default error handler ends the process; without a window manager some of JUCE's
// window property requests fail harmlessly, as in any host that installs its own handler.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

struct WindowedEditor : editortest::EditorFixture
{
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under with_xvfb.sh";
        XSetErrorHandler (ignoreXError);
        EditorFixture::SetUp();
        open();
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr);
        editortest::pumpMessages();
    }

    // The pointer itself moves too: JUCE asks the display where it is before it calls a
    // component hovered.
    void pointer (juce::Point<int> inEditor, juce::ModifierKeys mods = {})
    {
        juce::Desktop::setMousePosition (editor->localPointToGlobal (inEditor));
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inEditor.toFloat(), mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation,
                                             juce::Time::currentTimeMillis());
    }

    void hover (juce::Component& c) { pointer (c.getBounds().getCentre()); }
    // Over the background, away from every control.
    void hoverNothing() { pointer ({ 3, editor->getHeight() / 2 }); }

    // Paints the window as the display would, and returns the line it shows.
    juce::String shown()
    {
        editor->createComponentSnapshot (editor->getLocalBounds());
        return editor->getHelpText();
    }

    juce::Component& named (const char* name, int nth = 0) { return *byName (name, nth); }

    juce::Component& corner()
    {
        for (auto* c : editor->getChildren())
            if (dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr)
                return *c;
        ADD_FAILURE() << "no resize corner";
        return *editor;
    }
};

TEST_F (WindowedEditor, EachControlShowsItsTextAndNothingShowsTheType)
{
    struct Row { std::function<juce::Component&()> control; int id; const char* text; };
    const Row rows[] = {
        { [&]() -> juce::Component& { return *knob (1); }, 1, "PREDELAY: sets the amount of delay before reverb" },
        { [&]() -> juce::Component& { return *knob (2); }, 2, "DECAY: sets the reverb decay time for mid frequencies" },
        { [&]() -> juce::Component& { return *knob (3); }, 3, "SIZE: sets the relative size of the plate" },
        { [&]() -> juce::Component& { return *knob (4); }, 4, "WIDTH: adjusts the stereo width. 0% = mono, 100% = full stereo, 200% = extra wide" },
        { [&]() -> juce::Component& { return *knob (5); }, 5, "Mod Rate: controls the rate of modulation within the reverb" },
        { [&]() -> juce::Component& { return *knob (6); }, 6, "Mod Depth: controls the amount of modulation within the reverb" },
        { [&]() -> juce::Component& { return *knob (7); }, 7, "EQ Low Freq: controls crossover frequency of the low EQ" },
        { [&]() -> juce::Component& { return *knob (8); }, 8, "EQ Low Gain: controls boost/cut gain of the low EQ" },
        { [&]() -> juce::Component& { return *knob (9); }, 9, "EQ High Freq: controls crossover frequency of the high EQ" },
        { [&]() -> juce::Component& { return *knob (10); }, 10, "EQ High Gain: controls boost/cut gain of the high EQ" },
        { [&]() -> juce::Component& { return *knob (0); }, 0,
          "MIX: controls the balance of the input signal with the reverb. Click on the mix label above the knob to lock or unlock the mix level (the mix knob is currently unlocked)" },
        { [&]() -> juce::Component& { return named ("modeComboBox"); }, 12, "mode: selects the reverb algorithm to use" },
        { [&]() -> juce::Component& { return named ("presetsSelect"); }, 13,
          "PRESETS: displays name of currently active preset \nclick on preset name to bring up preset menu/library" },
        { [&]() -> juce::Component& { return named ("mixLockButton"); }, 14,
          "MIX lock: click to lock and unlock the mix knob.\nthe knob will fade in color when muted" },
        { [&]() -> juce::Component& { return corner(); }, 15,
          "Click and drag on corner to resize plugin window" },
        { [&]() -> juce::Component& { return named ("maximize", 0); }, 16, "Click to select the previous preset in the preset list" },
        { [&]() -> juce::Component& { return named ("maximize", 1); }, 17, "Click to select the next preset in the preset list" },
    };

    hoverNothing();
    EXPECT_EQ (shown(), "Chrome: medium attack, bright");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        hover (row.control());
        EXPECT_EQ (shown(), row.text);
        EXPECT_EQ (editor->getHoverId(), row.id);
        hoverNothing();
        EXPECT_EQ (shown(), "Chrome: medium attack, bright");
    }
}

// No forced paint here: the controls' own repaints on entry and exit must bring the line round.
TEST_F (WindowedEditor, TheWindowsOwnPaintsKeepTheLineUpToDate)
{
    // Runs the window until `done` holds. A loaded machine may take its time to deliver the
    // repaints, so the deadline is generous; a line that never comes round still fails.
    const auto runWindowUntil = [] (const std::function<bool()>& done)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (! done() && juce::Time::getMillisecondCounter() < deadline)
        {
            editortest::pumpMessages();
            juce::Thread::sleep (10);
        }
        return done();
    };
    const juce::String decayText = "DECAY: sets the reverb decay time for mid frequencies";
    // The pointer is only found over a window the server shows.
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto window = (Window) editor->getPeer()->getNativeHandle();
    EXPECT_TRUE (runWindowUntil ([&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }));
    XCloseDisplay (display);
    hover (named ("presetsSelect"));
    EXPECT_TRUE (runWindowUntil ([&] { return editor->getHoverId() == 13; }));
    EXPECT_EQ (editor->getHoverId(), 13);
    hover (*knob (kDecay));
    EXPECT_TRUE (runWindowUntil ([&] { return editor->getHelpText() == decayText && ! editor->isHelpLineRepaintPending(); }));
    EXPECT_EQ (editor->getHelpText(), decayText);
    EXPECT_FALSE (editor->isHelpLineRepaintPending());
}

TEST_F (WindowedEditor, TypeDescriptionFollowsTheHost)
{
    struct Row { float type; const char* text; };
    const Row rows[] = {
        { 8.0f / 24.0f, "Osmium: mono input, soft attack, super dark, resonant, long bass decay" },
        { 12.0f / 24.0f, "Lithium: soft attack, high modal density, dark" },
        { 0.0f, "Chrome: medium attack, bright" },                      // below 1/24
        { 11.0f / 24.0f, "Radium: parallel stereo, medium attack, bright" },
        { 1.0f, "Chrome: medium attack, bright" },                      // past the last type
    };
    hoverNothing();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        processor->setParameterNotifyingHost (kType, row.type);
        followProcessor();
        EXPECT_EQ (shown(), row.text);
    }

    // The selector shares the type's id; the text comparison still picks the change up.
    hover (named ("modeComboBox"));
    EXPECT_EQ (shown(), "mode: selects the reverb algorithm to use");
}

TEST_F (WindowedEditor, DraggedKnobKeepsTheLineAndItSettles)
{
    auto& decay = *knob (kDecay);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    pointer (decay.getBounds().getCentre(), left);
    pointer ({ 3, editor->getHeight() / 2 }, left);
    EXPECT_EQ (shown(), "DECAY: sets the reverb decay time for mid frequencies");
    pointer ({ 3, editor->getHeight() / 2 });
    EXPECT_EQ (shown(), "Chrome: medium attack, bright");

    // A change asks for at most two more paints of the strip, then the line is still.
    int paints = 0;
    for (; paints < 5; ++paints)
    {
        shown();
        if (! editor->isHelpLineRepaintPending())
            break;
    }
    EXPECT_LE (paints, 2);
}

TEST_F (WindowedEditor, MixTextsFollowTheLock)
{
    auto& mix = *knob (kMix);
    auto& lock = named ("mixLockButton");
    const juce::String prefix = "MIX: controls the balance of the input signal with the reverb. Click on the mix label above the ";
    hover (mix);
    EXPECT_EQ (shown(), prefix + "knob to lock or unlock the mix level (the mix knob is currently unlocked)");
    dynamic_cast<juce::Button&> (lock).triggerClick();
    editortest::pumpMessages();
    EXPECT_EQ (shown(), prefix + "slider to lock or unlock the mix level (the mix slider is currently locked)");
    dynamic_cast<juce::Button&> (lock).triggerClick();
    editortest::pumpMessages();
    EXPECT_EQ (shown(), prefix + "slider to lock or unlock the mix level (the mix slider is currently unlocked)");
}

TEST_F (WindowedEditor, CopyThenPasteRestoresTheSettingsAndTextChangesNothing)
{
    processor->setParameter (kDecay, 0.3f);
    processor->setParameter (kType, 4.0f / 24.0f);
    processor->presetName = "Copied";
    editor->handlePresetMenuResult (1);
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().startsWith ("<Corvane"));

    processor->setParameter (kDecay, 0.8f);
    processor->setParameter (kType, 1.0f / 24.0f);
    processor->presetName = "Changed";
    editor->handlePresetMenuResult (2);
    EXPECT_NEAR (processor->getParameter (kDecay), 0.3f, 1e-3);
    EXPECT_FLOAT_EQ (processor->getParameter (kType), 4.0f / 24.0f);
    EXPECT_EQ (processor->presetName, "Copied");
    EXPECT_EQ (dynamic_cast<juce::Button&> (named ("presetsSelect")).getButtonText(), "Copied");

    juce::SystemClipboard::copyTextToClipboard ("a line from a chat, not a preset");
    host.events.clear();
    editor->handlePresetMenuResult (2);
    EXPECT_NEAR (processor->getParameter (kDecay), 0.3f, 1e-3);
    EXPECT_EQ (processor->presetName, "Copied");
    EXPECT_TRUE (host.events.empty());
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
