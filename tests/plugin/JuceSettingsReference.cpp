/*
 * Reads and writes the settings document through JUCE's XML classes and reduces what it reads to a
 * Reading, so that the plain reader and writers can be compared with it. Chunk and file bytes are
 * turned into checked UTF-8 text, the text is screened before JUCE parses it, and the resulting
 * element becomes a Reading; a null element at any stage ends as an empty optional.
 * SettingsDocument has its own conversion to Reading, which is what makes the two sides
 * comparable. The three writers share one element builder and differ only in how they serialise
 * it.
 */
#include "JuceSettingsReference.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace corvane::test
{
namespace
{
const char* const kDocumentTag = "Corvane";
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;
// Every '<' counts, closing tags included: 64 are accepted and the 65th refuses the text.
constexpr int kMaxTags = 64;
constexpr int kMaxNumberLength = 64;

// The guards the plug-in kept around JUCE's reader, as they were.
bool skipReference (juce::String::CharPointerType& p)
{
    // On entry p stands just after the '&'. The names include their semicolon, so "&amp" without
    // one falls through to the '#' test and is refused.
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const int length = (int) std::strlen (name);
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
        {
            p += length;
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;

    const bool hex = (*p == 'x' || *p == 'X');
    if (hex)
        ++p;

    juce::int64 code = 0;
    int digits = 0;
    for (;; ++p)
    {
        const int d = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                          : (p.isDigit() ? (int) (*p - '0') : -1);
        // The ninth digit ends the loop with digits at 9, which the check below refuses. Eight hex
        // digits are at most 0xffffffff, so code cannot overflow.
        if (d < 0 || ++digits > 8)
            break;
        code = code * (hex ? 16 : 10) + d;
    }

    // "&#x41;" arrives here with digits 2 and code 4 x 16 + 1 = 65 and passes. "&#;" has no
    // digits, "&#0;" has code 0, and text that ends before the semicolon fails on *p.
    if (digits == 0 || digits > 8 || *p != ';' || code <= 0 || code > 0x10ffff)
        return false;
    ++p;
    return true;
}

// JUCE's XML reader expands DTD entities without limit and runs past the end of the text on a
// character reference cut short. None of that occurs in our documents, which hold a single
// element, so such text is refused before it reaches the reader.
bool isPlainDocumentText (const juce::String& text)
{
    int tags = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        // p has already moved past the character, so both tests below look at what follows the '<'
        // or '&'.
        const auto c = p.getAndAdvance();
        if (c == '<')
        {
            if (++tags > kMaxTags
                || p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("!DOCTYPE"), 8) == 0)
                return false;
        }
        else if (c == '&' && ! skipReference (p))
        {
            return false;
        }
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseDocumentText (const juce::String& text)
{
    // JUCE's reader accepts a start tag cut off by the end of the text, which would apply only
    // some of a truncated document.
    if (! isPlainDocumentText (text) || ! text.trimEnd().endsWithChar ('>'))
        return {};

    // Only the element itself is read: ours has no content, and JUCE's reading of content
    // recurses per nesting level and loops forever on a processing instruction before text.
    return juce::XmlDocument (text).getDocumentElement (true);
}

// Bytes from outside become text only when they are valid UTF-8: JUCE's conversion reads past
// the end of a multi-byte sequence that the buffer cuts short. Reading stops at a zero byte.
std::optional<juce::String> textFromUtf8 (const void* data, size_t size)
{
    // JUCE takes the size as an int, and the copy is one byte longer for its terminator.
    if (size > (size_t) std::numeric_limits<int>::max() - 1)
        return std::nullopt;

    juce::MemoryBlock copy (data, size);
    copy.append ("", 1); // a terminator, whatever the caller's buffer holds after its end
    const char* bytes = static_cast<const char*> (copy.getData());

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) size);
}

std::unique_ptr<juce::XmlElement> parseStateChunk (const void* data, int size)
{
    // More than eight bytes means both four-byte header words can be read and at least one byte of
    // text follows.
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != kBinaryXmlMagic)
        return {};

    // A stored length above the int range turns negative in the cast and is refused with zero.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    // The shorter of the two lengths wins: with 20 bytes in hand, a stored length of 100 reads 12
    // and a stored length of 5 reads 5.
    const auto text = textFromUtf8 (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (size - 8, length));
    return text ? parseDocumentText (*text) : nullptr;
}

