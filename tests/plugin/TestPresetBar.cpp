// The preset bar on a scratch library: the menu read from the folders, choosing, stepping,
// saving and the mix lock, driven as the menu's callback and the buttons drive them.
#include "EditorTestSupport.h"

#include <initializer_list>

// Setting and reading parameters by index is deprecated in JUCE.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using editortest::EditorFixture;

namespace
{
// Positions in the processor's parameter order (Mix, PreDelay, Decay); they must change with it.
constexpr int kMix = 0, kDecay = 2;

// Tests put their preset files in place first and then call open(), so the editor's menu is read
// from a known library. The button helpers look controls up in the open editor and dereference the
// result, so they can be used only after open().
struct PresetBar : EditorFixture
{
    juce::File folder (const char* kind) const { return base.getChildFile ("Orrery Audio/Corvane/Presets").getChildFile (kind); }

    // A preset file named after its own presetName, with the given Mix and Decay.
    static void writePreset (const juce::File& file, float mix, float decay)
    {
        // A separate processor writes the file, so the one under test keeps its own values and
        // name.
        Corvane source;
        source.setParameter (kMix, mix);
        source.setParameter (kDecay, decay);
        source.presetName = file.getFileNameWithoutExtension();
        // A failed ASSERT returns from this helper only; the calling test carries on and is marked
        // as failed.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (source.savePresetFile (file));
    }

    // The content is not a preset; this is for files that merely have to exist.
    static void touch (const juce::File& file)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    // The menu as lines: "id text" for items, "> name" opening a sub-menu (its lines indented),
    // "# header", "---".
    static void outline (const juce::PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = {})
    {
        // The iterator stays on one level by default, so sub-menus are walked by recursion, which
        // also gives their lines the indent.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.push_back (indent + "---");
            else if (item.isSectionHeader)
                lines.push_back (indent + "# " + item.text.toStdString());
            else if (item.subMenu != nullptr)
            {
                // An empty sub-menu still gets its line, with nothing indented below it; that is
                // how empty folders show up in the expected outlines.
                lines.push_back (indent + "> " + item.text.toStdString());
                outline (*item.subMenu, lines, indent + "  ");
            }
            else
            {
                // Checked on each plain item whenever an outline is taken, so every test that
                // compares menus covers it too.
                EXPECT_TRUE (item.isEnabled && ! item.isTicked) << item.text;
                lines.push_back (indent + std::to_string (item.itemID) + " " + item.text.toStdString());
            }
        }
    }

    std::vector<std::string> menuOutline() const
    {
        std::vector<std::string> lines;
        outline (editor->getPresetMenu(), lines);
        return lines;
    }

    juce::TextButton& presetButton() const { return *byName<juce::TextButton> ("presetsSelect"); }
    // Both arrows carry the same component name, so they are told apart by position: 0 steps back,
    // 1 steps forward.
    juce::Button& arrow (int nth) const { return *byName<juce::ShapeButton> ("maximize", nth); }
    // triggerClick only posts the click; without pumping the messages the checks that follow would
    // run before the button had acted.
    void previous() { arrow (0).triggerClick(); editortest::pumpMessages(); }
    void next() { arrow (1).triggerClick(); editortest::pumpMessages(); }
};

// The commands take IDs 1 to 3, so presets start at 4 and the preset at index n has ID n + 4. The
// three headers are there even when their folders hold nothing.
const std::vector<std::string> commandsAndHeaders { "1 Copy to clipboard", "2 Paste from clipboard", "3 Save as...",
                                                   "---", "# USER PRESETS:", "---", "# ORRERY PRESETS:",
                                                   "---", "# DESIGNER PRESETS:" };

TEST_F (PresetBar, EmptyLibraryHoldsCommandsAndHeadersAndStepsNowhere)
{
    open();
    EXPECT_EQ (menuOutline(), commandsAndHeaders);
    EXPECT_TRUE (editor->getAllPresets().isEmpty());
    EXPECT_EQ (presetButton().getButtonText(), "Default");

    // 0.25 differs from the default of 0.5, so a step that loaded or reset anything would show.
    processor->setParameter (kDecay, 0.25f);
    for (int step = 0; step < 3; ++step)
    {
        next();
        // With no presets the index may be either -1 or 0; what counts is that the sound, the name
        // and the host see no change.
        EXPECT_TRUE (editor->getCurrentPresetIndex() == -1 || editor->getCurrentPresetIndex() == 0);
        previous();
        EXPECT_TRUE (editor->getCurrentPresetIndex() == -1 || editor->getCurrentPresetIndex() == 0);
    }
    EXPECT_FLOAT_EQ (processor->getParameter (kDecay), 0.25f);
    EXPECT_EQ (processor->presetName, "Default");
    EXPECT_TRUE (host.events.empty());
}

