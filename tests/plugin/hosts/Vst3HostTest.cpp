// Loads the VST3 bundle through JUCE's own VST3 hosting, as a JUCE-based host would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The installer's test points the same checks at what it installed.
juce::File builtOrInstalled (const char* variable, const char* built)
{
    const auto installed = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File (installed.isNotEmpty() ? installed : juce::String (built));
}

struct Vst3Host : ::testing::Test
{
    std::unique_ptr<juce::AudioPluginInstance> instance;

    void SetUp() override
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
       #if JUCE_WINDOWS
        // JUCE's hosting on Windows takes the library inside the bundle, not the bundle.
        const auto bundle = builtOrInstalled ("CORVANE_VST3_LIBRARY", CORVANE_VST3_LIBRARY);
       #else
        // The bundle is three folders above its library: Corvane.vst3/Contents/<arch>/.
        const auto bundle = builtOrInstalled ("CORVANE_VST3_LIBRARY", CORVANE_VST3_LIBRARY).getParentDirectory()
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
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (const auto& r : rows)
    {
        decay->setValueNotifyingHost (r.normalised);
        ASSERT_EQ (decay->getCurrentValueAsText().trimEnd(), r.text);
        // While audio runs, the next block takes the change.
        block.clear();
        instance->processBlock (block, midi);
        const double tail = instance->getTailLengthSeconds();
        EXPECT_GE (tail, r.atLeast) << r.text;
        EXPECT_GT (tail, last) << r.text;
        last = tail;
    }
    instance->releaseResources();
}

// Two bounces of the same range null, whatever the instance played before the host's reset:
// the modulation and the random amplitude modulation start again with every activation.
TEST_F (Vst3Host, BouncesAfterAResetAreBitIdentical)
{
    auto& params = instance->getParameters();
    params[0]->setValueNotifyingHost (1.0f);           // Mix 100 %
    params[6]->setValueNotifyingHost (0.6f);           // ModDepth 60 %
    params[11]->setValueNotifyingHost (8.0f / 24.0f);  // Osmium
    ASSERT_EQ (params[11]->getCurrentValueAsText().trimEnd(), "Osmium");

    juce::MidiBuffer midi;
    auto bounce = [&] (int idleBlocks) {
        instance->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::Random noise (idleBlocks);
        for (int b = 0; b < idleBlocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, noise.nextFloat() - 0.5f);
            instance->processBlock (buffer, midi);
        }
        instance->releaseResources();

        instance->prepareToPlay (48000.0, 512);
        std::vector<float> out;
        juce::Random burst (42);
        for (int b = 0; b < 60; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, b < 10 ? burst.nextFloat() - 0.5f : 0.0f);
            instance->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 512);
        }
        instance->releaseResources();
        return out;
    };
    const auto first = bounce (3);
    const auto second = bounce (17);
    ASSERT_EQ (first.size(), second.size());
    float peak = 0.0f;
    for (float x : first)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 1e-3f);
    EXPECT_TRUE (first == second);
}

#if defined(CORVANE_VST3_PRESETS)
// The factory library as VST3 preset files: each one loads into the plug-in through the VST3
// preset format and leaves the twelve values its preset file holds. The class ID in the files
// is the one the plug-in's own preset files carry.
TEST_F (Vst3Host, FactoryPresetFilesLoadTheirValues)
{
    const juce::File factory (CORVANE_FACTORY_PRESETS);
    const auto vst3 = builtOrInstalled ("CORVANE_VST3_PRESETS", CORVANE_VST3_PRESETS);
    const auto originals = factory.findChildFiles (juce::File::findFiles, true, "*.opreset");
    ASSERT_GE (originals.size(), 44);

    // A preset file the plug-in's own component writes, through the host's VST3 preset support.
    struct OwnPreset : juce::ExtensionsVisitor
    {
        juce::MemoryBlock data;
        void visitVST3Client (const VST3Client& client) override { data = client.getPreset(); }
    } own;
    instance->getExtensions (own);
    const juce::MemoryBlock& reference = own.data;
    ASSERT_GE (reference.getSize(), (size_t) 48);

    const char* names[] = { "Mix", "PreDelay", "Decay", "Size", "Width", "ModRate", "ModDepth",
                            "LowEQFreq", "LowEQGain", "HighEQFreq", "HighEQGain", "Type" };
    for (const auto& original : originals)
    {
        const auto relative = original.getParentDirectory().getRelativePathFrom (factory);
        const auto file = vst3.getChildFile (relative).getChildFile (original.getFileNameWithoutExtension() + ".vstpreset");
        SCOPED_TRACE (file.getFullPathName().toStdString());
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        ASSERT_EQ (std::memcmp (data.getData(), reference.getData(), 40), 0) << "header and class ID";

        // Start elsewhere, so every value has to come from the file.
        for (auto* p : instance->getParameters())
            p->setValueNotifyingHost (p == instance->getParameters()[11] ? 23.0f / 24.0f : 0.123f);
        ASSERT_TRUE (juce::VST3PluginFormat::setStateFromVSTPresetFile (instance.get(), data));

        const auto xml = juce::parseXML (original);
        ASSERT_NE (xml, nullptr);
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR (instance->getParameters()[i]->getValue(), xml->getDoubleAttribute (names[i]), 1e-6) << names[i];
    }
}
#endif