// Accepts an optional sign, digits and, unless integer is set, a fraction and an exponent. "5."
// and ".5" pass, "." does not. Words such as "inf" and anything left over after the number are
// refused.
bool isPlainNumber (const juce::String& text, bool integer)
{
    if (text.length() > kMaxNumberLength)
        return false;

    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    for (; p.isDigit(); ++p)
        ++digits;

    if (! integer && *p == '.')
        for (++p; p.isDigit(); ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (! integer && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        int exponentDigits = 0;
        for (; p.isDigit(); ++p)
            ++exponentDigits;
        // "1e" and "1e00001" both fail here.
        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    return p.isEmpty();
}

std::optional<float> readNormalised (const juce::XmlElement& xml, const juce::String& name)
{
    if (! xml.hasAttribute (name))
        return std::nullopt;

    const auto text = xml.getStringAttribute (name).trim();
    if (! isPlainNumber (text, false))
        return std::nullopt;

    // A value that converts to infinity is dropped, not clamped to 1.
    const double value = text.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;

    // "1.5" becomes 1 and "-3" becomes 0, but -0.0 is not below 0.0 and so keeps its sign.
    return (float) juce::jlimit (0.0, 1.0, value);
}

int readEditorSize (const juce::XmlElement& xml, const char* name, int current, int lowest, int highest)
{
    // A missing attribute reads as empty text, which is no number, so the current size stays.
    // Twelve characters at most keep the sum below well inside 64 bits.
    const auto text = xml.getStringAttribute (name).trim();
    if (! isPlainNumber (text, true) || text.length() > 12)
        return current;

    auto p = text.getCharPointer();
    const bool negative = (*p == '-');
    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;
    for (; p.isDigit(); ++p)
        value = value * 10 + (*p - '0');

    // The clamp happens in 64 bits, before the cast: 99999999999 becomes the highest allowed size
    // instead of wrapping.
    return (int) juce::jlimit<juce::int64> (lowest, highest, negative ? -value : value);
}

// Stricter than a state chunk: another root tag is refused here, while a chunk with one still
// gives a Reading with ours false.
std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text)
{
    auto xml = parseDocumentText (text);
    if (xml == nullptr || xml->getTagName() != kDocumentTag)
        return {};
    return xml;
}

// The name and values are read only under our own tag, the lock and sizes under any tag. Passing
// kKeep as the current size makes a missing or unusable size come out as kKeep.
Reading readingOf (const juce::XmlElement& xml)
{
    Reading r;
    r.ours = xml.getTagName() == kDocumentTag;
    if (r.ours)
    {
        r.presetName = xml.getStringAttribute ("presetName").toStdString();
        for (int i = 0; i < kNumParams; ++i)
            r.values[(size_t) i] = readNormalised (xml, paramHostName (i));
    }
    r.mixLock = xml.getBoolAttribute ("mixLock");
    constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    r.uiWidth = readEditorSize (xml, "uiWidth", Reading::kKeep, lowest, highest);
    r.uiHeight = readEditorSize (xml, "uiHeight", Reading::kKeep, lowest, highest);
    return r;
}

std::optional<Reading> readingOf (const std::unique_ptr<juce::XmlElement>& xml)
{
    if (xml == nullptr)
        return std::nullopt;
    return readingOf (*xml);
}

// JUCE writes attributes in the order they were added, so the order of these calls fixes the bytes
// of all three written forms. A field without a value adds no attribute.
juce::XmlElement elementOf (const SettingsDocument& doc)
{
    juce::XmlElement xml (kDocumentTag);
    auto text = [] (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); };
    if (doc.pluginVersion)
        xml.setAttribute ("pluginVersion", text (*doc.pluginVersion));
    if (doc.presetName)
        xml.setAttribute ("presetName", text (*doc.presetName));
    for (int i = 0; i < kNumParams; ++i)
        if (const auto& value = doc.values[(size_t) i])
            xml.setAttribute (paramHostName (i), *value);
    if (doc.mixLock)
        xml.setAttribute ("mixLock", *doc.mixLock ? "1" : "0");
    if (doc.uiWidth)
        xml.setAttribute ("uiWidth", *doc.uiWidth);
    if (doc.uiHeight)
        xml.setAttribute ("uiHeight", *doc.uiHeight);
    return xml;
}

