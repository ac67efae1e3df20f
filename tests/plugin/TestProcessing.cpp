#include "Corvane.h"
#include "PortableEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <functional>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

Layout makeLayout (int nIn, int nOut)
{
    Layout l;
    l.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (nIn));
    l.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (nOut));
    return l;
}

// Channel 0 rises by 0.001 a sample and the others carry its negative, so sample 511 is 0.511 and
// -0.511. Swapped or summed channels would show up in a comparison.
juce::AudioBuffer<float> rampBuffer (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, 0.001f * (float) i * (c == 0 ? 1.0f : -1.0f));
    return b;
}

// The rate and block size first, then prepare, as a host's wrapper does.
void prepareAsAHostDoes (Corvane& p, double rate, int block)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

// Exact, with no tolerance. The size comes from a alone, so b must have at least as many channels
// and samples. A NaN on either side counts as a difference.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
} // namespace

TEST (ProcessorIdentity, WhatTheHostIsTold)
{
    Corvane p;
    EXPECT_EQ (p.getName(), "Corvane");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    // The default Chrome at 3 s: its tail, not "none", so hosts keep the reverb running.
    EXPECT_GE (p.getTailLengthSeconds(), 4.5);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getNumPrograms(), 0);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (p.getInputChannelName (0), "1");
    EXPECT_EQ (p.getOutputChannelName (1), "2");
    EXPECT_TRUE (p.isInputChannelStereoPair (0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    EXPECT_STREQ (JucePlugin_Manufacturer, "Orrery Audio");
    // The code packs one part of the version into each byte: 1, 6 and 3 give 0x010603. It has to
    // change together with the string below.
    EXPECT_EQ (JucePlugin_VersionCode, 0x10603);
    EXPECT_STREQ (JucePlugin_VersionString, "1.6.3");
}

TEST (ProcessorTail, FollowsEveryWayTheSettingsChange)
{
    Corvane p;
    const double initial = p.getTailLengthSeconds();
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    p.setParameter (corvane::kDecay, p.engine.toNormalised (corvane::kDecay, 10.0f));
    const double tenSeconds = p.getTailLengthSeconds();
    EXPECT_GE (tenSeconds, 15.0);
    p.setParameter (corvane::kPreDelay, p.engine.toNormalised (corvane::kPreDelay, 500.0f));
    EXPECT_NEAR (p.getTailLengthSeconds() - tenSeconds, 0.5, 1e-3);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // A restored state and a pasted preset bring their own tail.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    Corvane restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_DOUBLE_EQ (restored.getTailLengthSeconds(), p.getTailLengthSeconds());
    juce::String text;
    Corvane fresh;
    // The preset of an untouched processor replaces the long decay and the pre-delay in restored,
    // so a tail kept from the earlier state would not match initial.
    fresh.getPresetAsString (text);
    ASSERT_TRUE (restored.loadPresetFromString (text));
    EXPECT_DOUBLE_EQ (restored.getTailLengthSeconds(), initial);
}

TEST (ProcessorLayouts, OnlyMonoOrStereoIntoStereoOrMonoToMono)
{
    struct Row { int nIn, nOut; bool supported; };
    const Row rows[] = {
        { 1, 1, true }, { 1, 2, true }, { 2, 2, true },
        { 2, 1, false }, { 0, 2, false }, { 0, 1, false }, { 2, 6, false }, { 6, 6, false },
    };
    Corvane p;
    for (const auto& r : rows)
        EXPECT_EQ (p.checkBusesLayoutSupported (makeLayout (r.nIn, r.nOut)), r.supported)
            << r.nIn << " in, " << r.nOut << " out";
}

TEST (ProcessorBlocks, PassThroughWhileNoTypeIsReady)
{
    Corvane p;
    p.prepareToPlay (44100.0, 512);
    // Cleared after prepareToPlay, so that the blocks below find no reverb to run. The input must
    // then come through unchanged, from a single sample up to the full prepared size.
    p.engine.ready = false;

    for (int n : { 1, 64, 512 })
    {
        auto buffer = rampBuffer (2, n);
        const auto dry = buffer;
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_TRUE (sameAudio (buffer, dry)) << n;
    }
}

TEST (ProcessorBlocks, BypassCopiesAndEmptyBlocksDoNothing)
{
    Corvane p, reference;
    juce::MidiBuffer midi;
    // Both processors get the same calls with the same audio, so the empty blocks sent later to p
    // are the only difference between them.
    for (auto* q : { &p, &reference })
    {
        q->prepareToPlay (48000.0, 256);
        auto buffer = rampBuffer (2, 256);
        const auto dry = buffer;
        q->processBlockBypassed (buffer, midi);
        EXPECT_TRUE (sameAudio (buffer, dry));
        // A ringing tail for what follows.
        auto hit = rampBuffer (2, 256);
        q->processBlock (hit, midi);
    }

    // Empty blocks to one of the two: its tail goes on as if they had not come.
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    p.processBlockBypassed (empty, midi);
    juce::AudioBuffer<float> next (2, 256), expected (2, 256);
    next.clear();
    expected.clear();
    p.processBlock (next, midi);
    reference.processBlock (expected, midi);
    // Silence went in, so this level is the tail alone. Without the check, two silent buffers
    // would also compare as equal.
    EXPECT_GT (expected.getMagnitude (0, 256), 1e-4f);
    EXPECT_TRUE (sameAudio (next, expected));
}

TEST (ProcessorBlocks, MonoLayoutsReadAndWriteChannelZero)
{
    Corvane p;
    ASSERT_TRUE (p.setBusesLayout (makeLayout (1, 2)));
    p.prepareToPlay (48000.0, 128);
    p.engine.ready = false;

    auto buffer = rampBuffer (2, 128);
    // The stereo buffer holds the mono input in channel 0. Clearing channel 1 takes away the
    // negated ramp, so nothing but that input is there to be carried to both outputs.
    buffer.clear (1, 0, 128);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // Both outputs carry the one input.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));

    ASSERT_TRUE (p.setBusesLayout (makeLayout (1, 1)));
    auto mono = rampBuffer (1, 128);
    const auto dry = mono;
    p.processBlock (mono, midi);
    EXPECT_TRUE (sameAudio (mono, dry));
}

TEST (ProcessorBlocks, AnUnchangedTypeKeepsTheTailAnotherValueRebuilds)
{
    Corvane p;
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    auto ringOut = [&] {
        juce::AudioBuffer<float> b (2, 512);
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (1, 0, 1.0f);
        p.processBlock (b, midi);
        b.clear();
        p.processBlock (b, midi);
    };
    // Renders one block of silence and returns its peak over both channels. This also moves the
    // tail on by 512 samples, so ringOut runs again before the second measurement.
    auto tailLevel = [&] {
        juce::AudioBuffer<float> b (2, 512);
        b.clear();
        p.processBlock (b, midi);
        return b.getMagnitude (0, 512);
    };

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    ringOut();
    p.setParameter (corvane::kType, 1.0f / 24.0f); // the value it already has
    EXPECT_GT (tailLevel(), 1e-4f);

    // A different value that still means Chrome is a real change: the tank is rebuilt.
    ringOut();
    // 1.5 / 24 lies halfway between Chrome at 1 / 24 and Steel at 2 / 24 and belongs to the lower
    // one. The rebuild follows the stored value, not the type it selects.
    p.setParameter (corvane::kType, 1.5f / 24.0f);
    EXPECT_LT (tailLevel(), 1e-9f); // only the resamplers' anti-denormal offset remains
    EXPECT_EQ (p.getParameterText (corvane::kType), "Chrome");
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

TEST (ProcessorEditor, OpensAtTheRememberedSizeAndRemembersResizes)
{
    // The editor makes the preset folders: in a scratch library, not the user's.
    const auto library = juce::File::createTempFile ("");
    ASSERT_TRUE (library.createDirectory().wasOk());
    setenv ("CORVANE_DATA_DIR", library.getFullPathName().toRawUTF8(), 1);
    struct Restore
    {
        juce::File library;
        ~Restore()
        {
            unsetenv ("CORVANE_DATA_DIR");
            library.deleteRecursively();
        }
    } restore { library };

    Corvane p;
    p.uiWidth = 900;
    p.uiHeight = 500;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 500);
    editor->setSize (1000, 520);
    EXPECT_EQ (p.uiWidth, 1000);
    EXPECT_EQ (p.uiHeight, 520);
}

TEST (ProcessorBlocks, PrepareSizesTheLinesForTheHostRateAndBlocksKeepThem)
{
    // Each row: what the host prepares, then the rate its blocks arrive at (a host may change
    // it without preparing again), and the rate the engine's lines are then sized for.
    struct Row { double prepared, running; int sizedFor; };
    // One processor runs through all rows, so the lines must shrink as well as grow, as from
    // 192000 to 48000 after the second row. The last row shows the upper limit: 384000 is sized
    // for 192000.
    const Row rows[] = { { 44100.0, 44100.0, 44100 }, { 192000.0, 192000.0, 192000 }, { 48000.0, 48000.0, 48000 },
                         { 48000.0, 192000.0, 48000 }, { 384000.0, 384000.0, 192000 } };
    Corvane p;
    EXPECT_EQ (p.engine.preparedRate(), 48000); // constructed, never prepared: 48 kHz lines only
    juce::MidiBuffer midi;
    for (const Row& r : rows)
    {
        p.setRateAndBufferSizeDetails (r.prepared, 512);
        p.prepareToPlay (r.prepared, 512);
        // In the fourth row this moves the reported rate from 48000 to 192000 without a new
        // prepare. The lines must stay at 48000 while hostRate follows.
        p.setRateAndBufferSizeDetails (r.running, 512);
        auto buffer = rampBuffer (2, 512);
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.engine.preparedRate(), r.sizedFor) << r.prepared << " " << r.running;
        EXPECT_EQ (p.engine.hostRate, (float) r.running) << r.prepared << " " << r.running;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << r.prepared << " " << r.running;
    }
}

