// Loads the VST3 bundle through JUCE's own VST3 hosting, as a JUCE-based host would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
struct Vst3Host : ::testing::Test
{
    std::unique_ptr<juce::AudioPluginInstance> instance;

    void SetUp() override
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
       #if JUCE_WINDOWS
        // JUCE's hosting on Windows takes the library inside the bundle, not the bundle.
        const auto bundle = juce::File (CORVANE_VST3_LIBRARY);
       #else
        // The bundle is three folders above its library: Corvane.vst3/Contents/<arch>/.
        const auto bundle = juce::File (CORVANE_VST3_LIBRARY).getParentDirectory()
                                .getParentDirectory().getParentDirectory();
       #endif
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);

        const auto& description = *found[0];
        EXPECT_EQ (description.name, "Corvane");
        EXPECT_EQ (description.manufacturerName, "Orrery Audio");
        EXPECT_EQ (description.version, "1.6.3");
        EXPECT_FALSE (description.isInstrument);
        EXPECT_EQ (description.category, "Fx|Reverb");
        EXPECT_EQ (description.numInputChannels, 2);
        EXPECT_EQ (description.numOutputChannels, 2);

        juce::String error;
        instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }
};
} // namespace

TEST_F (Vst3Host, TwelveParametersWithNamesDefaultsAndTexts)
{
    struct Row { const char* name; float defaultValue; const char* text; };
    const Row rows[] = {
        { "Mix", 1.0f, "100.0 %" }, { "PreDelay", 0.0f, "0.0 ms" }, { "Decay", 0.5f, "3.0 s" },
        { "Size", 0.5f, "100.0 %" }, { "Width", 0.5f, "100.0 %" }, { "ModRate", 0.365345f, "0.50 Hz" },
        { "ModDepth", 0.0f, "0.0 %" }, { "LowEQFreq", 0.348774f, "700 Hz" }, { "LowEQGain", 0.5f, "0.0 dB" },
        { "HighEQFreq", 0.5f, "10000 Hz" }, { "HighEQGain", 0.5f, "0.0 dB" }, { "Type", 1.0f / 24.0f, "Chrome" },
    };

    const auto& params = instance->getParameters();
    // JUCE's VST3 client adds the host's bypass switch after our twelve.
    ASSERT_EQ (params.size(), 13);
    EXPECT_EQ (params[12]->getName (64), "Bypass");

    for (int i = 0; i < 12; ++i)
    {
        const auto* p = params[i];
        EXPECT_EQ (p->getName (64), rows[i].name);
        EXPECT_NEAR (p->getDefaultValue(), rows[i].defaultValue, 1e-5f) << rows[i].name;
        EXPECT_NEAR (p->getValue(), rows[i].defaultValue, 1e-5f) << rows[i].name;
        // VST3 hosts may trim the readout's trailing blank.
        EXPECT_EQ (p->getCurrentValueAsText().trimEnd(), rows[i].text) << rows[i].name;
    }

    params[11]->setValueNotifyingHost (3.0f / 24.0f);
    EXPECT_EQ (params[11]->getCurrentValueAsText(), "Cobalt");
}

TEST_F (Vst3Host, ProcessesAudio)
{
    // Fully wet by default: what comes back is the reverb of the input, not the input itself
    // and not silence, and it rings on after the input stops.
    instance->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    float peakWhilePlaying = 0.0f, largestChange = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            const int t = block * 512 + i;
            buffer.setSample (0, i, std::sin (0.05f * (float) t));
            buffer.setSample (1, i, std::cos (0.02f * (float) t));
        }
        const juce::AudioBuffer<float> in (buffer);
        instance->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
                largestChange = std::max (largestChange, std::abs (buffer.getSample (c, i) - in.getSample (c, i)));
            }
        peakWhilePlaying = std::max (peakWhilePlaying, buffer.getMagnitude (0, 512));
    }
    EXPECT_GT (peakWhilePlaying, 0.05f);
    EXPECT_GT (largestChange, 0.05f);

    juce::AudioBuffer<float> after (2, 512);
    after.clear();
    instance->processBlock (after, midi);
    EXPECT_GT (after.getMagnitude (0, 512), 1e-3f);
    instance->releaseResources();
}

// A reverb that reported no tail would be cut off by hosts that end a render with the input.
TEST_F (Vst3Host, TailFollowsDecay)
{
    instance->prepareToPlay (48000.0, 512);
    auto* decay = instance->getParameters()[2];
    struct Row { float normalised; const char* text; double atLeast; };
    const Row rows[] = { { 0.5f, "3.0 s", 4.5 }, { 0.82f + 0.06f / 4.5f, "10.0 s", 10.0 }, { 1.0f, "30.0 s", 45.0 } };
    double last = 0.0;
    for (const auto& r : rows)
    {
        decay->setValueNotifyingHost (r.normalised);
        ASSERT_EQ (decay->getCurrentValueAsText().trimEnd(), r.text);
        const double tail = instance->getTailLengthSeconds();
        EXPECT_GE (tail, r.atLeast) << r.text;
        EXPECT_GT (tail, last) << r.text;
        last = tail;
    }
    instance->releaseResources();
}
