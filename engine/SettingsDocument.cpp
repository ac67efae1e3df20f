#include "SettingsDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace corvane
{
namespace
{
constexpr std::string_view kTag = "Corvane";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kMagic = "VC2!";

// A document with many more tags than our one element is not ours.
constexpr int kMaxTags = 64;
// Our writer never needs more than 22 characters for a value.
constexpr std::size_t kMaxNumberLength = 64;
// The preset file's attributes move to a new line once a line's attributes pass this length.
constexpr std::size_t kWrapLength = 60;

//==============================================================================
// Code points as JUCE's strings see them: a lead byte's bits give the sequence length, and a
// byte that does not continue the sequence ends it early. Overlong forms decode as written.
char32_t decodeAt (std::string_view bytes, std::size_t& i)
{
    const auto lead = (unsigned char) bytes[i++];
    if (lead < 0x80)
        return lead;

    int extra = 0;
    unsigned mask = 0x7f;
    for (unsigned bit = 0x40; (lead & bit) != 0 && bit > 0x8; bit >>= 1)
    {
        ++extra;
        mask >>= 1;
    }

    char32_t c = lead & mask;
    for (; extra > 0 && i < bytes.size(); --extra)
    {
        const auto next = (unsigned char) bytes[i];
        if ((next & 0xc0) != 0x80)
            break;
        c = (c << 6) | (next & 0x3f);
        ++i;
    }
    return c;
}

// Any value up to 21 bits, surrogates included, as JUCE appends a character reference.
void appendUtf8 (std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
        return;
    }
    const int extra = c < 0x800 ? 1 : (c < 0x10000 ? 2 : 3);
    out += (char) ((0xff << (7 - extra)) | (c >> (6 * extra)));
    for (int k = extra - 1; k >= 0; --k)
        out += (char) (0x80 | ((c >> (6 * k)) & 0x3f));
}

std::u32string decodeAll (std::string_view bytes)
{
    std::u32string text;
    for (std::size_t i = 0; i < bytes.size();)
        text += decodeAt (bytes, i);
    return text;
}

//==============================================================================
// Characters that go into attribute text unchanged; everything else becomes a reference.
bool writtenAsIs (char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && c < 0x80 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr;
}

void appendEscaped (std::string& out, std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();)
    {
        const char32_t c = decodeAt (utf8, i);
        if (c == 0)
            break;

        if (writtenAsIs (c))
            out += (char) c;
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else
            out += "&#" + std::to_string ((std::uint32_t) c) + ";";
    }
}

std::string withPlaces (double value, int places, std::chars_format format)
{
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, format, places);
    return std::string (buffer, result.ptr);
}

// Drops zeros that end a fraction, keeping one digit after the point.
void trimFraction (std::string& text)
{
    const auto point = text.find ('.');
    if (point == std::string::npos)
        return;
    while (text.size() > point + 2 && text.back() == '0')
        text.pop_back();
}

// Steps past a leading sign; true when it was a minus.
template <typename String>
bool skipSign (const String& text, std::size_t& at)
{
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    return negative;
}

std::string withoutExtraDigits (std::string text)
{
    const auto e = text.find ('e');
    if (e == std::string::npos)
    {
        trimFraction (text);
        return text;
    }

    std::string mantissa = text.substr (0, e);
    trimFraction (mantissa);

    std::size_t digits = e + 1;
    const bool negative = skipSign (text, digits);
    while (digits < text.size() && text[digits] == '0')
        ++digits;

    if (digits == text.size())
        return mantissa;
    return mantissa + (negative ? "e-" : "e") + text.substr (digits);
}

// Enough decimal places for the value's magnitude, with the trailing zeros then removed.
int decimalPlacesFor (double magnitude)
{
    if (magnitude < 1.0)
    {
        const double limits[] = { 1.0e-1, 1.0e-2, 1.0e-3, 1.0e-4 };
        int places = 16;
        for (double limit : limits)
        {
            if (magnitude >= limit)
                return places;
            ++places;
        }
        return places;
    }

    const double limits[] = { 1.0e1, 1.0e2, 1.0e3, 1.0e4, 1.0e5 };
    int places = 15;
    for (double limit : limits)
    {
        if (magnitude < limit)
            return places;
        --places;
    }
    return places;
}