// Hosts that keep running a stopped transport without a reset: once the input has been silent
// for longer than the tail, the next sound renders as after a reset, whatever came before.
TEST (ProcessorBlocks, SoundAfterASilenceLongerThanTheTailRendersAsAfterAReset)
{
    constexpr int kBlock = 480;
    auto makeProcessor = [] {
        auto p = std::make_unique<Corvane>();
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        p->setParameter (corvane::kDecay, 0.0f);            // the shortest tail
        p->setParameter (corvane::kModDepth, 0.6f);
        p->setParameter (corvane::kType, 11.5f / 24.0f);    // Radium: random amplitude too
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        prepareAsAHostDoes (*p, 48000.0, kBlock);
        return p;
    };
    juce::MidiBuffer midi;
    auto play = [&] (Corvane& p, int blocks, bool sound, juce::Random& noise) {
        std::vector<float> out;
        juce::AudioBuffer<float> b (2, kBlock);
        for (int n = 0; n < blocks; ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlock; ++i)
                    b.setSample (c, i, sound ? noise.nextFloat() - 0.5f : 0.0f);
            p.processBlock (b, midi);
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), b.getReadPointer (c), b.getReadPointer (c) + kBlock);
        }
        return out;
    };
    auto peak = [] (const std::vector<float>& v, size_t from, size_t to) {
        float m = 0.0f;
        for (size_t i = from; i < std::min (to, v.size()); ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    };

    auto fresh = makeProcessor();
    juce::Random freshNoise (7);
    const auto expected = play (*fresh, 20, true, freshNoise);

    auto used = makeProcessor();
    const double tail = used->getTailLengthSeconds();
    ASSERT_GT (tail, 0.1);
    const int tailBlocks = (int) std::ceil (tail * 48000.0 / kBlock);
    juce::Random earlier (99);
    play (*used, 37, true, earlier);
    // Still ringing short of the tail, and quiet by its end: rest cuts nothing audible.
    const auto ring = play (*used, tailBlocks, false, earlier);
    EXPECT_GT (peak (ring, 0, 2 * kBlock), 1e-3f);
    EXPECT_LT (peak (ring, ring.size() - 2 * kBlock, ring.size()), 1e-4f);
    play (*used, 3, false, earlier);

    juce::Random sameNoise (7);
    const auto again = play (*used, 20, true, sameNoise);
    EXPECT_EQ (again, expected);
    EXPECT_GT (peak (again, 0, again.size()), 0.01f);

    // Sound before the tail has ended keeps the ringing: no clear in mid-tail.
    auto ringing = makeProcessor();
    juce::Random before (99);
    play (*ringing, 37, true, before);
    play (*ringing, tailBlocks / 2, false, before);
    juce::Random sameAgain (7);
    EXPECT_NE (play (*ringing, 20, true, sameAgain), expected);
}

