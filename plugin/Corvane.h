#pragma once

#include "EditorSize.h"
#include "PlateProcessor.h"
#include "SharedText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The processor the host sees. Parameters use JUCE's index-based interface: their identity
// and mapping come from the engine's table, not from parameter objects.
class Corvane : public juce::AudioProcessor
{
public:
    Corvane();
    ~Corvane() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    juce::String getParameterID (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    float getParameterDefaultValue (int index) override;
    void setParameter (int index, float newValue) override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;

    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // The normalised value a typed text denotes for a parameter (out-of-range text is clamped).
    float getParameterValueForText (int index, const juce::String& text) const;

    // Writes the current settings as a preset file; false when the file could not be written,
    // in which case an existing file of that name is left as it was.
    bool savePresetFile (const juce::File& file);
    // Applies a preset file; a file that cannot be read or is not a Corvane preset changes
    // nothing. Returns whether it was applied (the editor ignores this, the renderer reports it).
    bool loadPresetFile (const juce::File& file);
    // Applies a preset document given as text (clipboard paste); other text changes nothing.
    bool loadPresetFromString (const juce::String& text);
    // The current settings as one line of document text (clipboard copy).
    void getPresetAsString (juce::String& text);
    // The current settings in a state chunk's form but without the window fields, as the
    // factory preset tools hand a preset to hosts.
    std::string presetStateChunk();

    // The editor's size limits; a restored size is kept within them.
    static constexpr int minEditorWidth = corvane::kMinEditorWidth, maxEditorWidth = corvane::kMaxEditorWidth;
    static constexpr int minEditorHeight = corvane::kMinEditorHeight, maxEditorHeight = corvane::kMaxEditorHeight;

    // Counts changes the editor should show: parameters, a restored state. The editor polls
    // it, as nothing may post a message from the audio thread.
    std::uint32_t changeCount() const { return core.changeCount(); }

    // The block logic and the engine; the engine belongs to the audio thread (see PlateProcessor).
    corvane::PlateProcessor core;
    corvane::PlateEngine& engine = core.engine;
    // Written by the editor, a state restore or a preset load, which hosts may run on
    // different threads; read by all of them.
    std::atomic<int> uiWidth { corvane::kDefaultEditorWidth };
    std::atomic<int> uiHeight { corvane::kDefaultEditorHeight };
    std::atomic<bool> mixLock { false };
    SharedText presetName { "Default" };

private:
    struct ChannelPointers
    {
        const float* inL;
        const float* inR;
        float* outL;
        float* outR;
    };
    ChannelPointers channelPointers (juce::AudioBuffer<float>& buffer) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Corvane)
};
