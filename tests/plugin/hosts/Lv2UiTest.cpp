// The LV2 UI as a host without instance access runs it: loaded from the bundle, embedded in a
// window of ours on a private X server (tests/plugin/hosts/with_xvfb.sh), driven by idle calls.
// What the host sees is checked: the requests it gets (size, port writes, patch messages) and
// the window the editor puts in ours.
#include "Lv2Ports.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
struct Write
{
    uint32_t port, protocol;
    std::vector<uint8_t> data;
};

struct Host
{
    std::map<std::string, LV2_URID> ids;
    std::vector<Write> writes;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::pair<uint32_t, bool>> touches;

    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        return ids[uri] = (LV2_URID) ids.size() + 1;
    }
    std::string unmap (LV2_URID id) const
    {
        for (const auto& [uri, mapped] : ids)
            if (mapped == id)
                return uri;
        return {};
    }

    // The patch messages written to the control port, as "Get" or "<key>=<value>".
    std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        for (const auto& w : writes)
        {
            if (w.port != corvane::lv2::kControl || w.protocol != map (LV2_ATOM__eventTransfer))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (w.data.data());
            if (object->body.otype == map (LV2_PATCH__Get))
            {
                out.push_back ("Get");
                continue;
            }
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            if (object->body.otype != map (LV2_PATCH__Set) || property == nullptr || value == nullptr)
                continue;
            std::string text;
            if (value->type == map (LV2_ATOM__Bool))
                text = reinterpret_cast<const LV2_Atom_Bool*> (value)->body ? "true" : "false";
            else if (value->type == map (LV2_ATOM__Int))
                text = std::to_string (reinterpret_cast<const LV2_Atom_Int*> (value)->body);
            else if (value->type == map (LV2_ATOM__String))
                text = (const char*) LV2_ATOM_BODY_CONST (value);
            const std::string key = unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            out.push_back (key.substr (key.rfind ('#') + 1) + "=" + text);
        }
        return out;
    }

    std::vector<float> portWrites (uint32_t port) const
    {
        std::vector<float> values;
        for (const auto& w : writes)
            if (w.port == port && w.protocol == 0 && w.data.size() == sizeof (float))
            {
                float v;
                std::memcpy (&v, w.data.data(), sizeof v);
                values.push_back (v);
            }
        return values;
    }
};

struct Lv2Ui : ::testing::Test
{
    Host host;
    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2_URID_Map mapData { &host, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Host*> (h)->map (uri); } };
    LV2UI_Resize resizeData { &host, [] (LV2UI_Feature_Handle h, int w, int hgt) {
                                  static_cast<Host*> (h)->sizes.emplace_back (w, hgt);
                                  return 0;
                              } };
    LV2UI_Touch touchData { &host, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
                               static_cast<Host*> (h)->touches.emplace_back (port, grabbed);
                           } };

    void SetUp() override
    {
        // The editor makes its preset folders where this points: a folder that does not exist.
        setenv ("CORVANE_DATA_DIR", (::testing::TempDir() + "corvane-lv2-ui-data-absent").c_str(), 1);
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display (run under with_xvfb.sh)";
        // As the hosts' toolkits do: an X error is reported, not fatal. JUCE in a plug-in relies
        // on that; without a window manager some of the atoms it sets properties with do not exist.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1237, 652, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        library = dlopen (CORVANE_LV2_BUNDLE "/corvane_ui.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2ui_descriptor"));
        ASSERT_NE (entry, nullptr);
        descriptor = entry (0);
        ASSERT_NE (descriptor, nullptr);
        EXPECT_STREQ (descriptor->URI, corvane::lv2::kUiUri);
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idleInterface, nullptr);
        ASSERT_NE (descriptor->extension_data (LV2_UI__resize), nullptr);

        LV2_Feature map { LV2_URID__map, &mapData }, parentFeature { LV2_UI__parent, (void*) parent },
            resize { LV2_UI__resize, &resizeData }, touch { LV2_UI__touch, &touchData };
        const LV2_Feature* features[] = { &map, &parentFeature, &resize, &touch, nullptr };
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, corvane::lv2::kPluginUri, CORVANE_LV2_BUNDLE, &Lv2Ui::write, &host, &widget, features);
        ASSERT_NE (ui, nullptr);
        EXPECT_NE (widget, nullptr);
    }

    void TearDown() override
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        // The library stays loaded: JUCE's threads may outlive the UI by a moment.
        if (display != nullptr)
            XCloseDisplay (display);
    }

    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* data)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        static_cast<Host*> (controller)->writes.push_back ({ port, protocol, std::vector<uint8_t> (bytes, bytes + size) });
    }

    void idle (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            ASSERT_EQ (idleInterface->idle (ui), 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    // The plug-in's answer on its notify port, as a host passes it on.
    void notify (const char* key, std::function<void (LV2_Atom_Forge&)> value)
    {
        uint8_t buffer[512];
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapData);
        lv2_atom_forge_set_buffer (&forge, buffer, sizeof buffer);
        LV2_Atom_Forge_Frame frame;
        auto* atom = (LV2_Atom*) lv2_atom_forge_object (&forge, &frame, 0, host.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, host.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, host.map (key));
        lv2_atom_forge_key (&forge, host.map (LV2_PATCH__value));
        value (forge);
        lv2_atom_forge_pop (&forge, &frame);
        descriptor->port_event (ui, corvane::lv2::kNotify, lv2_atom_total_size (atom), host.map (LV2_ATOM__eventTransfer), atom);
    }

    void setPort (uint32_t port, float value) { descriptor->port_event (ui, port, sizeof (float), 0, &value); }

    // The size of the window the UI put into ours.
    std::pair<int, int> childSize()
    {
        XSync (display, False);
        Window root, up, *children = nullptr;
        unsigned count = 0;
        XQueryTree (display, parent, &root, &up, &children, &count);
        std::pair<int, int> size { 0, 0 };
        if (count > 0)
        {
            XWindowAttributes attributes;
            XGetWindowAttributes (display, children[0], &attributes);
            size = { attributes.width, attributes.height };
        }
        if (children != nullptr)
            XFree (children);
        return size;
    }

    void click (int x, int y, unsigned button)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
        idle (3);
        XTestFakeButtonEvent (display, button, True, CurrentTime);
        XTestFakeButtonEvent (display, button, False, CurrentTime);
        XSync (display, False);
        idle (5);
    }
};
} // namespace

