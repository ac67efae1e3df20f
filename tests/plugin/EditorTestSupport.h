#pragma once

#include "Corvane.h"
#include "CorvaneEditor.h"
#include "PortableEnv.h"
#include "ProcessorListeners.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
// JUCE's own message loop is built without modal loops here; this is the step it runs.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editortest
{
// Runs everything posted to the message queue so far (text editors post their Return,
// Escape and focus loss to themselves).
inline void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
   #if JUCE_WINDOWS
    // Under Wine a message this thread posted can reach its queue a moment later.
    for (int quiet = 0; quiet < 3; ++quiet)
    {
        juce::Thread::sleep (5);
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
    }
   #endif
}

using corvane::test::HostRecorder;

// An editor on a processor whose preset folders live in a scratch folder. The tests run on
// JUCE's message thread (the test main's), as a host's editor does.
struct EditorFixture : ::testing::Test
{
    juce::File base = juce::File::createTempFile ("");
    std::unique_ptr<Corvane> processor = std::make_unique<Corvane>();
    std::unique_ptr<CorvaneEditor> editor;
    HostRecorder host;

    void SetUp() override
    {
        ASSERT_TRUE (base.createDirectory().wasOk());
        setenv ("CORVANE_DATA_DIR", base.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        editor.reset();
        processor->removeListener (&host);
        processor.reset();
        unsetenv ("CORVANE_DATA_DIR");
        base.deleteRecursively();
    }

    void open (int width = 825, int height = 435)
    {
        processor->uiWidth = width;
        processor->uiHeight = height;
        editor.reset (static_cast<CorvaneEditor*> (processor->createEditor()));
        processor->addListener (&host);
    }

    // What the editor's timer does next.
    void followProcessor() { editor->followProcessor(); }

    template <typename T = juce::Component>
    T* byName (const juce::String& name, int nth = 0) const
    {
        for (auto* c : editor->getChildren())
            if (auto* t = dynamic_cast<T*> (c); t != nullptr && c->getName() == name && nth-- == 0)
                return t;
        return nullptr;
    }

    OrrerySlider* knob (int index) const
    {
        return dynamic_cast<OrrerySlider*> (editor->findChildWithID ("VParam" + juce::String (index)));
    }

    juce::Label* readout (int index) const { return byName<juce::Label> (juce::String (index)); }

    juce::Label* labelWithText (const juce::String& text) const
    {
        for (auto* c : editor->getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getText() == text)
                return l;
        return nullptr;
    }
};
} // namespace editortest
