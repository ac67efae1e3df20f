// The VST3 and LV2 editors opened and closed again and again by a JUCE-based host, in real
// windows on a display (CTest runs this under with_xvfb.sh), while the host processes audio.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>

namespace
{
struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    juce::String identifier;
};

juce::File vst3Bundle()
{
    // The bundle is three folders above its library: Corvane.vst3/Contents/<arch>/.
    return juce::File (CORVANE_VST3_LIBRARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

struct HostedEditor : ::testing::TestWithParam<int>
{
    juce::File home = juce::File::createTempFile ("");
    juce::String savedHome;

    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under with_xvfb.sh";
        // JUCE's LV2 host looks in ~/.lv2; a private home holds only our bundle there, and
        // the plug-in's preset folders.
        savedHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        ASSERT_TRUE (home.getChildFile (".lv2").createDirectory().wasOk());
        ASSERT_TRUE (juce::File (CORVANE_LV2_BUNDLE).createSymbolicLink (home.getChildFile (".lv2/Corvane.lv2"), true));
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("CORVANE_DATA_DIR", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        unsetenv ("CORVANE_DATA_DIR");
        home.deleteRecursively();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, identifier);
        if (found.size() != 1)
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
};

void runMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// JUCE installs its X error handler only in applications, and Xlib's default one ends the
// process. Hosts install their own; on a display without a window manager some of JUCE's
// property queries fail harmlessly, so count them instead.
int xErrors = 0;
int countXError (Display*, XErrorEvent*) { ++xErrors; return 0; }

// What the X server shows in the host's window at (x, y), child windows included: the
// plug-in draws its editor in a window of its own embedded there.
unsigned long pixelOnScreen (juce::Component& window, int x, int y)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0;
    const auto id = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    unsigned long pixel = 0;
    if (auto* image = XGetImage (display, id, x, y, 1, 1, AllPlanes, ZPixmap))
    {
        pixel = XGetPixel (image, 0, 0) & 0xffffff;
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return pixel;
}
} // namespace

TEST_P (HostedEditor, OpensAndClosesRepeatedly)
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::String identifier;
    if (GetParam() == 0)
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        identifier = vst3Bundle().getFullPathName();
    }
    else
    {
        format = std::make_unique<juce::LV2PluginFormat>();
        identifier = CORVANE_LV2_URI;
    }
    SCOPED_TRACE (format->getName().toStdString());

    XSetErrorHandler (countXError);
    auto instance = load (*format, identifier);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 12);

    for (int round = 0; round < 6; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        // No title bar: with no window manager on the display, JUCE would ask for frame extents
        // that do not exist.
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The host's window follows the plug-in's editor size: the base size, 825 x 435.
        for (int step = 0; step < 10; ++step)
        {
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            instance->processBlock (buffer, midi);
            params[2]->setValueNotifyingHost ((float) ((round * 10 + step) % 11) / 10.0f);
            runMessages (20);
        }
        EXPECT_EQ (editor->getWidth(), 825) << "round " << round;
        EXPECT_EQ (editor->getHeight(), 435) << "round " << round;
        EXPECT_TRUE (editor->isShowing());
        // The first panel of Corvane's editor, drawn by the plug-in.
        EXPECT_EQ (pixelOnScreen (*editor, 30, 160), 0x1c5c99u) << "round " << round;

        // Close in a different state each time: still visible, or hidden first.
        if (round % 2 == 1)
            editor->setVisible (false);
        editor.reset();
        runMessages (20);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    instance->releaseResources();
    instance.reset();
    runMessages (20);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? std::string ("VST3") : std::string ("LV2"); });
