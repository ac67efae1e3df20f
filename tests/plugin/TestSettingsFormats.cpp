// The plain settings document against the JUCE classes that defined its stored forms: the same
// bytes written, the same readings taken, and the committed documents unchanged.

#include "Corvane.h"
#include "JuceSettingsReference.h"
#include "../support/StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Runs one settings document through two implementations, the plain one and the juceref reference,
// and requires equal results. Writers are compared as bytes for the state chunk, the preset file
// and the clipboard text. Readers are compared after readingOf turns a plain result into the form
// the reference returns. Hand-picked edge cases come first, then seeded random ones that repeat
// from run to run. The last test uses files from disk, which also have to survive a load and a
// save through the processor unchanged.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using namespace corvane;
using namespace corvane::test;

namespace
{
// Gives every parameter the same value, so one awkward number is formatted under each parameter's
// name in a single document. The remaining fields are fixed, which leaves the name and the value
// as the only things that vary between calls.
SettingsDocument stateDocument (const std::string& name, double value)
{
    SettingsDocument doc;
    doc.pluginVersion = "1.6.3";
    doc.presetName = name;
    for (int i = 0; i < kNumParams; ++i)
        doc.values[(size_t) i] = value;
    doc.mixLock = true;
    doc.uiWidth = 1100;
    doc.uiHeight = 580;
    return doc;
}

// Uses EXPECT, so a mismatch in one form still lets the other two be compared, and the label shows
// which document caused it.
void expectSameBytes (const SettingsDocument& doc, const std::string& what)
{
    EXPECT_EQ (writeStateChunk (doc), juceref::writeStateChunk (doc)) << what;
    EXPECT_EQ (writePresetFile (doc), juceref::writePresetFile (doc)) << what;
    EXPECT_EQ (writeClipboardText (doc), juceref::writeClipboardText (doc)) << what;
}

// Every route a text can take into the plug-in, read by both readers.
void expectSameReadings (const std::string& bytes, const std::string& what)
{
    // The text goes in first as the chunk that chunkFor builds from it, then again as bare bytes,
    // so the state reader meets both a built chunk and input that was never made into one.
    const auto chunk = chunkFor (bytes);
    EXPECT_EQ (readingOf (readStateChunk (chunk.data(), chunk.size())),
               juceref::readStateChunk (chunk.data(), (int) chunk.size())) << what << " (state)";
    EXPECT_EQ (readingOf (readStateChunk (bytes.data(), bytes.size())),
               juceref::readStateChunk (bytes.data(), (int) bytes.size())) << what << " (raw chunk)";
    // The file reader gets the same bytes with their explicit length, so zero bytes inside the
    // text are part of the input.
    EXPECT_EQ (readingOf (readPresetFile (bytes.data(), bytes.size())),
               juceref::readPresetFile (bytes.data(), bytes.size())) << what << " (file)";

    // The copy ends in a zero that is not counted in the length passed to the check.
    std::vector<char> terminated (bytes.begin(), bytes.end());
    terminated.push_back (0);
    // juce::String::fromUTF8 expects valid UTF-8, so the text route is compared only when JUCE
    // accepts the bytes. Malformed input is still covered by the three comparisons above.
    if (juce::CharPointer_UTF8::isValidString (terminated.data(), (int) bytes.size()))
    {
        EXPECT_EQ (readingOf (readPresetText (bytes)),
                   juceref::readPresetText (juce::String::fromUTF8 (bytes.data(), (int) bytes.size())))
            << what << " (text)";
    }
}

// These names cover markup characters, quotes, control characters, line breaks, multi-byte text,
// strings that already look like entities, and byte sequences that are not valid UTF-8, such as an
// encoded surrogate and an overlong form.
const char* const kAwkwardNames[] = {
    "", "Plain", "Round <\"trip\"> & back", "it's", "tab\there", "line\nbreak\r\nend", "\x01\x1f\x7f",
    "caf\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80 emoji", "`^ back", "a&amp;b", "&#65;",
    "semi;colon,comma.stop:(paren)_+=?!$#@[]/|*%~{}\\",
    // Long enough, with multi-byte characters, to move where the file's lines wrap.
    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 a long preset name, longer than a line",
    "\xed\xa0\x80 surrogate", "\xc1\x81 overlong", "twenty-four characters..", "tw\xc3\xa9nty-thr\xc3\xa9\xc3\xa9 bytes",
};

// Includes signed zeros, infinities, the smallest and largest doubles, floats widened to double,
// and neighbours on both sides of powers of ten such as 1e-5 and 1e6. 0.099999999999999992 is the
// double just below 0.1, while 0.0999999999999999999 rounds to the same double as 0.1.
const double kAwkwardValues[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 0.01, 0.001, 1e-4, 1e-5, 1.00001e-5, 9.99999e-6, 1e-6, 5e-324,
    0.0416666679084301, (double) 0.76f, (double) (1.0f / 3.0f), (double) 0.1f, 0.3, 2.0 / 3.0,
    0.099999999999999992, 0.0999999999999999999, 0.125, 7.0, 12.5, 99.99, 999.999, 1234.5678,
    12345.678, 99999.9, 999999.5, 999999.0, 1e6, 1000001.0, 123456789.0, 1e15, 1e16, 1e21,
    1.7976931348623157e308, 2.2250738585072014e-308, -3.25, -1e-7, -123456.75, 2147483647.0,
    1e100, 1e-100, 6.02214076e23, std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), 0.30000000000000004, 0.9999999999999999,
};
} // namespace