bool sameBits (const std::optional<float>& a, const std::optional<float>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Two absent values are equal.
    return ! a || std::memcmp (&*a, &*b, sizeof (float)) == 0;
}
} // namespace

bool Reading::operator== (const Reading& other) const
{
    for (size_t i = 0; i < values.size(); ++i)
        if (! sameBits (values[i], other.values[i]))
            return false;
    return ours == other.ours && presetName == other.presetName && mixLock == other.mixLock
        && uiWidth == other.uiWidth && uiHeight == other.uiHeight;
}

std::ostream& operator<< (std::ostream& os, const Reading& r)
{
    os << "{ours " << r.ours << ", name \"" << r.presetName << "\", values";
    for (const auto& v : r.values)
    {
        // The "(-)" marks a set sign bit, so a mismatch between -0 and +0 shows in the message.
        if (v)
            os << ' ' << juce::String (*v, 9).toStdString() << (std::signbit (*v) ? "(-)" : "");
        else
            os << " -";
    }
    return os << ", lock " << r.mixLock << ", ui " << r.uiWidth << 'x' << r.uiHeight << '}';
}

std::ostream& operator<< (std::ostream& os, const std::optional<Reading>& r)
{
    return r ? os << *r : os << "refused";
}

// Absent fields get the same defaults the XML path gives. Values are not clamped here, so a reader
// that left one out of range would show up as a mismatch.
Reading readingOf (const SettingsDocument& doc)
{
    Reading r;
    r.ours = doc.ours;
    r.presetName = doc.presetName.value_or ("");
    for (size_t i = 0; i < r.values.size(); ++i)
        if (doc.values[i])
            r.values[i] = (float) *doc.values[i];
    r.mixLock = doc.mixLock.value_or (false);
    r.uiWidth = doc.uiWidth.value_or (Reading::kKeep);
    r.uiHeight = doc.uiHeight.value_or (Reading::kKeep);
    return r;
}

std::optional<Reading> readingOf (const std::optional<SettingsDocument>& doc)
{
    if (! doc)
        return std::nullopt;
    return readingOf (*doc);
}

namespace juceref
{
std::optional<Reading> readStateChunk (const void* data, int size)
{
    return readingOf (parseStateChunk (data, size));
}

std::optional<Reading> readPresetText (const juce::String& text)
{
    return readingOf (parsePresetText (text));
}

std::optional<Reading> readPresetFile (const void* data, size_t size)
{
    if (size == 0)
        return std::nullopt;
    const char* start = static_cast<const char*> (data);
    // The size test comes first because the mark is three bytes long. A file holding nothing else
    // goes on as empty text and is refused for lacking a closing '>'.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
    {
        start += 3;
        size -= 3;
    }
    const auto text = textFromUtf8 (start, size);
    if (! text)
        return std::nullopt;
    return readPresetText (*text);
}

std::string writeStateChunk (const SettingsDocument& doc)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (elementOf (doc), block);
    // The explicit size keeps zero bytes, which the binary header can contain.
    return std::string ((const char*) block.getData(), block.getSize());
}

std::string writePresetFile (const SettingsDocument& doc)
{
    juce::MemoryOutputStream out;
    // The default format includes the XML header; the clipboard form below leaves it out and stays
    // on one line.
    elementOf (doc).writeTo (out, juce::XmlElement::TextFormat());
    return std::string ((const char*) out.getData(), out.getDataSize());
}

std::string writeClipboardText (const SettingsDocument& doc)
{
    return elementOf (doc).toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}
} // namespace juceref
} // namespace corvane::test
