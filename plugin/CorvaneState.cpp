#include "Corvane.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

using namespace corvane;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
const char* const kDocumentTag = "Corvane";

// "VC2!" read as a little-endian word: the head of JUCE's binary XML form.
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;

// Far above any preset we or a user would write, far below what could exhaust memory.
constexpr juce::int64 kMaxPresetFileBytes = 32 * 1024 * 1024;

// Our documents hold one element and the declaration; text with many more tags is not ours.
constexpr int kMaxTags = 64;

// Our writer never needs more than 22 characters for a value.
constexpr int kMaxNumberLength = 64;

//==============================================================================
// `p` points just past a '&'. Accepts the five named entities and a decimal or hexadecimal
// character reference to a non-zero code point, and moves `p` past the ';'.
bool skipReference (juce::String::CharPointerType& p)
{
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
        if (d < 0 || ++digits > 8)
            break;
        code = code * (hex ? 16 : 10) + d;
    }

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
    // JUCE's reader accepts a start tag cut off by the end of the text, which would apply a
    // truncated document in part.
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
    if (size > (size_t) std::numeric_limits<int>::max() - 1)
        return std::nullopt;

    juce::MemoryBlock copy (data, size);
    copy.append ("", 1); // a terminator, whatever the caller's buffer holds after its end
    const char* bytes = static_cast<const char*> (copy.getData());

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) size);
}

// The host's chunk in JUCE's binary XML form: "VC2!", a 32-bit little-endian length, the text.
// Read as JUCE's getXmlFromBinary reads it (a length beyond the data takes what is there), but
// through the checks above.
std::unique_ptr<juce::XmlElement> parseStateChunk (const void* data, int size)
{
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != kBinaryXmlMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto text = textFromUtf8 (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (size - 8, length));
    return text ? parseDocumentText (*text) : nullptr;
}

//==============================================================================
// A plain decimal number with at most four exponent digits. JUCE's reader takes the leading
// number out of any text (so "", letters and "0.5x" would read as numbers) and its exponent
// arithmetic overflows on long digit runs.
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
        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    return p.isEmpty();
}

// A parameter attribute as a normalised value: none when missing or not a finite number, so
// the parameter keeps its value; clamped into 0..1 before narrowing to float.
std::optional<float> readNormalised (const juce::XmlElement& xml, const juce::String& name)
{
    if (! xml.hasAttribute (name))
        return std::nullopt;

    const auto text = xml.getStringAttribute (name).trim();
    if (! isPlainNumber (text, false))
        return std::nullopt;

    const double value = text.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;

    return (float) juce::jlimit (0.0, 1.0, value);
}

// An editor size outside the editor's limits would give it a zero or enormous scale.
int readEditorSize (const juce::XmlElement& xml, const char* name, int current, int lowest, int highest)
{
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

    return (int) juce::jlimit<juce::int64> (lowest, highest, negative ? -value : value);
}

//==============================================================================
// The settings every form carries: version, preset name and the twelve normalised values.
std::unique_ptr<juce::XmlElement> createDocument (Corvane& processor)
{
    auto xml = std::make_unique<juce::XmlElement> (kDocumentTag);
    xml->setAttribute ("pluginVersion", JucePlugin_VersionString);
    xml->setAttribute ("presetName", processor.presetName);
    for (int i = 0; i < kNumParams; ++i)
        xml->setAttribute (processor.getParameterName (i), (double) processor.getParameter (i));
    return xml;
}

std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text)
{
    auto xml = parseDocumentText (text);
    if (xml == nullptr || xml->getTagName() != kDocumentTag)
        return {};
    return xml;
}

// Mix last and only without the lock, so a locked mix survives stepping through presets.
// Every parameter goes through a host gesture, so hosts record the load as automation.
void applyPreset (Corvane& processor, const juce::XmlElement& xml)
{
    processor.presetName = xml.getStringAttribute ("presetName");

    auto apply = [&] (int index)
    {
        const float value = readNormalised (xml, processor.getParameterName (index))
                                .value_or (processor.getParameter (index));
        processor.beginParameterChangeGesture (index);
        processor.setParameterNotifyingHost (index, value);
        processor.endParameterChangeGesture (index);
    };

    for (int i = 1; i < kNumParams; ++i)
        apply (i);

    if (! processor.mixLock)
        apply (kMix);
}

// Replaces `target` with `written` in one step, so a reader sees the old file or the new one.
bool replaceFile (const juce::File& written, const juce::File& target)
{
   #if JUCE_WINDOWS
    return written.replaceFileIn (target);
   #else
    // JUCE's moveFileTo deletes the target first and falls back to copying over it.
    return std::rename (written.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}
} // namespace

//==============================================================================
void Corvane::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = createDocument (*this);
    xml->setAttribute ("mixLock", mixLock ? "1" : "0");
    xml->setAttribute ("uiWidth", uiWidth);
    xml->setAttribute ("uiHeight", uiHeight);
    copyXmlToBinary (*xml, destData);
}

void Corvane::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateChunk (data, sizeInBytes);
    if (xml == nullptr)
        return;

    if (xml->getTagName() == kDocumentTag)
    {
        presetName = xml->getStringAttribute ("presetName");
        for (int i = 0; i < kNumParams; ++i)
            if (const auto value = readNormalised (*xml, getParameterName (i)))
                setParameter (i, *value);
    }

    // Taken whatever the tag: they describe the window, not the sound, and a foreign
    // document's parameters have already been passed over.
    mixLock = xml->getBoolAttribute ("mixLock");
    uiWidth = readEditorSize (*xml, "uiWidth", uiWidth, minEditorWidth, maxEditorWidth);
    uiHeight = readEditorSize (*xml, "uiHeight", uiHeight, minEditorHeight, maxEditorHeight);
    core.noteChange();
    announceParameterValues();
}

bool Corvane::savePresetFile (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    juce::MemoryOutputStream text;
    createDocument (*this)->writeTo (text, juce::XmlElement::TextFormat());

    // Written beside the target and renamed over it: a full disk or a crash leaves the old
    // preset in place, never a truncated one.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (text.getData(), text.getDataSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return replaceFile (temp.getFile(), file);
}

bool Corvane::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > kMaxPresetFileBytes)
        return false;

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk() || in.readIntoMemoryBlock (bytes, kMaxPresetFileBytes) == 0)
        return false;

    const char* start = static_cast<const char*> (bytes.getData());
    size_t size = bytes.getSize();
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
    {
        start += 3;
        size -= 3;
    }

    const auto text = textFromUtf8 (start, size);
    return text && loadPresetFromString (*text);
}

bool Corvane::loadPresetFromString (const juce::String& text)
{
    const auto xml = parsePresetText (text);
    if (xml == nullptr)
        return false;
    applyPreset (*this, *xml);
    return true;
}

void Corvane::getPresetAsString (juce::String& text)
{
    text = createDocument (*this)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