struct Attribute
{
    std::string_view name;
    std::string text; // already escaped
};

std::vector<Attribute> attributesOf (const SettingsDocument& doc)
{
    std::vector<Attribute> list;
    auto add = [&list] (std::string_view name, std::string_view value)
    {
        std::string text;
        appendEscaped (text, value);
        list.push_back ({ name, std::move (text) });
    };

    if (doc.pluginVersion)
        add ("pluginVersion", *doc.pluginVersion);
    if (doc.presetName)
        add ("presetName", *doc.presetName);
    for (int i = 0; i < kNumParams; ++i)
        if (const auto& value = doc.values[(std::size_t) i])
            add (paramHostName (i), formatDocumentNumber (*value));
    if (doc.mixLock)
        add ("mixLock", *doc.mixLock ? "1" : "0");
    if (doc.uiWidth)
        add ("uiWidth", std::to_string (*doc.uiWidth));
    if (doc.uiHeight)
        add ("uiHeight", std::to_string (*doc.uiHeight));
    return list;
}

std::string elementText (const SettingsDocument& doc, bool wrapped)
{
    std::string out = "<";
    out += kTag;

    // A continued line starts under the first attribute.
    const std::string indent = "\r\n" + std::string (kTag.size() + 1, ' ');
    std::size_t lineLength = 0;
    for (const auto& attribute : attributesOf (doc))
    {
        if (wrapped && lineLength > kWrapLength)
        {
            out += indent;
            lineLength = 0;
        }
        const auto before = out.size();
        out += ' ';
        out += attribute.name;
        out += "=\"";
        out += attribute.text;
        out += '"';
        lineLength += out.size() - before;
    }
    return out + "/>";
}

//==============================================================================
// Text that reached the reader: code points with the byte offset each starts at. The end of
// the text reads as a zero; so does an overlong zero inside it, which some scans stop at and
// others pass over, as they did in JUCE's reader.
struct Text
{
    std::string_view bytes;
    std::u32string chars;
    std::vector<std::uint32_t> offsets; // one more than chars: the end

    explicit Text (std::string_view utf8) : bytes (utf8)
    {
        for (std::size_t i = 0; i < utf8.size();)
        {
            offsets.push_back ((std::uint32_t) i);
            chars += decodeAt (utf8, i);
        }
        offsets.push_back ((std::uint32_t) utf8.size());
    }

    std::size_t size() const { return chars.size(); }
    char32_t operator[] (std::size_t i) const { return i < chars.size() ? chars[i] : 0; }
    std::string_view slice (std::size_t from, std::size_t to) const
    {
        return bytes.substr (offsets[from], offsets[to] - offsets[from]);
    }
};

