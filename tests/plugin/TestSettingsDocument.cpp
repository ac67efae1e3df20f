/*
 * Checks how a Corvane's settings survive being written out and read back as host state, preset
 * file and clipboard text. The helpers move whole sets of values: setAll and parametersOf for the
 * normalised parameters, stateOf and restore for the raw bytes of a host state, while chunkFor
 * lets a test feed hand-written XML down the same path. Host state also carries the mix lock and
 * the editor size, which a preset leaves alone. A preset load reports success and is announced to
 * the host as automation; a state restore does neither. The comparisons of parameters are exact,
 * so a value must come back as the same float.
 */
#include "Corvane.h"
#include "ProcessorListeners.h"
#include "../support/StateChunk.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

// The index-based parameter calls used throughout are deprecated in JUCE. The matching END stands
// at the bottom of the file, so new tests belong between the two.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using namespace corvane;
using corvane::test::chunkFor;

namespace
{
// Only builds the path and opens nothing, so a caller has to check that the file exists.
juce::File fixture (const char* name) { return juce::File (CORVANE_FIXTURE_DIR).getChildFile (name); }

// A scratch directory that lives as long as the object and takes its contents with it when it
// goes.
struct TempFolder
{
    // createTempFile only picks an unused name. Nothing exists on disk until the constructor makes
    // it a directory, and since that result is dropped there, the tests assert isDirectory()
    // themselves.
    juce::File dir = juce::File::createTempFile ("");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

// A std::string serves as a byte container here. The size is passed explicitly because the chunk
// holds zero bytes, in its length field and at its end, where a plain C string would stop.
std::string stateOf (Corvane& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return std::string ((const char*) block.getData(), block.getSize());
}

// Takes arbitrary bytes, not just valid chunks. An empty string arrives as a size of 0.
void restore (Corvane& processor, const std::string& bytes)
{
    processor.setStateInformation (bytes.data(), (int) bytes.size());
}

// Normalised values in index order. Returning an array lets a test compare all twelve with one ==,
// so a parameter that changed by mistake shows up too.
std::array<float, kNumParams> parametersOf (Corvane& processor)
{
    std::array<float, kNumParams> values {};
    for (int i = 0; i < kNumParams; ++i)
        values[(size_t) i] = processor.getParameter (i);
    return values;
}

// Every parameter away from its default, Steel selected.
const std::array<float, kNumParams> kNonDefault = { 0.35f, 0.2f, 0.83f, 0.15f, 0.9f, 0.61f,
                                                    0.45f, 0.72f, 0.3f, 0.27f, 0.66f, 2.0f / 24.0f };

// Writes in index order, Type last. These are direct sets, which the mix lock does not hold back.
void setAll (Corvane& processor, const std::array<float, kNumParams>& values)
{
    for (int i = 0; i < kNumParams; ++i)
        processor.setParameter (i, values[(size_t) i]);
}

using corvane::test::HostRecorder;

// GoogleTest builds a new fixture for each test, so no settings leak from one to the next. The
// temporary file is only a reserved name until something is saved to it, and is deleted with the
// fixture.
struct SettingsDocument : ::testing::Test
{
    std::unique_ptr<Corvane> processor = std::make_unique<Corvane>();
    juce::TemporaryFile tempPreset { ".opreset" };
};
} // namespace

TEST_F (SettingsDocument, StateRestoresEverythingExactly)
{
    // Everything saved here differs from a new instance's values, so a field that was not restored
    // cannot pass by luck. The name holds quotes, angle brackets and an ampersand, which XML has
    // to escape.
    setAll (*processor, kNonDefault);
    processor->mixLock = true;
    processor->uiWidth = 1100;
    processor->uiHeight = 580;
    processor->presetName = "Round <\"trip\"> & back";
    const auto saved = stateOf (*processor);

    Corvane restored;
    HostRecorder host;
    // The listener is attached before the restore, so that a notification sent during it would be
    // recorded.
    restored.addListener (&host);
    const auto changesBefore = restored.changeCount();
    restore (restored, saved);

    EXPECT_EQ (parametersOf (restored), kNonDefault);
    EXPECT_EQ (restored.getParameterText (kType), "Steel");
    // The type's text follows the restore at once, but engine.type is only checked after a block
    // has run, since the audio side takes the change there. Silence is enough for that.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::MidiBuffer midi;
    restored.processBlock (block, midi);
    EXPECT_EQ (restored.engine.type, kSteel) << "the next block takes the restored type";
    EXPECT_TRUE (restored.mixLock);
    EXPECT_EQ (restored.uiWidth, 1100);
    EXPECT_EQ (restored.uiHeight, 580);
    EXPECT_EQ (restored.presetName, processor->presetName);
    EXPECT_GT (restored.changeCount(), changesBefore) << "an open editor must show the restore";
    EXPECT_TRUE (host.events.empty()) << "a restore is not automation";

    // The recorder was declared after the processor and so is destroyed first. Without this the
    // processor would keep a pointer to a dead listener.
    restored.removeListener (&host);
}

TEST_F (SettingsDocument, PresetCarriesParametersButNotLockOrEditorSize)
{
    setAll (*processor, kNonDefault);
    processor->mixLock = true;
    processor->uiWidth = 1100;
    processor->uiHeight = 580;
    processor->presetName = "Carried";
    ASSERT_TRUE (processor->savePresetFile (tempPreset.getFile()));

    juce::String text;
    processor->getPresetAsString (text);

    // Route 0 reads the file, route 1 the clipboard text. Both must give the same result.
    for (int route = 0; route < 2; ++route)
    {
        Corvane loaded;
        if (route == 0)
            loaded.loadPresetFile (tempPreset.getFile());
        else
            loaded.loadPresetFromString (text);

        EXPECT_EQ (parametersOf (loaded), kNonDefault) << route;
        EXPECT_EQ (loaded.presetName, "Carried") << route;
        EXPECT_FALSE (loaded.mixLock) << route;
        // 825 by 435 is the size a new instance starts with; the 1100 by 580 of the saving one
        // must not come through.
        EXPECT_EQ (loaded.uiWidth, 825) << route;
        EXPECT_EQ (loaded.uiHeight, 435) << route;
    }
}

TEST_F (SettingsDocument, TextForms)
{
    // The order in which attributes are written. The first 14 (version, name and twelve
    // parameters) form a preset; host state appends the last three.
    const char* order[] = { "pluginVersion", "presetName", "Mix", "PreDelay", "Decay", "Size", "Width",
                            "ModRate", "ModDepth", "LowEQFreq", "LowEQGain", "HighEQFreq", "HighEQGain",
                            "Type", "mixLock", "uiWidth", "uiHeight" };

    // Clipboard: one line, no declaration, whole numbers with one decimal, Chrome's Type exact.
    juce::String clip;
    processor->getPresetAsString (clip);
    // The text stops at the opening quote of ModRate and the next check resumes at LowEQGain, so
    // the values of ModRate, ModDepth and LowEQFreq are not pinned here.
    EXPECT_TRUE (clip.startsWith (R"(<Corvane pluginVersion="1.6.3" presetName="Default" Mix="1.0" PreDelay="0.0" Decay="0.5" Size="0.5" Width="0.5" ModRate=")")) << clip;
    EXPECT_TRUE (clip.endsWith (R"( LowEQGain="0.5" HighEQFreq="0.5" HighEQGain="0.5" Type="0.0416666679084301"/>)")) << clip;
    EXPECT_FALSE (clip.containsAnyOf ("\r\n"));

    const auto clipXml = juce::parseXML (clip);
    ASSERT_NE (clipXml, nullptr);
    ASSERT_EQ (clipXml->getNumAttributes(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (clipXml->getAttributeName (i), order[i]);

    // Host state: the same element plus lock and editor size, in JUCE's binary form.
    const auto state = stateOf (*processor);
    // The binary form adds 9 bytes to the text: four of magic, four of length and a closing zero.
    // The length field counts the text alone, so a document of 400 bytes gives a chunk of 409 with
    // 400 in the field.
    ASSERT_GT (state.size(), 9u);
    EXPECT_EQ (state.substr (0, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (state.data() + 4), (juce::uint32) state.size() - 9);
    EXPECT_EQ (state.back(), '\0');
    // The text begins after the 8-byte header and is read up to its closing zero.
    const auto stateXml = juce::parseXML (juce::String::fromUTF8 (state.data() + 8));
    ASSERT_NE (stateXml, nullptr);
    ASSERT_EQ (stateXml->getNumAttributes(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (stateXml->getAttributeName (i), order[i]);
    EXPECT_EQ (stateXml->getStringAttribute ("mixLock"), "0");
    EXPECT_EQ (stateXml->getStringAttribute ("uiWidth"), "825");

    // Preset file: declaration, CR LF line ends, attributes wrapped onto several lines.
    ASSERT_TRUE (processor->savePresetFile (tempPreset.getFile()));
    const auto file = tempPreset.getFile().loadFileAsString();
    EXPECT_TRUE (file.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << file;
    // With every CR LF pair removed, a CR or LF that remains must have stood alone; -1 means there
    // was none.
    EXPECT_EQ (file.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "bare line ends";
    const auto lines = juce::StringArray::fromLines (file);
    EXPECT_GE (lines.size(), 4);
    for (const auto& line : lines)
        EXPECT_LE (line.length(), 80) << line;
    EXPECT_FALSE (file.contains ("mixLock"));
}

// Loads stored files with fixed expected values, so a change to the format or to a parameter's
// scale that breaks existing presets or sessions fails here, even if saving and loading still
// agree with each other.
TEST_F (SettingsDocument, GoldenFilesStillLoad)
{
    // The state flag picks the loading route and also the expected lock and editor size, because
    // the stored state was saved with the lock on at 1100 by 580, while a preset leaves the
    // defaults.
    struct Expected { const char* file; bool state; const char* name; std::array<float, kNumParams> values; const char* type; };
    const Expected goldens[] = {
        { "golden.opreset", false, "Golden Plate",
          { 0.75f, 0.25f, 0.76f, 0.3f, 0.8f, 0.5f, 0.4f, 0.2f, 0.625f, 0.9f, 0.375f, 2.0f / 24.0f }, "Steel" },
        { "golden-state.bin", true, "Golden State",
          { 0.4f, 0.125f, 0.88f, 0.7f, 0.1f, 0.9f, 0.55f, 0.6f, 0.25f, 0.35f, 0.875f, 4.0f / 24.0f }, "Brass" },
    };

    for (const auto& g : goldens)
    {
        Corvane loaded;
        const auto file = fixture (g.file);
        ASSERT_TRUE (file.existsAsFile()) << g.file;
        if (g.state)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            loaded.setStateInformation (bytes.getData(), (int) bytes.getSize());
        }
        else
        {
            loaded.loadPresetFile (file);
        }

        EXPECT_EQ (parametersOf (loaded), g.values) << g.file;
        EXPECT_EQ (loaded.presetName, g.name) << "the attribute, not the file name";
        EXPECT_EQ (loaded.getParameterText (kType), g.type);
        // Pins the Decay scale as well as the stored number: 0.88 must read as 13.5 s and 0.76 as
        // 6.0 s.
        EXPECT_EQ (loaded.getParameterText (kDecay), g.state ? "13.5 s " : "6.0 s ");
        EXPECT_EQ (loaded.mixLock, g.state);
        EXPECT_EQ (loaded.uiWidth, g.state ? 1100 : 825);
        EXPECT_EQ (loaded.uiHeight, g.state ? 580 : 435);
    }
}

TEST_F (SettingsDocument, PresetLoadIsAutomationAndHonoursTheMixLock)
{
    Corvane source;
    setAll (source, kNonDefault);
    juce::String text;
    source.getPresetAsString (text);

    for (bool locked : { true, false })
    {
        Corvane target;
        target.mixLock = locked;
        // Set with the lock already on in the first pass, and before the recorder is attached, so
        // it leaves no events. The value differs from the 0.35 in the preset, which shows whether
        // the load touched Mix.
        target.setParameter (kMix, 0.9f);
        HostRecorder host;
        target.addListener (&host);
        target.loadPresetFromString (text);
        target.removeListener (&host);

        std::vector<std::string> expected;
        // One parameter's change as the host sees it, for example "begin 3", "set 3", "end 3".
        // Parameters 1 to 11 come in index order and Mix follows last, if at all: 33 events when
        // locked, 36 when not.
        auto gesture = [&] (int i) { for (auto* step : { "begin ", "set ", "end " }) expected.push_back (step + std::to_string (i)); };
        for (int i = 1; i < kNumParams; ++i)
            gesture (i);
        if (! locked)
            gesture (kMix);

        EXPECT_EQ (host.events, expected) << "locked " << locked;
        auto values = kNonDefault;
        if (locked)
            values[kMix] = 0.9f;
        EXPECT_EQ (parametersOf (target), values) << "locked " << locked;
    }
}

// A missing attribute is not treated alike everywhere: parameters and editor size keep what they
// had, whereas the preset name becomes empty and, in host state, the lock switches off.
TEST_F (SettingsDocument, MissingAttributesKeepValuesAndMissingNameClears)
{
    processor->setParameter (kSize, 0.6f);
    processor->loadPresetFromString (R"(<Corvane Width="0.25"/>)");
    EXPECT_EQ (processor->getParameter (kSize), 0.6f);
    EXPECT_EQ (processor->getParameter (kWidth), 0.25f);
    EXPECT_EQ (processor->presetName, "");

    processor->mixLock = true;
    processor->uiWidth = 1000;
    restore (*processor, chunkFor (R"(<Corvane presetName="x" Width="0.5"/>)"));
    EXPECT_FALSE (processor->mixLock);
    EXPECT_EQ (processor->uiWidth, 1000);
    EXPECT_EQ (processor->getParameter (kSize), 0.6f);
    EXPECT_EQ (processor->getParameter (kWidth), 0.5f);
}

// Outside input of every kind: nothing crashes, and only what should apply does.
TEST_F (SettingsDocument, HostileInput)
{
    // The values index the routes array of names further down, so both lists must keep the same
    // order. StateChunk passes its bytes on as they are; StateDocument wraps them with chunkFor
    // first.
    enum Route { StateChunk, StateDocument, PresetText, PresetFile, PresetFolder };
    struct Row
    {
        const char* what;
        Route route;
        std::string bytes;
        // For the preset routes this is also the result the load must return.
        bool applies;            // presetName becomes "Hostile" and Width 0.25
        float size;              // Size afterwards (before: 0.6)
        // Lock and width have their own expectations because host state takes them even from a
        // document whose root tag is foreign and whose parameters are ignored.
        bool mixLock = false;    // the lock afterwards (before: off)
        int uiWidth = 825;
    };

    // The value goes in unescaped, so a row can place any text there. Name and Width stay valid,
    // which shows that a bad Size is skipped by itself and does not reject the rest.
    auto withSize = [] (const std::string& value)
    {
        return "<Corvane presetName=\"Hostile\" Size=\"" + value + "\" Width=\"0.25\"/>";
    };
    const std::string good = withSize ("0.5");
    const std::string goodChunk = chunkFor (good);

    std::string wrongMagic = goodChunk;
    wrongMagic[0] = 'X';
    // Overwrites bytes 4 to 7, lowest byte first: 0x7fffffff becomes ff ff ff 7f. The text stays
    // intact, so the rows test the length field alone.
    auto withLength = [&] (juce::uint32 length)
    {
        std::string c = goodChunk;
        for (int b = 0; b < 4; ++b)
            c[(size_t) (4 + b)] = (char) ((length >> (8 * b)) & 0xff);
        return c;
    };
    const std::string hugeAttribute (10 * 1024 * 1024, '7');

    // The rows fix these rules: a length beyond the data is cut to what is there, while zero or
    // negative rejects the chunk (0xfffffff0 is -16 when signed). A finite Size is clamped, so -3
    // gives 0 and 7 gives 1; nan, inf, overflow, letters and overlong numbers keep the old 0.6.
    // "&#48;.5" reads as 0.5, since character 48 is the digit 0. The cut sequence ends on its lead
    // byte, with neither continuation nor closing zero.
    const std::vector<Row> rows = {
        { "the good document", StateDocument, good, true, 0.5f },
        { "the good preset", PresetText, good, true, 0.5f },
        { "wrong magic", StateChunk, wrongMagic, false, 0.6f },
        { "zero length field", StateChunk, withLength (0), false, 0.6f },
        { "negative length field", StateChunk, withLength (0xfffffff0u), false, 0.6f },
        { "length beyond the data", StateChunk, withLength (0x7fffffffu), true, 0.5f },
        { "truncated chunk", StateChunk, goodChunk.substr (0, goodChunk.size() / 2), false, 0.6f },
        { "header only", StateChunk, goodChunk.substr (0, 8), false, 0.6f },
        { "empty chunk", StateChunk, "", false, 0.6f },
        { "cut UTF-8 sequence", StateChunk, chunkFor (good + "\xf0").substr (0, good.size() + 9), false, 0.6f },
        { "broken XML", StateDocument, "<Corvane presetName=\"Hostile\" Size=\"0.5\"", false, 0.6f },
        { "mismatched quotes", PresetText, "<Corvane presetName=\"Hostile' Size=\"0.5\"/>", false, 0.6f },
        { "foreign root tag", StateDocument, "<Other presetName=\"Hostile\" Size=\"0.5\" mixLock=\"1\" uiWidth=\"1000\"/>", false, 0.6f, true, 1000 },
        { "foreign root tag", PresetText, "<Other presetName=\"Hostile\" Size=\"0.5\" mixLock=\"1\"/>", false, 0.6f },
        { "tag differing in case", PresetText, "<corvane presetName=\"Hostile\" Size=\"0.5\"/>", false, 0.6f },
        { "editor size out of limits", StateDocument, "<Other uiWidth=\"99999999999\" uiHeight=\"-4\"/>", false, 0.6f, false, 1237 },
        { "editor size not a number", StateDocument, "<Other uiWidth=\"wide\"/>", false, 0.6f },
        { "deep nesting", PresetText, "<Corvane>" + std::string (200000, '<') + "a>", false, 0.6f },
        { "instruction before text", PresetText, "<Corvane presetName=\"Hostile\" Width=\"0.25\"><?x?>text</Corvane>", true, 0.6f },
        { "self-referring entity", PresetText, "<!DOCTYPE c [<!ENTITY a \"&a;\">]><Corvane presetName=\"&a;\"/>", false, 0.6f },
        { "cut character reference", PresetText, "<Corvane presetName=\"&#x", false, 0.6f },
        { "unknown entity", PresetText, "<Corvane presetName=\"&nope;\" Size=\"0.5\"/>", false, 0.6f },
        { "character references", PresetText, "<Corvane presetName=\"Hostile\" Size=\"&#48;.5\" Width=\"0.25\"/>", true, 0.5f },
        { "nan", PresetText, withSize ("nan"), true, 0.6f },
        { "nan", StateDocument, withSize ("nan"), true, 0.6f },
        { "inf", StateDocument, withSize ("inf"), true, 0.6f },
        { "-inf", PresetText, withSize ("-inf"), true, 0.6f },
        { "1e999", StateDocument, withSize ("1e999"), true, 0.6f },
        { "1e999", PresetText, withSize ("1e999"), true, 0.6f },
        { "exponent too long", PresetText, withSize ("1e0000000000001"), true, 0.6f },
        { "-3 clamps", StateDocument, withSize ("-3"), true, 0.0f },
        { "-3 clamps", PresetText, withSize ("-3"), true, 0.0f },
        { "7 clamps", PresetText, withSize ("7"), true, 1.0f },
        { "empty value", StateDocument, withSize (""), true, 0.6f },
        { "empty value", PresetText, withSize (""), true, 0.6f },
        { "letters", PresetText, withSize ("abc"), true, 0.6f },
        { "number then letters", StateDocument, withSize ("0.5abc"), true, 0.6f },
        { "10 MB value", StateDocument, withSize (hugeAttribute), true, 0.6f },
        { "10 MB value", PresetFile, withSize ("0." + hugeAttribute), true, 0.6f },
        { "blanks around a number", PresetText, withSize (" 0.5 "), true, 0.5f },
        { "empty file", PresetFile, "", false, 0.6f },
        { "not UTF-8", PresetFile, "<Corvane presetName=\"Hostile\xff\" Size=\"0.5\"/>", false, 0.6f },
        { "UTF-8 byte order mark", PresetFile, "\xef\xbb\xbf" + good, true, 0.5f },
        { "a directory", PresetFolder, "", false, 0.6f },
        { "ordinary text", PresetText, "Hello, this is not a preset.", false, 0.6f },
    };

    TempFolder folder;
    ASSERT_TRUE (folder.dir.isDirectory());

    for (const auto& row : rows)
    {
        Corvane p;
        // The starting name, Size 0.6 and Width 0.7 match nothing a row could apply, so "left
        // alone" and "applied" always look different.
        p.presetName = "Before";
        p.setParameter (kSize, 0.6f);
        p.setParameter (kWidth, 0.7f);
        const auto before = parametersOf (p);

        bool reported = row.applies; // host state reports nothing
        switch (row.route)
        {
            case StateChunk:    restore (p, row.bytes); break;
            case StateDocument: restore (p, chunkFor (row.bytes)); break;
            case PresetText:    reported = p.loadPresetFromString (juce::String::fromUTF8 (row.bytes.data(), (int) row.bytes.size())); break;
            case PresetFile:
                ASSERT_TRUE (tempPreset.getFile().replaceWithData (row.bytes.data(), row.bytes.size()));
                reported = p.loadPresetFile (tempPreset.getFile());
                break;
            case PresetFolder:  reported = p.loadPresetFile (folder.dir); break;
        }

        const char* routes[] = { "state chunk", "state", "preset text", "preset file", "folder" };
        SCOPED_TRACE (std::string (row.what) + " via " + routes[row.route]);

        // Built from the full earlier set, so the ten parameters a row does not mention must stay
        // unchanged as well.
        auto expected = before;
        expected[kSize] = row.size;
        if (row.applies)
            expected[kWidth] = 0.25f;
        EXPECT_EQ (parametersOf (p), expected);
        EXPECT_EQ (p.presetName, row.applies ? "Hostile" : "Before");
        EXPECT_EQ (reported, row.applies);
        EXPECT_EQ (p.mixLock, row.mixLock);
        EXPECT_EQ (p.uiWidth, row.uiWidth);
        for (int i = 0; i < kNumParams; ++i)
        {
            const auto& param = p.engine.params[i];
            // Checks the engine's own values against their limits. A NaN fails too, as both
            // comparisons are false for it.
            EXPECT_TRUE (param.value >= param.min && param.value <= param.max) << i;
        }
    }
}

TEST_F (SettingsDocument, SavingReportsFailureAndReplacesWhole)
{
    TempFolder folder;
    ASSERT_TRUE (folder.dir.isDirectory());
    const auto target = folder.dir.getChildFile ("Plate.opreset");

    // Over an existing, longer preset: the whole file is the new document, nothing left beside it.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old ", 1000)));
    // The old content is 4000 characters, longer than the new document. Had the save only written
    // over its beginning, the file would end in "old" and not in "/>".
    processor->presetName = "New";
    ASSERT_TRUE (processor->savePresetFile (target));
    EXPECT_TRUE (target.loadFileAsString().trimEnd().endsWith ("/>"));
    // The first count skips hidden entries and the second includes them, so a hidden temporary
    // file would show as a difference between the two.
    EXPECT_EQ (folder.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "a temporary file was left";

    // Places that cannot take a file: false, and nothing appears or is lost.
    const juce::File unusable[] = { folder.dir.getChildFile ("missing/Plate.opreset"),
                                    target.getChildFile ("inside-a-file.opreset"),
                                    folder.dir,
                                    juce::File() };
    // In turn: a parent folder that does not exist, a parent that is a file, a path that is itself
    // a folder, and an empty path.
    for (const auto& f : unusable)
        EXPECT_FALSE (processor->savePresetFile (f)) << f.getFullPathName();
    EXPECT_TRUE (folder.dir.isDirectory());
    // Saving must not create missing parent folders.
    EXPECT_FALSE (folder.dir.getChildFile ("missing").exists());
    EXPECT_EQ (folder.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