// Every name is paired with every value, because the length of one attribute can change where the
// lines after it wrap.
TEST (SettingsFormats, WritersMatchJuceByteForByte)
{
    for (const char* name : kAwkwardNames)
        for (double value : kAwkwardValues)
            expectSameBytes (stateDocument (name, value), std::string (name) + " / " + std::to_string (value));

    // Documents with fields missing, as the preset forms and other writers leave them.
    SettingsDocument sparse;
    expectSameBytes (sparse, "empty");
    // A single parameter and a negative height are set while the rest stays as constructed, so the
    // writers must agree on what to do with fields that have no value.
    sparse.values[kDecay] = 0.25;
    sparse.uiHeight = -7;
    expectSameBytes (sparse, "sparse");

    // Values across every magnitude and the floats the processor holds.
    std::mt19937_64 random (37);
    // The generator has a fixed seed, so a failing value comes up again on the next run with the
    // same standard library.
    for (int n = 0; n < 20000; ++n)
    {
        std::uniform_real_distribution<double> exponent (-12.0, 12.0);
        // Even rounds take a float from 0 to 1 widened to double. Odd rounds take a power of ten
        // between 1e-12 and 1e12, negative when n is also a multiple of 3: n = 3 gives a negative
        // value, n = 5 a positive one.
        const double value = (n % 2 == 0) ? (double) std::uniform_real_distribution<float> (0.0f, 1.0f) (random)
                                          : std::pow (10.0, exponent (random)) * (n % 3 == 0 ? -1.0 : 1.0);
        SettingsDocument doc = stateDocument ("Sweep", value);
        // One parameter gets a full-precision double of its own, so the document does not repeat a
        // single number throughout.
        doc.values[kMix] = std::uniform_real_distribution<double> (0.0, 1.0) (random);
        expectSameBytes (doc, std::to_string (value));
        // Stops at the first mismatch instead of reporting thousands. HasFailure also sees
        // failures from the tables above, in which case the sweep ends after one round.
        if (HasFailure())
            break;
    }
}

