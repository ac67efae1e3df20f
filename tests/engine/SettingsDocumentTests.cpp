/*
 * Pins the text that SettingsDocument writes and reads, down to single bytes and bits. The writing
 * tests feed small documents through the preset file, clipboard and state chunk writers and
 * compare whole strings, while the reading tests pass hand-made text through the matching readers
 * and check which fields come back set, clamped or absent. A round trip joins the two sides. The
 * helpers supply a fully valued document, cut one escaped attribute out of written text, and
 * compare doubles by their bits.
 */
#include "SettingsDocument.h"
#include "../support/StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace corvane;
using corvane::test::chunkFor;

namespace
{
// Leaves mixLock, uiWidth and uiHeight unset, so the expected texts hold no such attributes until
// a test sets them.
SettingsDocument defaults()
{
    SettingsDocument doc;
    doc.pluginVersion = "1.6.3";
    doc.presetName = "Default";
    // Listed in parameter index order, Mix first and Type last, which is also the order the
    // attributes are written in. Type is a float widened to double, so its text shows the float's
    // error: 0.0416666679084301.
    const double values[kNumParams] = { 1.0, 0.0, 0.5, 0.5, 0.5, 0.25, 0.5, 0.5, 0.5, 0.5, 0.5, (double) (1.0f / 24.0f) };
    for (int i = 0; i < kNumParams; ++i)
        doc.values[(size_t) i] = values[i];
    return doc;
}

// Writes a document with only a name set, so presetName is the sole attribute and what lies
// between head and tail is its escaped text.
std::string attributeText (const std::string& presetName)
{
    SettingsDocument doc;
    doc.presetName = presetName;
    const auto text = writeClipboardText (doc);
    const std::string head = "<Corvane presetName=\"", tail = "\"/>";
    EXPECT_EQ (text.substr (0, head.size()), head);
    EXPECT_EQ (text.substr (text.size() - tail.size()), tail);
    return text.substr (head.size(), text.size() - head.size() - tail.size());
}

// Unlike ==, this tells -0.0 from 0.0, a difference the number tests depend on.
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }
} // namespace

TEST (SettingsDocumentText, ThreeFormsOfOneDocument)
{
    // Left without its closing "/>" so that the state text below can append the window fields to
    // the same element.
    const std::string element =
        "<Corvane pluginVersion=\"1.6.3\" presetName=\"Default\" Mix=\"1.0\" PreDelay=\"0.0\" Decay=\"0.5\" Size=\"0.5\""
        " Width=\"0.5\" ModRate=\"0.25\" ModDepth=\"0.5\" LowEQFreq=\"0.5\" LowEQGain=\"0.5\" HighEQFreq=\"0.5\""
        " HighEQGain=\"0.5\" Type=\"0.0416666679084301\"";
    EXPECT_EQ (writeClipboardText (defaults()), element + "/>");

    // The file's attributes continue on a new line, under the first, once a line's pass 60 bytes.
    EXPECT_EQ (writePresetFile (defaults()),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<Corvane pluginVersion=\"1.6.3\" presetName=\"Default\" Mix=\"1.0\" PreDelay=\"0.0\"\r\n"
               "         Decay=\"0.5\" Size=\"0.5\" Width=\"0.5\" ModRate=\"0.25\" ModDepth=\"0.5\"\r\n"
               "         LowEQFreq=\"0.5\" LowEQGain=\"0.5\" HighEQFreq=\"0.5\" HighEQGain=\"0.5\"\r\n"
               "         Type=\"0.0416666679084301\"/>\r\n");

    // A line of exactly 60 bytes takes one more attribute.
    auto sixty = defaults();
    // With the space before each attribute, the version takes 22 bytes and a 24-letter name 38,
    // exactly 60 together. The line breaks only when the count is above 60, so Mix still joins it.
    sixty.presetName = std::string (24, 'n');
    const auto file = writePresetFile (sixty);
    // The XML declaration is 38 bytes and its two line ends 4, so searching from byte 42 finds the
    // first break inside the element.
    const auto firstLine = file.substr (0, file.find ("\r\n", 42));
    EXPECT_EQ (firstLine, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Corvane pluginVersion=\"1.6.3\" presetName=\""
                          + std::string (24, 'n') + "\" Mix=\"1.0\"");

    auto state = defaults();
    state.mixLock = false;
    state.uiWidth = 825;
    state.uiHeight = 435;
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + element
                           + " mixLock=\"0\" uiWidth=\"825\" uiHeight=\"435\"/>";
    EXPECT_EQ (writeStateChunk (state), chunkFor (text));
}

