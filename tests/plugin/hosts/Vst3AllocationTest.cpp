// The VST3's process call must not touch the heap, whoever's code would do it: the plug-in and
// its JUCE wrapper allocate through this host's counting operator new (AllocationCounter.cpp,
// exported from the executable), so the count sees both sides of the VST3 boundary.
#include "../../support/AllocationCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

using corvane::test::CountedAllocations;

namespace
{
enum Param { mix = 0, decay = 2, modDepth = 6, highEqGain = 10, type = 11 };

struct Session
{
    double rate;
    int maxBlock;
    std::vector<int> blocks; // hosts shorten blocks at loop points and automation breakpoints
};

const Session sessions[] = {
    { 48000.0, 512, { 512, 64, 1, 333, 512, 512 } },
    { 44100.0, 4096, { 4096, 17, 4096 } },
    { 96000.0, 32, { 32, 7, 32, 32 } },
};

struct Vst3Allocation : ::testing::Test
{
    std::unique_ptr<juce::AudioPluginInstance> instance;

    void SetUp() override
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        // The bundle is three folders above its library: Corvane.vst3/Contents/<arch>/.
        const auto bundle = juce::File (CORVANE_VST3_LIBRARY).getParentDirectory()
                                .getParentDirectory().getParentDirectory();
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        juce::String error;
        instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void set (Param p, float normalised, const char* expectedText = nullptr)
    {
        auto* parameter = instance->getParameters()[p];
        parameter->setValueNotifyingHost (normalised);
        if (expectedText != nullptr)
            ASSERT_EQ (parameter->getCurrentValueAsText().trimEnd(), expectedText);
    }

    // One session per entry, prepared from this (the message) thread and played on a thread of
    // its own as a host's audio thread: a warm-up block, then each block counted on its own.
    // `automate` moves parameters between blocks, so the plug-in receives them in its process call.
    // Returns a line per session that allocated, empty when none did.
    std::string allocationsWhilePlaying (bool automate)
    {
        std::string report;
        for (const auto& session : sessions)
        {
            instance->prepareToPlay (session.rate, session.maxBlock);
            std::vector<long> counts (session.blocks.size(), 0);
            bool finite = true;

            std::thread audio ([&] {
                juce::AudioBuffer<float> storage (2, session.maxBlock);
                juce::MidiBuffer midi;
                juce::Random noise (7);
                auto& params = instance->getParameters();

                auto play = [&] (int n, long* count) {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < n; ++i)
                            storage.setSample (c, i, noise.nextFloat() - 0.5f);
                    juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, n);
                    if (count == nullptr)
                    {
                        instance->processBlock (block, midi);
                        return;
                    }
                    {
                        CountedAllocations counted (CountedAllocations::Threads::thisOne);
                        instance->processBlock (block, midi);
                        *count = counted.count();
                    }
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < n; ++i)
                            finite = finite && std::isfinite (block.getSample (c, i));
                };

                play (session.maxBlock, nullptr);
                for (size_t b = 0; b < session.blocks.size(); ++b)
                {
                    if (automate)
                    {
                        const float x = (float) (b % 4) / 3.0f;
                        params[mix]->setValue (0.5f + 0.5f * x);
                        params[decay]->setValue (0.3f + 0.4f * x);
                        params[modDepth]->setValue (1.0f - x);
                        params[highEqGain]->setValue (x);
                    }
                    play (session.blocks[b], &counts[b]);
                }
            });
            audio.join();
            instance->releaseResources();

            EXPECT_TRUE (finite) << session.rate << " Hz";
            std::string line;
            for (size_t b = 0; b < counts.size(); ++b)
                if (counts[b] != 0)
                    line += " " + std::to_string (counts[b]) + " in a block of " + std::to_string (session.blocks[b]) + ";";
            if (! line.empty())
                report += std::to_string ((int) session.rate) + " Hz, at most " + std::to_string (session.maxBlock)
                          + " a block:" + line + "\n";
        }
        return report;
    }
};
} // namespace

// Were the allocation functions not exported, the plug-in would bind libstdc++'s and every
// count below would read zero whatever it did.
TEST (Vst3AllocationCounter, ReachesThePlugIn)
{
    void* (*hostNew) (std::size_t) = &::operator new;
    EXPECT_EQ (dlsym (RTLD_DEFAULT, "_Znwm"), reinterpret_cast<void*> (hostNew));
}

TEST_F (Vst3Allocation, NoneInTheProcessCall)
{
    set (type, 1.0f / 24.0f, "Chrome");
    EXPECT_EQ (allocationsWhilePlaying (false), "");
}

// The random amplitude modulation and the line modulation both running.
TEST_F (Vst3Allocation, NoneWithModulation)
{
    set (type, 8.0f / 24.0f, "Osmium");
    set (modDepth, 0.6f);
    EXPECT_EQ (allocationsWhilePlaying (false), "");
}

// Automation arrives inside the process call, through the wrapper's parameter queues.
TEST_F (Vst3Allocation, NoneWhileAutomated)
{
    set (type, 8.0f / 24.0f, "Osmium");
    EXPECT_EQ (allocationsWhilePlaying (true), "");
}