TEST (SettingsFormats, ReaderTakesWhatJuceTook)
{
   #if JUCE_WINDOWS
    // JUCE's reader there parses numbers with its own approximation and names by the system's
    // character classes, so its readings of edge cases (signed zeros, 0e999, a blank before a
    // number, accented tag names) differ from those it gives on Linux, which the plain reader
    // keeps everywhere (the engine's document tests pin them on both).
    GTEST_SKIP() << "the reference readings are Linux's";
   #endif
    // A well-formed document that the list below reuses with byte order marks, zero bytes and junk
    // placed before or after it.
    const std::string good = "<Corvane presetName=\"Hostile\" Size=\"0.5\" Width=\"0.25\"/>";
    // Places the number text between other attributes, so a reader that loses its place in Size
    // also shows it in mixLock or uiWidth.
    auto withSize = [] (const std::string& value)
    {
        return "<Corvane presetName=\"N\" Size=\"" + value + "\" mixLock=\"1\" uiWidth=\"900\"/>";
    };

    // 0.5000000298023223876953125 lies exactly halfway between 0.5 and the next float. The variant
    // with a final 1 is just above halfway, but rounding to double first drops that 1. The runs of
    // 62 and 63 ones make texts of 64 and 65 characters. Zero bytes are added as characters, since
    // a plain literal would end at them; substr (0, 20) cuts right after presetName=.
    const std::vector<std::string> texts = {
        good, "", " ", ">", "<", "<Corvane/>", "<Corvane>", "<Corvane", "< Corvane Size=\"0.5\"/>",
        "<<!-- c -->Corvane Size=\"0.5\"/>", "<!-- c --><Corvane Size=\"0.5\"/>", "<?pi x?><Corvane Size=\"0.5\"/>",
        "<?xml version=\"1.0\"?>\r\n<Corvane Size=\"0.5\"/>", "<?xml version=\"1.0\"><Corvane Size=\"0.5\"/>",
        "<?xml \xc0\x80 ?><Corvane Size=\"0.5\"/>", "<!-- \xc0\x80 --><Corvane Size=\"0.5\"/>",
        "<Corvane Size='0.5' Width=\"0.25\"/>", "<Corvane Size = \"0.5\"\tWidth=\n'0.25' />",
        "<Corvane Size=\"0.5\" Width=0.25 Decay=\"0.1\"/>", "<Corvane Size=\"0.5\" Width/>", "<Corvane Size=\"0.5\" =\"1\"/>",
        "<Corvane Size=\"0.5\" Size=\"0.7\"/>", "<Corvane size=\"0.5\"/>", "<Corvane Size=\"0.5\" <!-- x --> Width=\"0.1\"/>",
        "<Corvane Size=\"0.5\" <?x?> Width=\"0.1\"/>", "<Corvane Size=\"0.5\" <b>", "<Corvane Size=\"0.5\"><b/></Corvane>",
        "<Corvane Size=\"0.5\" Width=\"0.25\" <!-- >", "<Corvane Size=\"0.5\"/> trailing & garbage >",
        "<Corvane Size=\"0.5\"/> trailing &amp; text >", "<Corvane Size=\"0.5\"/>\xc0\x80>",
        "<Corvane presetName=\"\xc0\x80\" Size=\"0.5\"/>", "<Corvane Size=\"0.5\" presetName=\"\xc0\x80 x\"/>",
        "<Corvane presetName=\"a\xc0\x80\" Size=\"0.5\"/>", "<Corvane presetName=\"&amp;\xc0\x80\"/>",
        "<Corvane Size=\"0.5\" \xc0\x80/>", "<Corvane Size=\xc0\x80 Width=\"0.1\"/>", "\xc0\x80<Corvane/>",
        "<\xc3\x89t\xc3\xa9 Size=\"0.5\"/>", "<C\xc1\xafrvane Size=\"0.5\"/>", "<Corvane S\xc1\xa9ze=\"0.5\"/>",
        "<Corvane presetName=\"&AMP;&Quot;&apos;&lt;&GT;&#65;&#x42;&#X43;&#xD800;&#x10FFFF;&#1114112;\"/>",
        "<Corvane presetName=\"&#x110000;\"/>", "<Corvane presetName=\"&#0;\"/>", "<Corvane presetName=\"&#123456789;\"/>",
        "<Corvane presetName=\"&#x0000041;\"/>", "<Corvane presetName=\"&#x;\"/>", "<Corvane presetName=\"&#;\"/>",
        "<Corvane presetName=\"&unknown;\"/>", "<Corvane presetName=\"&amp\"/>", "<!doctype x><Corvane/>", "<Corvane presetName=\"a<!DOCTYPE b\"/>",
        "<Corvane presetName=\"a<b>c\" Size=\"0.5\"/>", "<Corvane presetName='\"' Size=\"0.5\"/>",
        "<Corvane presetName=\"x\r\ny\" Size=\"0.5\"/>", "<Corvane presetName=\"caf\xc3\xa9 \xf0\x9f\x98\x80\"/>",
        "<Other Size=\"0.5\" mixLock=\"yes\" uiWidth=\"1e3\" uiHeight=\"+400\"/>", "<Corvane mixLock=\" t\" uiWidth=\"-0\"/>",
        "<Corvane mixLock=\"\" uiWidth=\"\"/>", "<Corvane mixLock=\"0\" uiWidth=\" 700 \" uiHeight=\"999999999999\"/>",
        "<Corvane mixLock=\"True\" uiWidth=\"9999999999999\" uiHeight=\"-99999999999\"/>",
        withSize ("0.5"), withSize (""), withSize (" 0.5 "), withSize ("\t0.5\n"), withSize ("+0.5"), withSize ("-0"),
        withSize ("-0.0"), withSize ("-0e5"), withSize ("-0e-999"), withSize ("0e999"), withSize ("-0e999"), withSize ("5."),
        withSize (".5"), withSize ("."), withSize ("-"), withSize ("1e"), withSize ("1e+"), withSize ("1e9999"),
        withSize ("1e-9999"), withSize ("1e10000"), withSize ("1E-1"), withSize ("0.5e0"), withSize ("nan"), withSize ("inf"),
        withSize ("0x1p-1"), withSize ("0.5 0.5"), withSize ("0,5"), withSize ("\xc2\xa0""0.5"), withSize ("1e309"),
        withSize ("-1e-310"), withSize ("-.0000000000000001e-308"), withSize ("0.0000000000000000001"),
        withSize ("0.50000000000000000001"), withSize ("0.500000001788139343261718750"),
        withSize ("0.50000002980232238769531250000"), withSize ("0.5000000298023223876953125000000001"),
        withSize ("0.5000000298023224433"), withSize ("0.500000029802322443"),
        withSize ("123456789012345678901234567890e-30"), withSize ("0000000000000000000000000.25"),
        withSize ("&#48;.5"), withSize ("0.5&#32;"), withSize (std::string (64, '0')), withSize ("0." + std::string (62, '1')),
        withSize ("0." + std::string (63, '1')), withSize ("1.5"), withSize ("-3"), withSize ("7"),
        "\xef\xbb\xbf" + good, "\xef\xbb\xbf\xef\xbb\xbf" + good, good + "\xff", "<Corvane presetName=\"\xed\xa0\x80\"/>",
        "<Corvane presetName=\"\xf4\x90\x80\x80\"/>", "<Corvane presetName=\"\xf8\x88\x80\x80\x80\"/>",
        "<Corvane presetName=\"\xf0\x80\x80\x80\"/>", "<Corvane presetName=\"\xe0\x80\"/>", good.substr (0, 20) + '\0' + good,
        good + std::string (1, '\0') + "junk", std::string (70, '<') + good,
    };

    for (const auto& text : texts)
        expectSameReadings (text, text);

    // Documents assembled from the fragments readers trip on, many times over.
    const std::vector<std::string> pieces = {
        "<", ">", "/>", "<Corvane", "<Other", " ", "\t", "\r\n", "Size", "Width", "presetName", "mixLock", "uiWidth",
        "=", "\"", "'", "0.5", "-0", "1e-9", "7", "&amp;", "&#x41;", "&lt;", "&", "<!--", "-->", "<?", "?>", "<?xml",
        "\xc0\x80", "\xc3\xa9", "\xed\xa0\x80", "\xff", "t", "1", "900", ";", "#", "x", "!DOCTYPE", "\xef\xbb\xbf",
    };
    std::mt19937 random (37);
    // n % 4 and n % 3 vary the frame independently: three texts in four begin inside a Corvane tag
    // and two in three are closed. At n = 12 neither applies, so the text is bare fragments.
    for (int n = 0; n < 40000; ++n)
    {
        std::string text = (n % 4 == 0) ? "" : "<Corvane ";
        // Between 1 and 14 pieces, so a text is never made of the frame alone.
        const int count = 1 + (int) (random() % 14);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % pieces.size()];
        if (n % 3 != 0)
            text += "/>";
        expectSameReadings (text, text);
        if (HasFailure())
            break;
    }
}

