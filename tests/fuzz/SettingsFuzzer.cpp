#include "Corvane.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Each input is offered as a host state chunk and, when it is valid UTF-8 (as clipboard text
// always is), as preset text.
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
    if (juce::CharPointer_UTF8::isValidString (text.data(), (int) size))
    {
        p.loadPresetFromString (juce::String::fromUTF8 (text.data(), (int) size));
        checkInvariants (p);
    }
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
