#pragma once

// Listeners that record what the processor tells the world, for the processor and editor tests.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace corvane::test
{

// Counts the processor's change messages (the editor follows them).
struct CountingListener : juce::ChangeListener
{
    int calls = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
};

// What a host hears from the processor: gestures and notified values, in order.
struct HostRecorder : juce::AudioProcessorListener
{
    std::vector<std::string> events;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ("set " + std::to_string (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ("begin " + std::to_string (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ("end " + std::to_string (index)); }
};

} // namespace corvane::test