// Asks the plug-in for its settings, takes the answer (the editor at the saved size, which the
// host is asked for), follows the host's ports without writing them back, and sends what the
// user changes: a knob as a port write in plain units, the mix lock as a patch message.
TEST_F (Lv2Ui, EmbedsTheEditorFollowsTheHostAndWritesTheUsersChanges)
{
    idle (2);
    ASSERT_EQ (host.messages(), std::vector<std::string> { "Get" });

    notify (corvane::lv2::kPresetNameUri, [] (LV2_Atom_Forge& f) { lv2_atom_forge_string (&f, "Vocal Air", 9); });
    notify (corvane::lv2::kMixLockUri, [] (LV2_Atom_Forge& f) { lv2_atom_forge_bool (&f, false); });
    notify (corvane::lv2::kUiWidthUri, [] (LV2_Atom_Forge& f) { lv2_atom_forge_int (&f, 990); });
    notify (corvane::lv2::kUiHeightUri, [] (LV2_Atom_Forge& f) { lv2_atom_forge_int (&f, 522); });
    idle (5);
    ASSERT_FALSE (host.sizes.empty());
    EXPECT_EQ (host.sizes.back(), std::make_pair (990, 522));
    EXPECT_EQ (childSize(), std::make_pair (990, 522));

    // The host's values arrive in plain units; none comes back as a write.
    setPort (corvane::kDecay, 4.0f);
    setPort (corvane::kType, 8.0f);
    idle (5);
    EXPECT_TRUE (host.portWrites (corvane::kDecay).empty());
    EXPECT_TRUE (host.portWrites (corvane::kType).empty());

    // The mouse wheel over the Decay knob (at 990 / 825 of the base layout).
    const double scale = 990.0 / 825.0;
    for (int i = 0; i < 3; ++i)
        click ((int) (255 * scale), (int) (210 * scale), 4);
    const auto decay = host.portWrites (corvane::kDecay);
    ASSERT_FALSE (decay.empty());
    EXPECT_GT (decay.back(), 4.0f);
    EXPECT_LE (decay.back(), 30.0f);
    for (const auto& w : host.writes)
        EXPECT_TRUE (w.port == corvane::kDecay || w.port == corvane::lv2::kControl) << "write to port " << w.port;

    // The mix lock button: a setting no port holds, sent for the plug-in to save.
    click ((int) (80 * scale), (int) (109 * scale), 1);
    const auto messages = host.messages();
    EXPECT_NE (std::find (messages.begin(), messages.end(), "mixLock=true"), messages.end());
}