// Rest begins and ends on the sample: a sound, a silence past the tail, a sound with a few
// zeros before it, played in any block size, gives the same bits.
TEST (ProcessorBlocks, RestFallsOnTheSampleWhateverTheBlockSize)
{
    auto render = [] (int blockSize) {
        Corvane p;
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        p.setParameter (corvane::kDecay, 0.0f);
        p.setParameter (corvane::kModDepth, 0.6f);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        prepareAsAHostDoes (p, 48000.0, blockSize);
        const int tail = (int) std::ceil (p.getTailLengthSeconds() * 48000.0);
        const int length = 3 + 2000 + tail + 500 + 7 + 2000 + 4000;
        std::vector<float> input (2 * (size_t) length, 0.0f);
        juce::Random noise (5);
        for (int i = 3; i < 2003; ++i)
            input[2 * (size_t) i] = input[2 * (size_t) i + 1] = noise.nextFloat() - 0.5f;
        for (int i = length - 6000; i < length - 4000; ++i)
            input[2 * (size_t) i] = noise.nextFloat() - 0.5f;

        std::vector<float> out;
        juce::MidiBuffer midi;
        for (int at = 0; at < length; at += blockSize)
        {
            const int n = std::min (blockSize, length - at);
            juce::AudioBuffer<float> b (2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    b.setSample (c, i, input[2 * (size_t) (at + i) + (size_t) c]);
            p.processBlock (b, midi);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    out.push_back (b.getSample (c, i));
        }
        return out;
    };
    const auto reference = render (480);
    EXPECT_EQ (render (37), reference);
    EXPECT_EQ (render (4096), reference);
}

// A setting that shortens the tail while a long one still rings must not let the rest cut it:
// the plate keeps decaying, now faster, and rests only once it is far below audibility. Each
// silence is longer than the shortened tail, so a rest that counted it would cut at once.
TEST (ProcessorBlocks, ShorteningTheTailDuringTheRingingNeverCutsIt)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    auto shortPreset = [] {
        Corvane q;
        q.setParameter (corvane::kDecay, 0.0f);
        juce::String text;
        q.getPresetAsString (text);
        return text;
    }();
    struct Row
    {
        const char* what;
        int type;
        float decaySeconds;
        float sizeNormalised;
        double silenceSeconds;
        float ringsAbove; // at the change
        std::function<void (Corvane&)> shorten;
    };
    const Row rows[] = {
        { "Decay to its shortest", corvane::kChrome, 30.0f, 0.5f, 8.0, 1e-3f, [] (Corvane& p) { p.setParameter (corvane::kDecay, 0.0f); } },
        // The bound is loose enough that no Size change shortens it below an audible ringing;
        // still, the rest must not begin at the change.
        { "Size to its smallest", corvane::kCopper, 0.5f, 1.0f, 13.0, 0.0f, [] (Corvane& p) { p.setParameter (corvane::kSize, 0.0f); } },
        { "a preset with a short Decay", corvane::kChrome, 30.0f, 0.5f, 8.0, 1e-3f,
          [&] (Corvane& p) { ASSERT_TRUE (p.loadPresetFromString (shortPreset)); } },
    };
    for (const auto& r : rows)
    {
        Corvane p;
        p.setParameter (corvane::kType, ((float) r.type + 1.5f) / 24.0f);
        p.setParameter (corvane::kMix, 1.0f);
        p.setParameter (corvane::kDecay, p.engine.toNormalised (corvane::kDecay, r.decaySeconds));
        p.setParameter (corvane::kSize, r.sizeNormalised);
        prepareAsAHostDoes (p, kRate, kBlock);
        const double longTail = p.getTailLengthSeconds();

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> b (2, kBlock);
        juce::Random noise (3);
        std::vector<float> out; // the larger of the two channels, per sample
        auto play = [&] (double seconds, bool sound) {
            for (int n = 0; n < (int) std::ceil (seconds * kRate / kBlock); ++n)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < kBlock; ++i)
                        b.setSample (c, i, sound ? noise.nextFloat() - 0.5f : 0.0f);
                p.processBlock (b, midi);
                for (int i = 0; i < kBlock; ++i)
                    out.push_back (std::max (std::abs (b.getSample (0, i)), std::abs (b.getSample (1, i))));
            }
        };
        play (1.0, true);
        play (r.silenceSeconds, false);
        const size_t changedAt = out.size();
        const float ringing = *std::max_element (out.end() - kBlock, out.end());
        ASSERT_GT (ringing, r.ringsAbove) << r.what << ": still ringing";

        r.shorten (p);
        play (longTail - r.silenceSeconds + 1.0, false);
        ASSERT_LT (p.getTailLengthSeconds(), r.silenceSeconds) << r.what;

        // Where the output became exact silence for good: the rest.
        size_t restAt = out.size();
        while (restAt > changedAt && out[restAt - 1] == 0.0f)
            --restAt;
        ASSERT_LT (restAt, out.size()) << r.what << ": the plate never rested";
        const size_t window = (size_t) (0.1 * kRate);
        const float before = *std::max_element (out.begin() + (long) (restAt - window), out.begin() + (long) restAt);
        EXPECT_GT (restAt, changedAt + window) << r.what << ": silence right after the change, from "
                                               << 20.0 * std::log10 (ringing) << " dBFS";
        EXPECT_LT (before, 1e-4f) << r.what << ": the rest cut a tail at " << 20.0 * std::log10 (before) << " dBFS";
    }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// Nothing another thread does with the settings waits for a block in progress: a block runs
