#pragma once

class Corvane;

namespace corvane
{

// The processor made last on this thread by the plug-in's factory: lets a format's entry
// point that wraps JUCE's find the processor JUCE just made for an instance.
inline Corvane*& processorMadeOnThisThread()
{
    thread_local Corvane* made = nullptr;
    return made;
}

} // namespace corvane
