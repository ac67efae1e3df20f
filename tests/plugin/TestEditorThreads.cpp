// The editor opened, resized and closed on the message thread while audio runs on one thread,
// a host automates parameters from another and restores its state, loads presets and resets
// from a third. Bounded in time; in the sanitizer builds (tools/test.sh's build-fuzz and
// build-tsan) a use after free, an overflow or a data race anywhere in it is reported. The
// audio must stay finite and bounded throughout.
#include "EditorTestSupport.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
struct EditorThreads : editortest::EditorFixture {};
} // namespace

TEST_F (EditorThreads, OpenResizeCloseWhileAudioAndAutomationRun)
{
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);

    // Restores and presets that differ from the defaults, taken before the threads start.
    processor->setParameterNotifyingHost (2, 0.8f);
    processor->setParameterNotifyingHost (6, 0.6f);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setParameterNotifyingHost (11, 8.0f / 24.0f);
    juce::String preset;
    processor->getPresetAsString (preset);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, changes { 0 }, hostCalls { 0 }, badSamples { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        std::minstd_rand noise (1);
        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, (float) noise() / (float) noise.max() - 0.5f);
            // As a host's wrapper does.
            const juce::ScopedLock lock (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
            // Input within 0.5 and a wet path that ends in a soft clip: anything near this is
            // a fault, not a loud setting.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! (std::abs (buffer.getSample (c, i)) < 100.0f))
                        ++badSamples;
            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        std::minstd_rand values (2);
        while (! stop)
        {
            const int index = (int) (values() % 12);
            // Type changes rebuild a tank; keep them rarer than the rest.
            if (index == 11 && values() % 8 != 0)
                continue;
            processor->setParameterNotifyingHost (index, (float) values() / (float) values.max());
            ++changes;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // What hosts do from their own threads while audio runs: state restores, preset loads, resets.
    std::thread hostThread ([&]
    {
        for (int step = 0; ! stop; ++step)
        {
            switch (step % 3)
            {
                case 0: processor->setStateInformation (state.getData(), (int) state.getSize()); break;
                case 1: processor->loadPresetFromString (preset); break;
                default: processor->reset(); break;
            }
            ++hostCalls;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const int widths[] = { 550, 1237, 825, 700, 1000 };
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    int opened = 0;
    // Two seconds, and at least three editors however slow the build (sanitizers).
    while (opened < 3 || juce::Time::getMillisecondCounter() < end)
    {
        open (widths[opened % 5], 435);
        ++opened;
        for (int step = 0; step < 5; ++step)
        {
            const int w = widths[(opened + step) % 5];
            editor->getConstrainer()->setBoundsForComponent (editor.get(), { 0, 0, w, w * 435 / 825 }, false, false, true, true);
            followProcessor();
            editortest::pumpMessages();
            editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.5f);
        }
        processor->removeListener (&host);
        editor.reset();
    }

    stop = true;
    audio.join();
    automation.join();
    hostThread.join();

    // Nothing was lost on the way: a fresh editor shows what the processor holds.
    open();
    followProcessor();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (readout (i)->getText(), processor->getParameterText (i)) << i;
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (changes.load(), 10);
    EXPECT_GT (hostCalls.load(), 10);
    EXPECT_EQ (badSamples.load(), 0);
    std::cout << "[ stress   ] " << opened << " editors, " << blocks.load() << " blocks, " << changes.load() << " changes, "
              << hostCalls.load() << " restores, preset loads and resets\n";
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