// inside the callback lock, which no change, text, restore, preset load or reset takes.
TEST (ProcessorThreads, NoChangeWaitsForABlockInProgress)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    Corvane p;
    prepareAsAHostDoes (p, 48000.0, 64);
    juce::MemoryBlock state;
    p.setParameter (corvane::kDecay, 0.7f);
    p.getStateInformation (state);
    juce::String preset;
    p.getPresetAsString (preset);

    std::atomic<bool> holding { false }, done { false };
    std::thread block ([&] {
        const juce::ScopedLock lock (p.getCallbackLock());
        holding = true;
        // A block that takes far too long; the other thread must finish well within it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    while (! holding)
        std::this_thread::yield();

    const auto start = std::chrono::steady_clock::now();
    p.setParameter (corvane::kSize, 0.9f);
    p.setParameter (corvane::kType, 3.5f / 24.0f); // Cobalt: a rebuild, later, on the audio thread
    for (int i = 0; i < corvane::kNumParams; ++i)
        EXPECT_TRUE (p.getParameterText (i).isNotEmpty());
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (p.loadPresetFromString (preset));
    p.setParameter (corvane::kType, 3.5f / 24.0f);
    p.reset();
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    done = true;
    block.join();
    EXPECT_LT (tookMs, 2000) << "a change waited for the block";

    EXPECT_EQ (p.getParameterText (corvane::kType), "Cobalt"); // shown before any block took it
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    EXPECT_EQ (p.engine.type, corvane::kCobalt) << "the next block takes what was set meanwhile";
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// While no audio runs, a change reaches the engine at once: the tail a host asks for before
// it plays, the text and the saved state all follow it.
TEST (ProcessorThreads, AChangeWhileNoAudioRunsIsTakenAtOnce)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    Corvane p;
    prepareAsAHostDoes (p, 48000.0, 64);
    p.releaseResources();
    const double tail = p.getTailLengthSeconds();
    p.setParameter (corvane::kDecay, p.engine.toNormalised (corvane::kDecay, 10.0f));
    EXPECT_GT (p.getTailLengthSeconds(), tail + 5.0);
    EXPECT_EQ (p.getParameterText (corvane::kDecay), "10.0 s ");
    EXPECT_NEAR (p.engine.decaySeconds, 10.0f, 1e-4f);

    Corvane restored;
    juce::MemoryBlock state;
    p.getStateInformation (state);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getTailLengthSeconds(), p.getTailLengthSeconds());
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
