#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <ostream>

// A string that the message thread and a host's other threads (a state restore, a preset load)
// read and write: each access copies under a lock. Never touched by the audio thread.
class SharedText
{
public:
    SharedText (const juce::String& text = {}) : value (text) {}
    SharedText (const SharedText&) = delete;

    SharedText& operator= (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        value = text;
        return *this;
    }

    operator juce::String() const { return get(); }

    juce::String get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return value;
    }

    bool isEmpty() const { return get().isEmpty(); }

    friend bool operator== (const SharedText& a, const juce::String& b) { return a.get() == b; }
    friend bool operator!= (const SharedText& a, const juce::String& b) { return a.get() != b; }
    friend bool operator== (const SharedText& a, const char* b) { return a.get() == b; }
    friend bool operator!= (const SharedText& a, const char* b) { return a.get() != b; }
    friend std::ostream& operator<< (std::ostream& os, const SharedText& t) { return os << t.get(); }

private:
    mutable std::mutex mutex;
    juce::String value;
};