TEST (SettingsFormats, CommittedDocumentsReadTheSameAndOursWriteBackUnchanged)
{
    std::vector<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (CORVANE_FACTORY_DIR), true, "*.opreset"))
        files.push_back (entry.getFile());
    // Without a minimum count, a wrong or empty folder would let the loop over the files pass
    // without checking anything.
    ASSERT_GE (files.size(), 44u);
    const auto fixtures = juce::File (CORVANE_FIXTURE_DIR);
    const juce::File goldens[] = { fixtures.getChildFile ("golden.opreset"), fixtures.getChildFile ("golden-state.bin") };

    for (const auto& file : goldens)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        // The extension chooses the reader pair: the .bin golden is a state chunk, the other a
        // preset file.
        const bool state = file.hasFileExtension ("bin");
        const auto ours = state ? readStateChunk (bytes.getData(), bytes.getSize())
                                : readPresetFile (bytes.getData(), bytes.getSize());
        const auto theirs = state ? juceref::readStateChunk (bytes.getData(), (int) bytes.getSize())
                                  : juceref::readPresetFile (bytes.getData(), bytes.getSize());
        // Two readers that both reject a file would compare equal, so the reference must first
        // have produced a reading.
        ASSERT_TRUE (theirs.has_value()) << file.getFileName();
        EXPECT_EQ (readingOf (ours), theirs) << file.getFileName();
    }

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Built with an explicit size, so the later comparisons cover the whole file even if it
        // holds a zero byte.
        const std::string stored ((const char*) bytes.getData(), bytes.getSize());
        const auto doc = readPresetFile (stored.data(), stored.size());
        const auto theirs = juceref::readPresetFile (stored.data(), stored.size());
        ASSERT_TRUE (theirs.has_value()) << file.getFileName();
        EXPECT_EQ (readingOf (doc), theirs) << file.getFileName();

        // Written by the plug-in, so the processor's float values give the same file back,
        // from the document and through a load and a save.
        auto back = *doc;
        // Narrowing to float and widening again turns 0.1 into about 0.1000000015, the kind of
        // value the processor would hand to the writer. Dereferencing relies on the file giving
        // every parameter a value.
        for (auto& value : back.values)
            value = (double) (float) *value;
        EXPECT_EQ (writePresetFile (back), stored) << file.getFileName();

        // A new processor for each file keeps settings from the previous preset out of the saved
        // one.
        Corvane processor;
        ASSERT_TRUE (processor.loadPresetFile (file));
        // The temporary file is deleted when this object goes out of scope, so it must outlive the
        // read below.
        juce::TemporaryFile saved (".opreset");
        ASSERT_TRUE (processor.savePresetFile (saved.getFile()));
        juce::MemoryBlock written;
        ASSERT_TRUE (saved.getFile().loadFileAsData (written));
        EXPECT_EQ (std::string ((const char*) written.getData(), written.getSize()), stored) << file.getFileName();
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
