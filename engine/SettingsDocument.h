#pragma once

// The settings document: host state chunk, preset file and clipboard text. Plain C++, so every
// plug-in format reads and writes the same bytes; never used on the audio thread.
//
// The stored forms are the ones the plug-in has always written with JUCE's XML classes, and
// hosts' sessions and users' presets hold them, so the writers reproduce those bytes exactly and
// the readers take exactly what the earlier reader took.

#include "ParameterTable.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane
{

struct SettingsDocument
{
    // False for a state chunk whose element is not ours: only the window fields are read then.
    bool ours = true;

    std::optional<std::string> pluginVersion;
    // UTF-8, as the document held it once references are expanded.
    std::optional<std::string> presetName;
    // Normalised values by parameter index, written under paramHostName; read values are
    // finite and within 0..1.
    std::array<std::optional<double>, kNumParams> values {};

    // Host state only.
    std::optional<bool> mixLock;
    std::optional<int> uiWidth;
    std::optional<int> uiHeight;
};

// "VC2!", the text's length as 32-bit little-endian, the one-line document, a zero byte.
std::string writeStateChunk (const SettingsDocument&);
// Declaration, the element with its attributes wrapped onto lines, CR LF line ends.
std::string writePresetFile (const SettingsDocument&);
// The element alone on one line.
std::string writeClipboardText (const SettingsDocument&);

// Each reader returns nothing for input that is not a document it accepts. A state chunk with
// another element is accepted with `ours` false; preset text must be ours.
std::optional<SettingsDocument> readStateChunk (const void* data, std::size_t size);
// A preset file's bytes: one UTF-8 byte order mark is allowed.
std::optional<SettingsDocument> readPresetFile (const void* data, std::size_t size);
// Preset text (a clipboard paste); read up to a zero byte, if any.
std::optional<SettingsDocument> readPresetText (std::string_view utf8);

// How a value is written: the shortest of JUCE's forms for a double (exposed for tests).
std::string formatDocumentNumber (double value);

} // namespace corvane