bool isSpace (char32_t c) { return c == ' ' || (c >= 9 && c <= 13); }
bool isDigit (char32_t c) { return c >= '0' && c <= '9'; }
bool isNameChar (char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c)
        || c == '_' || c == '-' || c == ':' || c == '.';
}
char32_t upper (char32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

int hexValue (char32_t c)
{
    if (isDigit (c))
        return (int) (c - '0');
    if (upper (c) >= 'A' && upper (c) <= 'F')
        return (int) (upper (c) - 'A' + 10);
    return -1;
}

bool matchesAt (const Text& text, std::size_t at, std::string_view word, bool ignoreCase)
{
    for (std::size_t k = 0; k < word.size(); ++k)
    {
        const char32_t c = text[at + k], w = (unsigned char) word[k];
        if (ignoreCase ? upper (c) != upper (w) : c != w)
            return false;
    }
    return true;
}

// The distance to the next `word`; -1 when the text ends, or a zero is met, first.
long distanceTo (const Text& text, std::size_t from, std::string_view word)
{
    for (std::size_t k = from;; ++k)
    {
        if (matchesAt (text, k, word, false))
            return (long) (k - from);
        if (text[k] == 0)
            return -1;
    }
}

// `at` is just past a '&': one of the five named entities or a character reference to a
// non-zero code point, of at most eight digits. Returns the character with `at` past the ';'.
std::optional<char32_t> readReference (const Text& text, std::size_t& at)
{
    const std::pair<std::string_view, char> named[] = {
        { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
    };
    for (const auto& [name, c] : named)
    {
        if (matchesAt (text, at, name, true))
        {
            at += name.size();
            return (char32_t) c;
        }
    }

    if (text[at] != '#')
        return std::nullopt;
    ++at;

    const bool hex = upper (text[at]) == 'X';
    if (hex)
        ++at;

    std::int64_t code = 0;
    int digits = 0;
    for (;; ++at)
    {
        const int d = hex ? hexValue (text[at]) : (isDigit (text[at]) ? (int) (text[at] - '0') : -1);
        if (d < 0 || ++digits > 8)
            break;
        code = code * (hex ? 16 : 10) + d;
    }

    if (digits == 0 || digits > 8 || text[at] != ';' || code <= 0 || code > 0x10ffff)
        return std::nullopt;
    ++at;
    return (char32_t) code;
}

// Our documents hold one element and perhaps the declaration: no DOCTYPE (whose entities could
// grow without limit), no '&' but a complete reference, and a last character that closes a tag.
bool isPlainDocumentText (const Text& text)
{
    int tags = 0;
    for (std::size_t at = 0; at < text.size();)
    {
        const char32_t c = text[at++];
        if (c == '<')
        {
            if (++tags > kMaxTags || matchesAt (text, at, "!DOCTYPE", true))
                return false;
        }
        else if (c == '&' && ! readReference (text, at))
        {
            return false;
        }
    }

    std::size_t end = text.size();
    while (end > 0 && isSpace (text[end - 1]))
        --end;
    return end > 0 && text[end - 1] == '>';
}

bool equalsAscii (const std::u32string& text, std::string_view ascii)
{
    return text.size() == ascii.size()
        && std::equal (ascii.begin(), ascii.end(), text.begin(),
                       [] (char a, char32_t b) { return (char32_t) (unsigned char) a == b; });
}

struct Element
{
    std::u32string tag;
    std::vector<std::pair<std::u32string, std::string>> attributes;

    const std::string* find (std::string_view name) const
    {
        for (const auto& [attributeName, value] : attributes)
            if (equalsAscii (attributeName, name))
                return &value;
        return nullptr;
    }
};

// Reads the first element's tag and attributes and stops at its end, so what follows is never
// looked at. Follows the earlier reader in what it took: comments and processing instructions
// wherever blanks may be, either quote, an attribute whose value is not quoted ending the
// element, and an element left open at the end of the text.
class ElementReader
{
public:
    explicit ElementReader (const Text& t) : text (t) {}

    std::optional<Element> read()
    {
        // The declaration is one of the instructions passed over; one left open ends the text.
        skipBlanks();
        if (outOfData || text[at] != '<')
            return std::nullopt;
        ++at;

        Element element;
        auto nameEnd = endOfName (at);
        if (nameEnd == at)
        {
            skipBlanks();
            nameEnd = endOfName (at);
            if (nameEnd == at)
                return std::nullopt;
        }
        element.tag = text.chars.substr (at, nameEnd - at);
        at = nameEnd;

        for (;;)
        {
            skipBlanks();
            const char32_t c = text[at];

            if (c == '/' && text[at + 1] == '>')
                return element;
            if (c == '>')
                return element;

            if (! isNameChar (c))
            {
                if (outOfData)
                    return element;
                return std::nullopt;
            }

            const auto nameStart = at;
            at = endOfName (at);
            auto name = text.chars.substr (nameStart, at - nameStart);
            skipBlanks();
            if (nextChar() != '=')
                return std::nullopt;

            skipBlanks();
            if (text[at] != '"' && text[at] != '\'')
                return element;

            std::string value;
            if (! readQuoted (value))
                return std::nullopt;
            element.attributes.emplace_back (std::move (name), std::move (value));
        }
    }

private:
    const Text& text;
    std::size_t at = 0;
    bool outOfData = false;

    std::size_t endOfName (std::size_t from) const
    {
        while (isNameChar (text[from]))
            ++from;
        return from;
    }

    char32_t nextChar()
    {
        const char32_t c = text[at];
        if (c == 0)
            outOfData = true;
        else
            ++at;
        return c;
    }

    void skipBlanks()
    {
        for (;;)
        {
            while (isSpace (text[at]))
                ++at;

            if (at >= text.size())
            {
                outOfData = true;
                return;
            }

            if (text[at] != '<')
                return;

            std::string_view close;
            std::size_t open = 0;
            if (text[at + 1] == '!' && text[at + 2] == '-' && text[at + 3] == '-')
                close = "-->", open = 4;
            else if (text[at + 1] == '?')
                close = "?>", open = 2;
            else
                return;

            at += open;
            const long distance = distanceTo (text, at, close);
            if (distance < 0)
            {
                outOfData = true;
                return;
            }
            at += (std::size_t) distance + close.size();
        }
    }

    // `at` is on the '&' of a reference the document text was checked to hold.
    void expandReference (std::string& value)
    {
        ++at;
        appendUtf8 (value, *readReference (text, at));
    }

    // A zero straight after the opening quote (or a reference) ends the reading there, as the
    // earlier reader stepped back over it; the text does not end inside a value otherwise.
    bool readQuoted (std::string& value)
    {
        const char32_t quote = nextChar();
        while (! outOfData)
        {
            const char32_t c = nextChar();
            if (c == quote)
                break;
            --at;

            if (c == '&')
            {
                expandReference (value);
                continue;
            }

            for (const auto start = at;; ++at)
            {
                const char32_t here = text[at];
                if (here == quote)
                {
                    value += text.slice (start, at);
                    ++at;
                    return true;
                }
                if (here == '&')
                {
                    value += text.slice (start, at);
                    break;
                }
                if (here == 0)
                    return false;
            }
        }
        return true;
    }
};

//==============================================================================
// JUCE's strings allow a sequence of up to four bytes that the data holds whole, overlong
// forms and surrogates included, up to U+10FFFF. Reading stops at a zero byte.
std::optional<std::string_view> textFromUtf8 (const void* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max() - 1)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::size_t i = 0;
    while (i < size && bytes[i] != 0)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const int extra = lead >= 0xf8 ? -1 : (lead >= 0xf0 ? 3 : (lead >= 0xe0 ? 2 : (lead >= 0xc0 ? 1 : -1)));
        if (extra < 0 || size - i - 1 < (std::size_t) extra)
            return std::nullopt;

        char32_t c = lead & (0x3fu >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            if ((bytes[i + (std::size_t) k] & 0xc0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (bytes[i + (std::size_t) k] & 0x3f);
        }
        if (c > 0x10ffff)
            return std::nullopt;
        i += 1 + (std::size_t) extra;
    }
    return std::string_view (reinterpret_cast<const char*> (data), i);
}

std::u32string trimmed (std::string_view value)
{
    auto text = decodeAll (value);
    std::size_t start = 0, end = text.size();
    while (start < end && isSpace (text[start]))
        ++start;
    while (end > start && isSpace (text[end - 1]))
        --end;
    return text.substr (start, end - start);
}

// Steps past a run of digits; returns how many.
int skipDigits (const std::u32string& text, std::size_t& at)
{
    const auto start = at;
    while (at < text.size() && isDigit (text[at]))
        ++at;
    return (int) (at - start);
}

// A plain decimal number with at most four exponent digits: nothing else may follow, and long
// digit runs are refused before any arithmetic.
bool isPlainNumber (const std::u32string& text, bool integer)
{
    if (text.size() > kMaxNumberLength)
        return false;

    std::size_t p = 0;
    auto at = [&] (std::size_t i) { return i < text.size() ? text[i] : 0; };
    skipSign (text, p);

    int digits = skipDigits (text, p);
    if (! integer && at (p) == '.')
        digits += skipDigits (text, ++p);
    if (digits == 0)
        return false;

    if (! integer && (at (p) == 'e' || at (p) == 'E'))
    {
        skipSign (text, ++p);
        const int exponentDigits = skipDigits (text, p);
        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }
    return p == text.size();
}

// The value JUCE's reader gave a plain number: it keeps 18 significant digits (zeros after the
// point count), drops the rest, and takes exponents beyond a double's range as zero or infinity
// before converting; a number with no digit kept is +0.
double readNumber (const std::u32string& text)
{
    constexpr int kKeptDigits = 18;
    std::string kept;
    std::size_t p = 0;
    const bool negative = skipSign (text, p);
    if (negative)
        kept += '-';

    int significant = 0, droppedIntegerDigits = 0;
    bool point = false, anyDigit = false;
    for (; p < text.size(); ++p)
    {
        const char32_t c = text[p];
        if (isDigit (c))
        {
            anyDigit = true;
            if (significant >= kKeptDigits)
            {
                if (! point)
                    ++droppedIntegerDigits;
                continue;
            }
            if (! point && significant == 0 && c == '0')
                continue;
            kept += (char) c;
            ++significant;
        }
        else if (c == '.' && ! point)
        {
            kept += '.';
            point = true;
        }
        else
        {
            break;
        }
    }

    if (! anyDigit)
        return 0.0;

    int exponent = droppedIntegerDigits;
    if (p < text.size()) // the exponent, which the text was checked to hold
    {
        const bool negativeExponent = skipSign (text, ++p);
        int written = 0;
        for (; p < text.size(); ++p)
            written = written * 10 + (int) (text[p] - '0');
        exponent += negativeExponent ? -written : written;

        if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
            return negative ? -0.0 : 0.0;
        if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }

    if (significant == 0)
        return 0.0;

    const auto mantissaEnd = kept.size();
    if (exponent != 0)
        kept += "e" + std::to_string (exponent);

    double value = 0.0;
    const auto result = std::from_chars (kept.data(), kept.data() + kept.size(), value);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Beyond a double either way: the magnitude's decimal exponent tells which.
        long magnitude = exponent;
        const auto pointAt = kept.find ('.');
        const auto integerEnd = pointAt == std::string::npos ? mantissaEnd : pointAt;
        const auto digitsStart = negative ? 1u : 0u;
        if (integerEnd > digitsStart)
        {
            magnitude += (long) (integerEnd - digitsStart);
        }
        else
        {
            std::size_t firstNonZero = pointAt + 1;
            while (firstNonZero < mantissaEnd && kept[firstNonZero] == '0')
                ++firstNonZero;
            magnitude -= (long) (firstNonZero - pointAt - 1);
        }
        const double limit = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -limit : limit;
    }
    return value;
}

// A present field's text without surrounding blanks, when that is a plain number.
std::optional<std::u32string> plainNumberText (const std::string* value, bool integer)
{
    if (value == nullptr)
        return std::nullopt;
    auto text = trimmed (*value);
    if (! isPlainNumber (text, integer))
        return std::nullopt;
    return text;
}

std::optional<double> readNormalised (const std::string* value)
{
    const auto text = plainNumberText (value, false);
    if (! text)
        return std::nullopt;

    const double number = readNumber (*text);
    if (! std::isfinite (number))
        return std::nullopt;
    // Keeps a -0.0 as read, as the earlier reader did.
    return std::clamp (number, 0.0, 1.0);
}

std::optional<int> readWholeNumber (const std::string* value)
{
    const auto text = plainNumberText (value, true);
    if (! text || text->size() > 12)
        return std::nullopt;

    std::size_t p = 0;
    const bool negative = skipSign (*text, p);
    std::int64_t number = 0;
    for (; p < text->size(); ++p)
        number = number * 10 + ((*text)[p] - '0');
    if (negative)
        number = -number;

    return (int) std::clamp<std::int64_t> (number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// The first character past blanks: 1, t, y (either case for the letters) mean on.
bool readSwitch (const std::string& value)
{
    const auto text = trimmed (value);
    const char32_t c = text.empty() ? 0 : text[0];
    return c == '1' || c == 't' || c == 'y' || c == 'T' || c == 'Y';
}

std::optional<SettingsDocument> readDocumentText (std::string_view utf8)
{
    const Text text (utf8);
    if (! isPlainDocumentText (text))
        return std::nullopt;

    const auto element = ElementReader (text).read();
    if (! element)
        return std::nullopt;

    SettingsDocument doc;
    doc.ours = equalsAscii (element->tag, kTag);
    if (doc.ours)
    {
        if (const auto* version = element->find ("pluginVersion"))
            doc.pluginVersion = *version;
        if (const auto* name = element->find ("presetName"))
            doc.presetName = *name;
        for (int i = 0; i < kNumParams; ++i)
            doc.values[(std::size_t) i] = readNormalised (element->find (paramHostName (i)));
    }

    // A state's window fields are taken whatever the element: they describe the window.
    if (const auto* lock = element->find ("mixLock"))
        doc.mixLock = readSwitch (*lock);
    doc.uiWidth = readWholeNumber (element->find ("uiWidth"));
    doc.uiHeight = readWholeNumber (element->find ("uiHeight"));
    return doc;
}

// A state chunk keeps a foreign element's window fields; preset text must be ours.
enum class Foreign { accepted, refused };

std::optional<SettingsDocument> readDocumentBytes (const void* data, std::size_t size, Foreign foreign)
{
    const auto text = textFromUtf8 (data, size);
    if (! text)
        return std::nullopt;
    auto doc = readDocumentText (*text);
    if (doc && ! doc->ours && foreign == Foreign::refused)
        return std::nullopt;
    return doc;
}
} // namespace

//==============================================================================
std::string formatDocumentNumber (double value)
{
    if (std::isnan (value))
        return std::signbit (value) ? "-nan" : "nan";
    if (std::isinf (value))
        return value < 0 ? "-inf" : "inf";

    const double magnitude = std::fabs (value);
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return withoutExtraDigits (withPlaces (value, 15, std::chars_format::scientific));

    if ((double) (int) value == value)
        return withPlaces (value, 1, std::chars_format::fixed);

    return withoutExtraDigits (withPlaces (value, decimalPlacesFor (magnitude), std::chars_format::fixed));
}

std::string writeStateChunk (const SettingsDocument& doc)
{
    const std::string text = std::string (kDeclaration) + " " + elementText (doc, false);
    const auto length = (std::uint32_t) text.size();

    std::string chunk (kMagic);
    for (int b = 0; b < 4; ++b)
        chunk += (char) ((length >> (8 * b)) & 0xff);
    chunk += text;
    chunk += '\0';
    return chunk;
}

std::string writePresetFile (const SettingsDocument& doc)
{
    return std::string (kDeclaration) + "\r\n\r\n" + elementText (doc, true) + "\r\n";
}

std::string writeClipboardText (const SettingsDocument& doc)
{
    return elementText (doc, false);
}

std::optional<SettingsDocument> readStateChunk (const void* data, std::size_t size)
{
    if (data == nullptr || size <= 8 || std::memcmp (data, kMagic.data(), 4) != 0)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::uint32_t field = 0;
    for (int b = 0; b < 4; ++b)
        field |= (std::uint32_t) bytes[4 + b] << (8 * b);
    const auto length = (std::int32_t) field;
    if (length <= 0)
        return std::nullopt;

    // A length beyond the data takes what is there, as JUCE's reader did.
    return readDocumentBytes (bytes + 8, std::min (size - 8, (std::size_t) length), Foreign::accepted);
}

std::optional<SettingsDocument> readPresetFile (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    return readDocumentBytes (bytes, size, Foreign::refused);
}

std::optional<SettingsDocument> readPresetText (std::string_view utf8)
{
    return readDocumentBytes (utf8.data(), utf8.size(), Foreign::refused);
}

} // namespace corvane
