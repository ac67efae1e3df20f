// The VST3 and LV2 editors opened and closed again and again by a JUCE-based host, in real
// windows on a display (CTest runs this under with_xvfb.sh), while the host processes audio.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <vector>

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

// Whether a window made by another X client (the plug-in's JUCE has a connection of its own)
// is viewable inside the host's window at the given size.
bool pluginWindowInside (juce::Component& window, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const auto hostWindow = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    const auto clientOf = [] (Window w) { return w & ~(Window) 0x1fffff; }; // Xvfb's resource mask

    bool found = false;
    std::vector<Window> pending { hostWindow };
    while (! pending.empty() && ! found)
    {
        const auto w = pending.back();
        pending.pop_back();
        XWindowAttributes a;
        if (XGetWindowAttributes (display, w, &a) && clientOf (w) != clientOf (hostWindow))
            found = a.map_state == IsViewable && a.width == width && a.height == height;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count))
        {
            pending.insert (pending.end(), children, children + count);
            if (children != nullptr)
                XFree (children);
        }
    }
    XCloseDisplay (display);
    return found;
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
        // The plug-in's own window is in the host's, at the editor's size.
        bool embedded = false;
        for (int wait = 0; wait < 250 && ! embedded; ++wait)
        {
            runMessages (20);
            embedded = pluginWindowInside (*editor, 825, 435);
        }
        EXPECT_TRUE (embedded) << "round " << round;

        // What shows there is Corvane's first panel, drawn by the plug-in (on its own message
        // thread, so give a loaded machine a few seconds). JUCE's LV2 host sometimes leaves
        // its embedding window at 1 x 1 pixels, which hides whatever the plug-in draws, so
        // the picture is checked through the VST3 host only.
        if (GetParam() == 0)
        {
            unsigned long panel = 0;
            for (int wait = 0; wait < 250 && panel != 0x1c5c99u; ++wait)
            {
                runMessages (20);
                panel = pixelOnScreen (*editor, 30, 160);
            }
            EXPECT_EQ (panel, 0x1c5c99u) << "round " << round;
        }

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