TEST (SettingsDocumentText, NumbersAsJuceWroteThem)
{
    struct Row { double value; const char* text; };
    // Plain notation holds for 123456.75 but gives way to an exponent at 1e6 and at 1e-5, and a
    // whole mantissa keeps its ".0". The smallest denormal gets sixteen digits, not the shorter
    // 5e-324. "inf" can be written, yet the value reader below refuses it.
    const Row rows[] = {
        { 0.0, "0.0" }, { -0.0, "-0.0" }, { 1.0, "1.0" }, { 0.5, "0.5" }, { -3.25, "-3.25" }, { 7.0, "7.0" },
        { (double) 0.76f, "0.7599999904632568" }, { 2.0 / 3.0, "0.6666666666666666" },
        { (double) (1.0f / 24.0f), "0.0416666679084301" }, { 123456.75, "123456.75" },
        { 1e-5, "1.0e-5" }, { 1e-7, "1.0e-7" }, { 1e6, "1.0e6" }, { 1e21, "1.0e21" },
        { 5e-324, "4.940656458412465e-324" }, { std::numeric_limits<double>::infinity(), "inf" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (formatDocumentNumber (row.value), row.text) << row.value;
}

TEST (SettingsDocumentText, AttributeTextEscapes)
{
    struct Row { const char* name; const char* written; };
    // The value is written in double quotes, so an apostrophe can stay as it is. Characters beyond
    // ASCII become decimal references to their code points, even a lone surrogate: ED A0 80
    // decodes to 0xD800, written 55296. An ampersand is escaped even where it already begins a
    // reference, so the literal text "&amp;" survives a round trip.
    const Row rows[] = {
        { "Round <\"trip\"> & back", "Round &lt;&quot;trip&quot;&gt; &amp; back" },
        { "it's (a) [b] {c} 50% ~/|\\*", "it's (a) [b] {c} 50% ~/|\\*" },
        { "tab\tline\nreturn\r", "tab&#9;line&#10;return&#13;" },
        { "\x01\x7f`^", "&#1;&#127;&#96;&#94;" },
        { "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80", "caf&#233; &#20013; &#128512;" },
        { "\xed\xa0\x80", "&#55296;" },
        { "&amp;", "&amp;amp;" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (attributeText (row.name), row.written) << row.name;
}

TEST (SettingsDocumentText, EveryFormReadsBackWhatWasWritten)
{
    auto doc = defaults();
    doc.presetName = "Round <\"trip\"> & back, caf\xc3\xa9 \xf0\x9f\x98\x80\ttab";
    // Twelve different values from 0.337 to 0.744, so swapped attributes would show and the clamp
    // to 0..1 changes none. Each is rounded to float first because the comparison below is made at
    // float precision.
    for (int i = 0; i < kNumParams; ++i)
        doc.values[(size_t) i] = (double) (float) (0.037 * (i + 1) + 0.3);
    // Negative zero equals zero under ==, so only the bit comparison can notice a lost sign.
    doc.values[kPreDelay] = -0.0;
    doc.mixLock = true;
    doc.uiWidth = 1100;
    doc.uiHeight = 580;

    const auto state = writeStateChunk (doc);
    const auto file = writePresetFile (doc);
    const auto clip = writeClipboardText (doc);
    const std::optional<SettingsDocument> readings[] = {
        readStateChunk (state.data(), state.size()), readPresetFile (file.data(), file.size()), readPresetText (clip)
    };

    for (const auto& read : readings)
    {
        ASSERT_TRUE (read.has_value());
        EXPECT_TRUE (read->ours);
        EXPECT_EQ (read->pluginVersion, doc.pluginVersion);
        EXPECT_EQ (read->presetName, doc.presetName);
        for (int i = 0; i < kNumParams; ++i)
        {
            ASSERT_TRUE (read->values[(size_t) i].has_value()) << i;
            EXPECT_TRUE (sameBits ((double) (float) *read->values[(size_t) i], *doc.values[(size_t) i])) << i;
        }
        EXPECT_EQ (read->mixLock, doc.mixLock);
        EXPECT_EQ (read->uiWidth, doc.uiWidth);
        EXPECT_EQ (read->uiHeight, doc.uiHeight);
    }
}

// Text a reader must refuse, whichever route it takes.
TEST (SettingsDocumentText, Refusals)
{
    const std::string good = "<Corvane presetName=\"x\" Size=\"0.5\"/>";
    // Besides broken markup, the list holds doctypes in either letter case, even inside a quoted
    // value, references to zero or beyond 0x10FFFF, and bad UTF-8: an overlong zero, a stray 0xFF,
    // a code point of 0x110000 and a five-byte lead.
    const char* texts[] = {
        "", "   ", "Hello, this is not a preset.", "<Corvane presetName=\"x\" Size=\"0.5\"",
        "<Corvane presetName=\"x' Size=\"0.5\"/>", "<Corvane presetName=\"x\"/ Size",
        "<!DOCTYPE c [<!ENTITY a \"&a;\">]><Corvane presetName=\"&a;\"/>", "<!doctype c><Corvane/>",
        "<Corvane presetName=\"a<!doctype b\"/>",
        "<Corvane presetName=\"&nope;\"/>", "<Corvane presetName=\"&#x\"/>", "<Corvane presetName=\"&#0;\"/>",
        "<Corvane presetName=\"&#x110000;\"/>", "<Corvane presetName=\"&#123456789;\"/>", "<Corvane presetName=\"&amp\"/>",
        "<Corvane presetName=\"x\" Size/>", "<Corvane presetName=\"x\" <b/>",
        "<Corvane presetName=\"ab\xc0\x80\"/>", "<!-- unclosed <Corvane/>", "<?xml version=\"1.0\" <Corvane/>",
        "<Corvane presetName=\"\xff\"/>", "<Corvane presetName=\"\xf4\x90\x80\x80\"/>",
        "<Corvane presetName=\"\xf8\x88\x80\x80\x80\"/>",
    };
    for (const char* text : texts)
    {
        const auto chunk = chunkFor (text);
        EXPECT_FALSE (readStateChunk (chunk.data(), chunk.size())) << text;
        EXPECT_FALSE (readPresetText (text)) << text;
        EXPECT_FALSE (readPresetFile (text, std::strlen (text))) << text;
    }

    // 64 tags are the most a document may hold.
    std::string comments;
    // Comments count as tags: 63 of them and the element make 64, and one more goes over the
    // limit.
    for (int i = 0; i < 63; ++i)
        comments += "<!---->";
    EXPECT_TRUE (readPresetText (comments + good));
    EXPECT_FALSE (readPresetText ("<!---->" + comments + good));

    // An encoded zero straight after a quote ended the earlier reader's element there, taken.
    const auto stopped = readPresetText ("<Corvane Width=\"0.25\" presetName=\"\xc0\x80x\" Size=\"0.5\"/>");
    ASSERT_TRUE (stopped);
    // Set but empty, which differs from absent. The same two bytes after "ab" make the whole text
    // refused in the list above.
    EXPECT_EQ (stopped->presetName, "");
    EXPECT_EQ (stopped->values[kWidth], 0.25);
    EXPECT_FALSE (stopped->values[kSize]);

    // Preset text must be ours; a state of another element still gives its window fields.
    const std::string foreign = "<Other Size=\"0.5\" mixLock=\"1\" uiWidth=\"900\"/>";
    EXPECT_FALSE (readPresetText (foreign));
    EXPECT_FALSE (readPresetText ("<corvane Size=\"0.5\"/>"));
    const auto foreignChunk = chunkFor (foreign);
    const auto state = readStateChunk (foreignChunk.data(), foreignChunk.size());
    ASSERT_TRUE (state);
    EXPECT_FALSE (state->ours);
    // The element does carry a Size, but parameters are not taken from an element that is not
    // ours.
    EXPECT_FALSE (state->values[kSize]);
    EXPECT_EQ (state->mixLock, true);
    EXPECT_EQ (state->uiWidth, 900);

    // The chunk's frame: magic, a positive length, bytes the length does not cut mid-character.
    auto chunk = chunkFor (good);
    EXPECT_TRUE (readStateChunk (chunk.data(), chunk.size()));
    // Eight bytes are the magic and the length alone, with no text after them.
    EXPECT_FALSE (readStateChunk (chunk.data(), 8));
    EXPECT_FALSE (readStateChunk (chunk.data(), chunk.size() / 2));
    // Offset 0 spoils the magic. Offset 4 also has bytes 5 to 7 zeroed below, making the whole
    // length zero. Offset 7 is the top byte of a little-endian length, so 0xFF there turns it
    // negative.
    for (auto [at, byte] : { std::pair<size_t, char> { 0, 'X' }, { 4, 0 }, { 7, (char) 0xff } })
    {
        auto broken = chunk;
        broken[at] = byte;
        if (at == 4)
            broken[5] = broken[6] = broken[7] = 0;
        EXPECT_FALSE (readStateChunk (broken.data(), broken.size())) << at;
    }
    // Keeps the 8-byte header, the complete element and the first of the two bytes of the last
    // character, so a well-formed element does not save a chunk that ends mid-character.
    const auto cut = chunkFor (good + "\xc3\xa9").substr (0, 8 + good.size() + 1);
    EXPECT_FALSE (readStateChunk (cut.data(), cut.size()));

    // A file may start with one byte order mark, text and state may not; nothing is read past
    // a zero byte.
    const std::string marked = "\xef\xbb\xbf" + good;
    EXPECT_TRUE (readPresetFile (marked.data(), marked.size()));
    EXPECT_FALSE (readPresetText (marked));
    const auto markedChunk = chunkFor (marked);
    EXPECT_FALSE (readStateChunk (markedChunk.data(), markedChunk.size()));
    const std::string twice = "\xef\xbb\xbf" + marked;
    EXPECT_FALSE (readPresetFile (twice.data(), twice.size()));
    // The 0xFF would be refused if it were read, so acceptance shows that reading ends at the
    // zero. The zero is built as a string of length one because a "\0" literal would append
    // nothing.
    EXPECT_TRUE (readPresetText (good + std::string (1, '\0') + "\xff"));
}

TEST (SettingsDocumentText, ValuesAndSizesAsTheyWereTaken)
{
    struct Row { const char* text; std::optional<double> value; };
    // Values clamp to 0..1, so "5." gives 1 and "-3" gives 0. "-0" loses its sign while "-0.0"
    // keeps it. A tiny exponent underflows to zero, but "0e999" is refused although its digits are
    // zero. The no-break space literal is split because its hex escape would otherwise swallow the
    // following 0.
    const Row rows[] = {
        { "0.5", 0.5 }, { " 0.5\t", 0.5 }, { "+0.25", 0.25 }, { ".5", 0.5 }, { "5.", 1.0 }, { "-3", 0.0 }, { "7", 1.0 },
        { "1E-1", 0.1 }, { "&#48;.5", 0.5 }, { "-0", 0.0 }, { "-0.0", -0.0 }, { "-0e-999", -0.0 }, { "1e-9999", 0.0 },
        // 18 significant digits are kept and the rest dropped, which decides this one's float.
        { "0.5000000298023224433", 0.500000029802322443 },
        { "", std::nullopt }, { "abc", std::nullopt }, { "0.5abc", std::nullopt }, { "nan", std::nullopt },
        { "inf", std::nullopt }, { "1e999", std::nullopt }, { "0e999", std::nullopt }, { "1e00001", std::nullopt },
        { "0,5", std::nullopt }, { "0x1p-1", std::nullopt }, { "\xc2\xa0" "0.5", std::nullopt },
    };
    for (const auto& row : rows)
    {
        const auto doc = readPresetText (std::string ("<Corvane Size=\"") + row.text + "\"/>");
        ASSERT_TRUE (doc) << row.text;
        ASSERT_EQ (doc->values[kSize].has_value(), row.value.has_value()) << row.text;
        if (row.value)
            EXPECT_TRUE (sameBits (*doc->values[kSize], *row.value)) << row.text << " read as " << *doc->values[kSize];
    }
    // Eighteen digits round to the double exactly halfway between 0.5f and the next float, and the
    // tie goes to 0.5f. The nineteenth digit would tip the double one step up, and the float with
    // it.
    EXPECT_EQ ((float) *readPresetText ("<Corvane Size=\"0.5000000298023224433\"/>")->values[kSize], 0.5f);

    struct Size { const char* text; std::optional<int> size; };
    // Window sizes are whole numbers without exponent or fraction, and negative ones pass through.
    // Eleven digits saturate at the int limits, while thirteen are refused.
    const Size sizes[] = {
        { "900", 900 }, { " +900 ", 900 }, { "-4", -4 }, { "99999999999", std::numeric_limits<int>::max() },
        { "-99999999999", std::numeric_limits<int>::min() }, { "9999999999999", std::nullopt }, { "1e3", std::nullopt },
        { "9.5", std::nullopt }, { "wide", std::nullopt }, { "", std::nullopt },
    };
    for (const auto& row : sizes)
        EXPECT_EQ (readPresetText (std::string ("<Corvane uiWidth=\"") + row.text + "\"/>")->uiWidth, row.size) << row.text;

    struct Lock { const char* text; bool on; };
    // An empty or unknown word still sets the field, to false, which is not the same as leaving it
    // absent.
    const Lock locks[] = { { "1", true }, { " yes", true }, { "True", true }, { "t", true }, { "0", false }, { "on", false }, { "", false } };
    for (const auto& row : locks)
        EXPECT_EQ (readPresetText (std::string ("<Corvane mixLock=\"") + row.text + "\"/>")->mixLock, row.on) << row.text;

    // The first of two attributes of one name counts, names match exactly, references expand.
    const auto doc = readPresetText ("<Corvane Size='0.25' Size=\"0.75\" width=\"0.1\" presetName=\"a&amp;b&#x42;&#67;&LT;\"/>");
    ASSERT_TRUE (doc);
    EXPECT_EQ (doc->values[kSize], 0.25);
    // The attribute is spelled "width" in lower case, so Width stays unset.
    EXPECT_FALSE (doc->values[kWidth]);
    EXPECT_EQ (doc->presetName, "a&bBC<");
    // Checks that the lock is absent, not that it is off: an optional holding false would count as
    // true here.
    EXPECT_FALSE (doc->mixLock);
    EXPECT_FALSE (readPresetText ("<Corvane/>")->presetName);
    // Each of the five named references on its own, in either case.
    EXPECT_EQ (readPresetText ("<Corvane presetName=\"&amp;&quot;&apos;&lt;&gt;&APOS;\"/>")->presetName, "&\"'<>'");
}
