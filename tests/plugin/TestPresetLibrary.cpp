#include "Corvane.h"
#include "PortableEnv.h"
#include "PresetLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace corvane;

namespace
{
// Points the library at a private folder, and puts the environment back afterwards.
struct PresetLibrary : ::testing::Test
{
    juce::File base = juce::File::createTempFile ("");
    static constexpr int kVariables = 3;
    const char* variables[kVariables] = { "CORVANE_DATA_DIR", "XDG_DATA_HOME", "XDG_DATA_DIRS" };
    juce::String saved[kVariables];
    bool wasSet[kVariables] {};

    void SetUp() override
    {
        for (int i = 0; i < kVariables; ++i)
        {
            wasSet[i] = std::getenv (variables[i]) != nullptr;
            saved[i] = wasSet[i] ? std::getenv (variables[i]) : "";
        }
        ASSERT_TRUE (base.createDirectory().wasOk());
        setenv ("CORVANE_DATA_DIR", base.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        for (int i = 0; i < kVariables; ++i)
        {
            if (wasSet[i])
                setenv (variables[i], saved[i].toRawUTF8(), 1);
            else
                unsetenv (variables[i]);
        }
        base.deleteRecursively();
    }

    juce::File expectedFolder (const char* kind) const
    {
        return base.getChildFile ("Orrery Audio").getChildFile ("Corvane").getChildFile ("Presets").getChildFile (kind);
    }
};
} // namespace

TEST_F (PresetLibrary, FoldersUnderTheBase)
{
    EXPECT_EQ (presetFolder (PresetFolderKind::Factory), expectedFolder ("Factory"));
    EXPECT_EQ (presetFolder (PresetFolderKind::User), expectedFolder ("User"));
    EXPECT_EQ (presetFolder (PresetFolderKind::Designer), expectedFolder ("Designer"));

    // Created once, User first, then Designer, then Factory.
    const juce::Array<juce::File> created = createPresetFolders();
    ASSERT_EQ (created.size(), 3);
    EXPECT_EQ (created[0], expectedFolder ("User"));
    EXPECT_EQ (created[1], expectedFolder ("Designer"));
    EXPECT_EQ (created[2], expectedFolder ("Factory"));
    for (const auto& f : created)
        EXPECT_TRUE (f.isDirectory());
    EXPECT_TRUE (createPresetFolders().isEmpty());

    // A base that does not exist gives no folders, and nothing is created there.
    const auto missing = base.getChildFile ("missing");
    setenv ("CORVANE_DATA_DIR", missing.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (presetFolder (PresetFolderKind::User), juce::File());
    EXPECT_TRUE (createPresetFolders().isEmpty());
    EXPECT_FALSE (missing.exists());
}

#if JUCE_LINUX
TEST_F (PresetLibrary, LinuxBaseFollowsXdg)
{
    unsetenv ("CORVANE_DATA_DIR");
    setenv ("XDG_DATA_HOME", base.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (presetLibraryBase(), base);
    EXPECT_EQ (presetFolder (PresetFolderKind::User), expectedFolder ("User"));

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    setenv ("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_EQ (presetLibraryBase(), home);
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (presetLibraryBase(), home);
}
#endif

#if JUCE_LINUX
TEST_F (PresetLibrary, FactoryPresetsOfASystemInstallation)
{
    // A home of its own and three system data folders, one of them given as a relative path.
    unsetenv ("CORVANE_DATA_DIR");
    const auto home = base.getChildFile ("home"), empty = base.getChildFile ("empty"), system = base.getChildFile ("system");
    for (const auto& f : { home, empty, system })
        ASSERT_TRUE (f.createDirectory().wasOk());
    setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto dirs = "relative/share:" + empty.getFullPathName() + ":" + system.getFullPathName() + "/";
    setenv ("XDG_DATA_DIRS", dirs.toRawUTF8(), 1);
    auto factoryUnder = [] (const juce::File& data) { return data.getChildFile ("Orrery Audio/Corvane/Presets/Factory"); };
    ASSERT_TRUE (factoryUnder (empty).createDirectory().wasOk());
    // The installed presets all sit in a sub-folder, as the factory library's do.
    ASSERT_TRUE (factoryUnder (system).getChildFile ("Vocals").createDirectory().wasOk());
    ASSERT_TRUE (factoryUnder (system).getChildFile ("Vocals/Plate Hall.opreset").replaceWithText (R"(<Corvane presetName="Plate Hall"/>)"));

    // The first system folder that holds presets, also once the user's own folders exist.
    EXPECT_EQ (presetFolder (PresetFolderKind::Factory), factoryUnder (system));
    createPresetFolders();
    EXPECT_TRUE (factoryUnder (home).isDirectory());
    EXPECT_EQ (presetFolder (PresetFolderKind::Factory), factoryUnder (system));
    const juce::Array<juce::File> lookup { factoryUnder (home), factoryUnder (empty), factoryUnder (system) };
    EXPECT_EQ (factoryPresetFolders(), lookup);

    // User and Designer stay in the user's folder; the user's own Factory presets come first.
    EXPECT_EQ (presetFolder (PresetFolderKind::User), home.getChildFile ("Orrery Audio/Corvane/Presets/User"));
    EXPECT_EQ (presetFolder (PresetFolderKind::Designer), home.getChildFile ("Orrery Audio/Corvane/Presets/Designer"));
    ASSERT_TRUE (factoryUnder (home).getChildFile ("Mine.opreset").replaceWithText (R"(<Corvane presetName="Mine"/>)"));
    EXPECT_EQ (presetFolder (PresetFolderKind::Factory), factoryUnder (home));

    // CORVANE_DATA_DIR is a library of its own: nothing installed shows through.
    setenv ("CORVANE_DATA_DIR", base.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (presetFolder (PresetFolderKind::Factory), expectedFolder ("Factory"));
    EXPECT_TRUE (factoryPresetFolders().isEmpty());
}
#endif

#if JUCE_LINUX
TEST_F (PresetLibrary, AnInstalledLibraryInSubFoldersIsFound)
{
    // The installed factory set lives wholly in sub-folders; an empty folder of the user's own
    // must not hide it, and presets deeper than the menu lists do not count.
    unsetenv ("CORVANE_DATA_DIR");
    const auto home = base.getChildFile ("home"), deep = base.getChildFile ("deep"), system = base.getChildFile ("system");
    setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto dirs = deep.getFullPathName() + ":" + system.getFullPathName();
    setenv ("XDG_DATA_DIRS", dirs.toRawUTF8(), 1);
    auto factoryUnder = [] (const juce::File& data) { return data.getChildFile ("Orrery Audio/Corvane/Presets/Factory"); };

    struct Row { juce::File folder; const char* path; };
    const Row rows[] = {
        { factoryUnder (home), "Vocals/Empty/readme.txt" },
        { factoryUnder (deep), "One/Two/Three/Too Deep.opreset" },
        { factoryUnder (deep), ".hidden/Hidden.opreset" },
        { factoryUnder (system), "Drums/Snare Plate.opreset" },
    };
    for (const auto& r : rows)
    {
        const auto file = r.folder.getChildFile (r.path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (R"(<Corvane presetName="x"/>)"));
    }
    EXPECT_EQ (presetFolder (PresetFolderKind::Factory), factoryUnder (system));

    // Two levels down is still within the menu's reach.
    const auto nested = factoryUnder (home).getChildFile ("Vocals/Lead/Lead Plate.opreset");
    ASSERT_TRUE (nested.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (nested.replaceWithText (R"(<Corvane presetName="Lead Plate"/>)"));
    EXPECT_EQ (presetFolder (PresetFolderKind::Factory), factoryUnder (home));
}
#endif

TEST_F (PresetLibrary, SaveAsNamesThePresetAfterTheFile)
{
    createPresetFolders();
    const auto user = presetFolder (PresetFolderKind::User);
    const juce::String name32 = juce::String::repeatedString ("a", 32);
    const juce::String name33 = juce::String::repeatedString ("b", 33);

    struct Row { juce::String chosen; juce::String name; };
    const Row rows[] = {
        { "Bright Hall.opreset", "Bright Hall" },
        { "Bright Hall.txt", "Bright Hall" },     // the extension is replaced
        { name32 + ".opreset", name32 },           // 32 characters stay whole
        { name33 + ".opreset", name33.substring (0, 31) },
    };
    for (const auto& r : rows)
    {
        Corvane processor;
        processor.setParameter (kDecay, 0.7f);
        ASSERT_TRUE (savePresetAs (processor, user.getChildFile (r.chosen))) << r.chosen;
        EXPECT_EQ (processor.presetName, r.name);

        const auto written = user.getChildFile (r.name + ".opreset");
        ASSERT_TRUE (written.existsAsFile()) << r.chosen;
        Corvane loaded;
        loaded.loadPresetFile (written);
        EXPECT_EQ (loaded.presetName, r.name);
        EXPECT_EQ (loaded.getParameter (kDecay), 0.7f);
    }
    EXPECT_FALSE (user.getChildFile ("Bright Hall.txt").exists());

    // A failed save still names the preset, as the editor shows the new name either way.
    Corvane processor;
    EXPECT_FALSE (savePresetAs (processor, base.getChildFile ("missing/Lost.opreset")));
    EXPECT_EQ (processor.presetName, "Lost");
}

TEST_F (PresetLibrary, LoadingTakesTheNameFromTheDocument)
{
    createPresetFolders();
    const auto designer = presetFolder (PresetFolderKind::Designer);

    struct Row { const char* fileName; const char* document; const char* name; };
    const Row rows[] = {
        { "File Name.opreset", R"(<Corvane presetName="Inner Name" Size="0.25"/>)", "Inner Name" },
        { "Unnamed.opreset", R"(<Corvane Size="0.25"/>)", "" },
    };
    for (const auto& r : rows)
    {
        const auto file = designer.getChildFile (r.fileName);
        ASSERT_TRUE (file.replaceWithText (r.document));
        Corvane processor;
        processor.loadPresetFile (file);
        EXPECT_EQ (processor.presetName, r.name) << r.fileName;
        EXPECT_EQ (processor.getParameter (kSize), 0.25f) << r.fileName;
    }

    // A missing file or plain text changes nothing.
    Corvane processor;
    processor.setParameter (kSize, 0.4f);
    processor.loadPresetFile (designer.getChildFile ("absent.opreset"));
    processor.loadPresetFromString ("Just some words from the clipboard");
    processor.loadPresetFromString ({});
    EXPECT_EQ (processor.presetName, "Default");
    EXPECT_EQ (processor.getParameter (kSize), 0.4f);
}
