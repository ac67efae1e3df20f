#pragma once

// Listeners that record what the processor tells the world, for the processor and editor tests.

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <string>
#include <vector>

namespace corvane::test
{

// What a host hears from the processor: gestures and notified values, in order. Hosts hear
// them on whichever thread made the change, so recording takes a lock; read `events` once the
// other threads are done.
struct HostRecorder : juce::AudioProcessorListener
{
    std::vector<std::string> events;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { record ("set ", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { record ("begin ", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { record ("end ", index); }

private:
    std::mutex mutex;
    void record (const char* what, int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back (what + std::to_string (index));
    }
};

} // namespace corvane::test
