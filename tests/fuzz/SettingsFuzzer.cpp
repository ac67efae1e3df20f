#include "Corvane.h"
#include "JuceSettingsReference.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
Corvane& processor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static Corvane instance;
    return instance;
}

// Whatever a document holds, the processor must end in a state it could have reached by hand.
void checkInvariants (Corvane& p)
{
    for (int i = 0; i < p.getNumParameters(); ++i)
    {
        const auto& param = p.engine.params[i];
        if (! (param.normalised >= 0.0f && param.normalised <= 1.0f && param.value >= param.min && param.value <= param.max))
            std::abort();
    }
    if (p.uiWidth < Corvane::minEditorWidth || p.uiWidth > Corvane::maxEditorWidth
        || p.uiHeight < Corvane::minEditorHeight || p.uiHeight > Corvane::maxEditorHeight)
        std::abort();
}

// While the JUCE reader is kept as the reference, every input must read the same through both,
// and every accepted document must be written as JUCE wrote it.
void compareWithJuce (const std::uint8_t* data, std::size_t size, bool validText)
{
    using namespace corvane;
    using namespace corvane::test;

    const auto state = readStateChunk (data, size);
    const auto file = readPresetFile (data, size);
    if (readingOf (state) != juceref::readStateChunk (data, (int) size)
        || readingOf (file) != juceref::readPresetFile (data, size))
        std::abort();

    std::optional<SettingsDocument> text;
    if (validText)
    {
        const std::string_view bytes (reinterpret_cast<const char*> (data), size);
        text = readPresetText (bytes);
        if (readingOf (text) != juceref::readPresetText (juce::String::fromUTF8 (bytes.data(), (int) size)))
            std::abort();
    }

    const std::optional<SettingsDocument>* readings[] = { &state, &file, &text };
    for (const auto* doc : readings)
        if (*doc && (writeStateChunk (**doc) != juceref::writeStateChunk (**doc)
                     || writePresetFile (**doc) != juceref::writePresetFile (**doc)
                     || writeClipboardText (**doc) != juceref::writeClipboardText (**doc)))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Each input is offered as a host state chunk and, when it is valid UTF-8 (as clipboard text
// always is), as preset text; the readers are also compared with JUCE's.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max() - 1)
        return 0;

    auto& p = processor();

    // Every input starts from the defaults, so a finding replays on its own.
    for (int i = 0; i < p.getNumParameters(); ++i)
        p.setParameter (i, p.getParameterDefaultValue (i));
    p.presetName = "Default";
    p.mixLock = false;
    p.uiWidth = 825;
    p.uiHeight = 435;

    p.setStateInformation (data, (int) size);
    checkInvariants (p);

    std::vector<char> text (data, data + size);
    text.push_back (0);
    const bool validText = juce::CharPointer_UTF8::isValidString (text.data(), (int) size);
    compareWithJuce (data, size, validText);
    if (validText)
    {
        p.loadPresetFromString (juce::String::fromUTF8 (text.data(), (int) size));
        checkInvariants (p);
    }
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