TEST_F (PresetBar, FoldersBecomeSubMenusBeforeLooseFilesInNaturalOrder)
{
    const auto user = folder ("User");
    // The numbered names tell natural order from plain text order, which would put b10 before b9.
    // "Ignored" lies three folders down, one deeper than the menu goes, and its folder "Deeper" is
    // not listed either.
    for (const char* name : { "b10", "b9", "A", "Drums/Snare 10", "Drums/Snare 2", "Drums/Kits/Kick",
                              "Drums/Kits/Deeper/Ignored", "Vox.old/Unlisted", "Guitar.v2/Unlisted" })
        writePreset (user.getChildFile (juce::String (name) + ".opreset"), 0.5f, 0.5f);
    ASSERT_TRUE (user.getChildFile ("Empty").createDirectory().wasOk());
    // This is the folder that "Guitar.v2" resolves to; "Vox.old" is given no such partner.
    ASSERT_TRUE (user.getChildFile ("Guitar").createDirectory().wasOk());
    // Neither file may appear: the first has the wrong extension, the second the right one but a
    // leading dot.
    touch (user.getChildFile ("notes.txt"));
    touch (user.getChildFile (".hidden.opreset"));
    writePreset (folder ("Factory").getChildFile ("Plate.opreset"), 0.5f, 0.5f);
    writePreset (folder ("Designer").getChildFile ("Signature.opreset"), 0.5f, 0.5f);
    open();

    // A dotted folder is looked up under its name before the dot: "Guitar.v2" shows as a
    // second, empty "Guitar"; "Vox.old" has no "Vox" beside it and is left out.
    const std::vector<std::string> expected {
        "1 Copy to clipboard", "2 Paste from clipboard", "3 Save as...",
        "---", "# USER PRESETS:",
        "> Drums", "  > Kits", "    4 Kick", "  5 Snare 2", "  6 Snare 10",
        "> Empty",
        "> Guitar",
        "> Guitar",
        "7 A", "8 b9", "9 b10",
        "---", "# ORRERY PRESETS:", "10 Plate",
        "---", "# DESIGNER PRESETS:", "11 Signature",
    };
    EXPECT_EQ (menuOutline(), expected);

    // Each preset's ID leads to its own file.
    const auto& files = editor->getAllPresets();
    // IDs 4 to 11 make eight files. Numbering runs on across the sections, so ID 10 is files[6],
    // the factory preset, and ID 11 is files[7], the designer one.
    ASSERT_EQ (files.size(), 8);
    EXPECT_EQ (files[0], user.getChildFile ("Drums/Kits/Kick.opreset"));
    EXPECT_EQ (files[6], folder ("Factory").getChildFile ("Plate.opreset"));
    EXPECT_EQ (files[7], folder ("Designer").getChildFile ("Signature.opreset"));
}

TEST_F (PresetBar, ChoosingAnItemLoadsItsFileAndStepsWrapBothWays)
{
    const auto user = folder ("User");
    const float decays[] = { 0.1f, 0.2f, 0.3f };
    // The decays differ so that the loaded file can be recognised by its sound. The menu sorts by
    // name, which makes the order One, Three, Two and not the order of the array.
    writePreset (user.getChildFile ("One.opreset"), 0.5f, decays[0]);
    writePreset (user.getChildFile ("Three.opreset"), 0.5f, decays[2]);
    writePreset (user.getChildFile ("Two.opreset"), 0.5f, decays[1]);
    open();
    ASSERT_EQ (editor->getAllPresets().size(), 3); // One, Three, Two

    // The index, the processor's name and the button text have to agree after every load.
    const auto expectLoaded = [&] (int index, const char* name)
    {
        EXPECT_EQ (editor->getCurrentPresetIndex(), index);
        EXPECT_EQ (processor->presetName, name);
        EXPECT_EQ (presetButton().getButtonText(), name);
    };

    // Nothing chosen yet: the first step forward is the first preset, back is the last.
    next();
    expectLoaded (0, "One");
    EXPECT_NEAR (processor->getParameter (kDecay), decays[0], 1e-3);
    // Back from index 0 wraps to 2, and forward from 2 wraps to 0.
    previous();
    expectLoaded (2, "Two");
    next();
    expectLoaded (0, "One");

    // ID 5 is index 1, as presets start at ID 4.
    editor->handlePresetMenuResult (5);
    expectLoaded (1, "Three");
    EXPECT_NEAR (processor->getParameter (kDecay), decays[2], 1e-3);
    // From Three the first step gives Two and the second wraps round to One.
    next();
    next();
    expectLoaded (0, "One");

    // A dismissed menu changes nothing.
    editor->handlePresetMenuResult (0);
    expectLoaded (0, "One");

    // Reopened on a loaded preset, stepping goes on from it.
    editor.reset();
    // Only the name is set and no file is loaded, so the new editor has to find its place in the
    // list from the name alone.
    processor->presetName = "Three";
    open();
    EXPECT_EQ (editor->getCurrentPresetIndex(), 1);
    next();
    expectLoaded (2, "Two");
}

