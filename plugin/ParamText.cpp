/*
 * Turns plain parameter values into display text and typed text back into normalised values. Both
 * directions look up one table by parameter index and check that index first. The plate type is
 * the exception on display, where its name replaces the number.
 */
#include "ParamText.h"

#include <cmath>

namespace corvane
{

namespace
{
struct TextForm
{
    int decimals;          // -1: rounded to a multiple of 10, no decimals
    const char* suffix;    // appended to the display text
    const char* parseSuffix;
};

// Rows are found by position, so their order must follow the parameter indices; a missing row
// would leave null suffixes.
constexpr TextForm kTextForms[kNumParams] = {
    { 1, " % ", " %" },
    { 1, " ms ", " ms" },
    { 1, " s ", " s" },
    { 1, " % ", " %" },
    { 1, " % ", " %" },
    { 2, " Hz ", " Hz" },
    { 1, " % ", " %" },
    { -1, " Hz", " Hz" },
    { 1, " dB ", " dB" },
    { -1, " Hz", " Hz" },
    { 1, " dB ", " dB" },
    { 0, "", "" },
};

bool isLeadingBlank (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

juce::String dropLeadingBlanks (const juce::String& s)
{
    int i = 0;
    while (i < s.length() && isLeadingBlank (s[i]))
        ++i;
    return s.substring (i);
}
} // namespace

juce::String parameterDisplayText (int index, float value)
{
    if (index < 0 || index >= kNumParams)
        return {};

    if (index == kType)
        return plateTypeName (plateTypeFromPlain (value));

    const TextForm& form = kTextForms[index];

    // 125 becomes 12.5, ties to the even 12 and shows as 120, while 135 gives 140.
    if (form.decimals < 0)
    {
        // nearbyint rounds ties to even under the default rounding mode.
        const float rounded = std::nearbyint (value * 0.1f) * 10.0f;
        return juce::String (rounded) + form.suffix;
    }

    return juce::String (value, form.decimals) + form.suffix;
}

float parseTypedValue (const PlateProcessor& processor, int index, const juce::String& text)
{
    if (index < 0 || index >= kNumParams)
        return 0.0f;

    juce::String s = dropLeadingBlanks (text);

    const juce::String suffix (kTextForms[index].parseSuffix);
    if (suffix.isNotEmpty() && s.endsWith (suffix))
        s = s.dropLastCharacters (suffix.length());

    // Repeated signs go too, with the blanks after each: "+ +5" leaves "5".
    while (s.startsWithChar ('+'))
        s = dropLeadingBlanks (s.substring (1));

    // Display text such as "12.5 % " ends in a blank and so misses the suffix test; this filter
    // still leaves "12.5". Text without digits reads as 0.
    const double number = s.retainCharacters ("0123456789.,-").getDoubleValue();
    return processor.toNormalised (index, (float) number);
}

} // namespace corvane
