#pragma once

// A state chunk framed by hand, so tests of the reader and writer do not lean on the writer.

#include <cstdint>
#include <string>

namespace corvane::test
{

// "VC2!", the text's length as 32-bit little-endian, the text, a zero byte.
inline std::string chunkFor (const std::string& text)
{
    std::string chunk = "VC2!";
    const auto length = (std::uint32_t) text.size();
    for (int b = 0; b < 4; ++b)
        chunk += (char) ((length >> (8 * b)) & 0xff);
    return chunk + text + '\0';
}

} // namespace corvane::test