TEST_F (PresetBar, SaveAsKeepsThirtyTwoCharactersAndRebuildsTheMenu)
{
    open();
    struct Case { juce::String chosen, saved; };
    const juce::String thirtyTwo = "Vocal Plate Bright And Long 2026";
    const juce::String thirtyThree = "Vocal Plate Bright And Long 2026!";
    ASSERT_EQ (thirtyTwo.length(), 32);
    // The name of 33 characters is cut to 31, not 32. Cut to 32 it would equal the name in the row
    // before, overwrite that file and leave the list one short.
    const Case cases[] = {
        { "Short.opreset", "Short" },
        { thirtyTwo + ".opreset", thirtyTwo },
        { thirtyThree + ".opreset", thirtyThree.substring (0, 31) },
        { "No Extension", "No Extension" },
    };
    int listed = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        editor->saveChosenPreset (folder ("User").getChildFile (c.chosen));
        const auto written = folder ("User").getChildFile (c.saved + ".opreset");
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_EQ (processor->presetName, c.saved);
        EXPECT_EQ (presetButton().getButtonText(), c.saved);
        // Each case saves under a different name, so the list grows by exactly one each time.
        EXPECT_EQ (editor->getAllPresets().size(), ++listed);
        EXPECT_TRUE (editor->getAllPresets().contains (written));
        // The current index must follow the new file to wherever sorting has put it.
        EXPECT_EQ (editor->getAllPresets()[editor->getCurrentPresetIndex()], written);
    }
}

TEST_F (PresetBar, FailedSaveLeavesTheMenuButShowsTheName)
{
    writePreset (folder ("User").getChildFile ("Kept.opreset"), 0.5f, 0.5f);
    open();
    const auto before = menuOutline();

    // A folder that cannot exist: its parent is a file.
    const auto blocker = base.getChildFile ("blocker");
    touch (blocker);
    editor->saveChosenPreset (blocker.getChildFile ("Lost.opreset"));
    EXPECT_EQ (menuOutline(), before);
    // Only "Kept" is listed, although the processor and the button now show the name of the preset
    // that was not written.
    EXPECT_EQ (editor->getAllPresets().size(), 1);
    EXPECT_EQ (processor->presetName, "Lost");
    EXPECT_EQ (presetButton().getButtonText(), "Lost");
}

TEST_F (PresetBar, MixLockKeepsMixThroughPresetsAndFadesTheKnob)
{
    writePreset (folder ("User").getChildFile ("Dry.opreset"), 0.1f, 0.2f);
    writePreset (folder ("User").getChildFile ("Wet.opreset"), 0.9f, 0.6f);
    // 0.5 matches neither preset's Mix, so a load that got past the lock would be seen.
    processor->setParameter (kMix, 0.5f);
    open();
    auto& lock = *byName<juce::TextButton> ("mixLockButton");
    auto& mixKnob = *knob (kMix);
    EXPECT_FLOAT_EQ (mixKnob.getAlpha(), 1.0f);
    EXPECT_TRUE (mixKnob.getTooltip().endsWith ("(the mix knob is currently unlocked)"));

    lock.triggerClick();
    editortest::pumpMessages();
    EXPECT_TRUE (processor->mixLock);
    EXPECT_FLOAT_EQ (mixKnob.getAlpha(), 0.6f);
    EXPECT_TRUE (mixKnob.getTooltip().endsWith ("(the mix slider is currently locked)"));

    // Stepping goes Dry, Wet and round to Dry. The changing decay proves that each preset really
    // loaded while Mix stayed put.
    for (float decay : { 0.2f, 0.6f, 0.2f })
    {
        next();
        EXPECT_NEAR (processor->getParameter (kDecay), decay, 1e-3);
        EXPECT_FLOAT_EQ (processor->getParameter (kMix), 0.5f);
    }

    lock.triggerClick();
    editortest::pumpMessages();
    EXPECT_FALSE (processor->mixLock);
    EXPECT_FLOAT_EQ (mixKnob.getAlpha(), 1.0f);
    EXPECT_TRUE (mixKnob.getTooltip().endsWith ("(the mix slider is currently unlocked)"));
    // Unlocking does not bring back the loaded preset's Mix of 0.1; the next load is what changes
    // it. That step goes from Dry to Wet, hence 0.9.
    EXPECT_FLOAT_EQ (processor->getParameter (kMix), 0.5f);
    next();
    EXPECT_NEAR (processor->getParameter (kMix), 0.9f, 1e-3);

    // An editor opened on a locked processor starts faded, with the locked text.
    processor->mixLock = true;
    editor.reset();
    open();
    // The controls are looked up afresh, since the earlier references belonged to the editor that
    // was just destroyed.
    EXPECT_FLOAT_EQ (knob (kMix)->getAlpha(), 0.6f);
    EXPECT_TRUE (byName<juce::TextButton> ("mixLockButton")->getToggleState());
    EXPECT_TRUE (knob (kMix)->getTooltip().endsWith ("(the mix slider is currently locked)"));
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
