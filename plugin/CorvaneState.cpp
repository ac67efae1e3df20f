#include "Corvane.h"
#include "SettingsDocument.h"

#include <cstdio>

using namespace corvane;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// Far above any preset we or a user would write, far below what could exhaust memory.
constexpr juce::int64 kMaxPresetFileBytes = 32 * 1024 * 1024;

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// The settings every form carries: version, preset name and the twelve normalised values.
SettingsDocument createDocument (Corvane& processor)
{
    SettingsDocument doc;
    doc.pluginVersion = JucePlugin_VersionString;
    doc.presetName = processor.presetName.get().toStdString();
    for (int i = 0; i < kNumParams; ++i)
        doc.values[(size_t) i] = (double) processor.getParameter (i);
    return doc;
}

// Mix last and only without the lock, so a locked mix survives stepping through presets.
// Every parameter goes through a host gesture, so hosts record the load as automation.
void applyPreset (Corvane& processor, const SettingsDocument& doc)
{
    processor.presetName = fromUtf8 (doc.presetName.value_or (""));

    auto apply = [&] (int index)
    {
        const auto& value = doc.values[(size_t) index];
        const float normalised = value ? (float) *value : processor.getParameter (index);
        processor.beginParameterChangeGesture (index);
        processor.setParameterNotifyingHost (index, normalised);
        processor.endParameterChangeGesture (index);
    };

    for (int i = 1; i < kNumParams; ++i)
        apply (i);

    if (! processor.mixLock)
        apply (kMix);
}

// A preset that was not read changes nothing.
bool applyIfRead (Corvane& processor, const std::optional<SettingsDocument>& doc)
{
    if (! doc)
        return false;
    applyPreset (processor, *doc);
    return true;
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
    auto doc = createDocument (*this);
    doc.mixLock = mixLock.load();
    doc.uiWidth = uiWidth.load();
    doc.uiHeight = uiHeight.load();
    const auto chunk = writeStateChunk (doc);
    destData.replaceAll (chunk.data(), chunk.size());
}

void Corvane::setStateInformation (const void* data, int sizeInBytes)
{
    const auto doc = readStateChunk (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0);
    if (! doc)
        return;

    if (doc->ours)
    {
        presetName = fromUtf8 (doc->presetName.value_or (""));
        for (int i = 0; i < kNumParams; ++i)
            if (const auto& value = doc->values[(size_t) i])
                setParameter (i, (float) *value);
    }

    // Taken whatever the element: they describe the window, not the sound, and a foreign
    // document's parameters have already been passed over.
    mixLock = doc->mixLock.value_or (false);
    if (doc->uiWidth)
        uiWidth = editorWidthWithin (*doc->uiWidth);
    if (doc->uiHeight)
        uiHeight = editorHeightWithin (*doc->uiHeight);
    core.noteChange();
}

bool Corvane::savePresetFile (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    const auto text = writePresetFile (createDocument (*this));

    // Written beside the target and renamed over it: a full disk or a crash leaves the old
    // preset in place, never a truncated one.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (text.data(), text.size()))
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

    return applyIfRead (*this, readPresetFile (bytes.getData(), bytes.getSize()));
}

bool Corvane::loadPresetFromString (const juce::String& text)
{
    return applyIfRead (*this, readPresetText (text.toStdString()));
}

void Corvane::getPresetAsString (juce::String& text)
{
    text = fromUtf8 (writeClipboardText (createDocument (*this)));
}

std::string Corvane::presetStateChunk()
{
    return writeStateChunk (createDocument (*this));
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
