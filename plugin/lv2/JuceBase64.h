#pragma once

// The text form JUCE's MemoryBlock writes as base64: the byte count, a dot, then six bits per
// character from its own alphabet, least significant bits first. The JUCE-based LV2 stored its
// state this way, so old sessions and presets hold it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::lv2
{

constexpr const char* kJuceBase64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Nothing for text without a count; far more than a state needs is refused too.
inline std::optional<std::string> decodeJuceBase64 (std::string_view text)
{
    const auto dot = text.find ('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 9)
        return std::nullopt;
    std::size_t size = 0;
    for (const char c : text.substr (0, dot))
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        size = size * 10 + (std::size_t) (c - '0');
    }
    if (size > (1u << 24))
        return std::nullopt;

    std::string bytes (size, '\0');
    std::size_t bit = 0;
    for (const char c : text.substr (dot + 1))
    {
        if (c == '\0')
            break;
        const char* found = c != 0 ? std::strchr (kJuceBase64Alphabet, c) : nullptr;
        if (found == nullptr)
            continue; // JUCE's reader skips what is not in the alphabet
        const auto value = (unsigned) (found - kJuceBase64Alphabet);
        for (int k = 0; k < 6; ++k, ++bit)
            if (bit / 8 < size && ((value >> k) & 1u) != 0)
                bytes[bit / 8] = (char) ((unsigned char) bytes[bit / 8] | (1u << (bit % 8)));
    }
    return bytes;
}

inline std::string encodeJuceBase64 (std::string_view bytes)
{
    std::string text = std::to_string (bytes.size()) + ".";
    const std::size_t chars = (bytes.size() * 8 + 5) / 6;
    for (std::size_t i = 0; i < chars; ++i)
    {
        unsigned value = 0;
        for (int k = 0; k < 6; ++k)
        {
            const std::size_t bit = i * 6 + (std::size_t) k;
            if (bit / 8 < bytes.size() && (((unsigned char) bytes[bit / 8] >> (bit % 8)) & 1u) != 0)
                value |= 1u << k;
        }
        text += kJuceBase64Alphabet[value];
    }
    return text;
}

} // namespace corvane::lv2
