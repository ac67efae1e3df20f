#pragma once

// The settings document as the plug-in wrote and read it with JUCE's XML classes, kept as the
// reference the plain reader and writers are compared with: the stored forms are fixed by what
// hosts and users already hold.

#include "SettingsDocument.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>

namespace corvane::test
{
// Everything a reading gives the processor. Window sizes are unclamped here (the processor
// clamps both readings alike); kKeep stands for "keeps the size it had".
struct Reading
{
    static constexpr int kKeep = -123456;

    bool ours = false;
    std::string presetName;
    std::array<std::optional<float>, corvane::kNumParams> values {};
    bool mixLock = false;
    int uiWidth = kKeep;
    int uiHeight = kKeep;

    // Values compare by their bits, so -0 and +0 differ.
    bool operator== (const Reading&) const;
    bool operator!= (const Reading& other) const { return ! (*this == other); }
};
std::ostream& operator<< (std::ostream&, const Reading&);
std::ostream& operator<< (std::ostream&, const std::optional<Reading>&);

Reading readingOf (const corvane::SettingsDocument&);
std::optional<Reading> readingOf (const std::optional<corvane::SettingsDocument>&);

namespace juceref
{
std::optional<Reading> readStateChunk (const void* data, int size);
std::optional<Reading> readPresetText (const juce::String& text);
std::optional<Reading> readPresetFile (const void* data, size_t size);

std::string writeStateChunk (const corvane::SettingsDocument&);
std::string writePresetFile (const corvane::SettingsDocument&);
std::string writeClipboardText (const corvane::SettingsDocument&);
} // namespace juceref
} // namespace corvane::test
