// The LV2 UI: the editor every format shows, on a processor of its own that plays nothing. The
// host owns the values: the editor's changes go to it as port writes (so automation records
// them and its own controls follow), and its port events set this processor, which the editor
// polls. The plug-in's other settings (preset name, mix lock, editor size) travel as patch:Set
// messages on the plug-in's control port, and come back on its notify port when asked, so the
// UI needs no access to the plug-in instance and works in any host that connects those ports.
// The host drives JUCE's message loop through the idle interface.

#include "Corvane.h"
#include "CorvaneEditor.h"
#include "Lv2Messages.h"

#include <lv2/core/lv2_util.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <string>

namespace juce
{
// JUCE's own loop step on Linux, which its plug-in clients drive from a host's idle call too.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace corvane;
using namespace corvane::lv2;

namespace
{
// JUCE's GUI comes up with the first UI in the process and goes with the last.
struct JuceSession
{
    JuceSession() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
    juce::ScopedJuceInitialiser_GUI gui;
};

// A host that never answers on the notify port still gets the editor after this many idles.
constexpr int kIdlesBeforeShowing = 25;

class UiInstance : private juce::Component, private juce::AudioProcessorListener, private juce::ComponentListener
{
public:
    UiInstance (LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn, void* parent, const LV2_URID_Map& mapIn,
                const LV2UI_Resize* resizeIn, const LV2UI_Touch* touchIn)
        : write (writeIn), controller (controllerIn), map (mapIn), u (mapIn), resizeFeature (resizeIn), touch (touchIn)
    {
        lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));

        proxy.addListener (this);
        setOpaque (true);
        setSize (proxy.uiWidth, proxy.uiHeight);
        addToDesktop (0, parent);
        setVisible (true);
        sendGet();
    }

    ~UiInstance() override
    {
        proxy.removeListener (this);
        if (editor != nullptr)
            editor->removeComponentListener (this);
        editor.reset();
    }

    LV2UI_Widget widget() { return (LV2UI_Widget) getWindowHandle(); }

    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* data)
    {
        if (port < (uint32_t) kNumParams && format == 0 && size == sizeof (float))
        {
            float plain;
            std::memcpy (&plain, data, sizeof plain);
            if (! std::isfinite (plain))
                return;
            // The editor's own write coming back is no change, so nothing is sent again.
            proxy.core.setNormalised ((int) port, proxy.core.toNormalised ((int) port, plain));
        }
        else if (port == kNotify && format == u.atomEventTransfer)
        {
            readSettings (static_cast<const LV2_Atom*> (data));
        }
    }

    int idle()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        if (editor == nullptr && ++idles >= kIdlesBeforeShowing)
            showEditor();
        if (editor != nullptr)
            sendChangedSettings();
        return 0;
    }

    int hostResize (int width, int height)
    {
        const juce::ScopedValueSetter<bool> scope (hostResizing, true);
        setSize (width, height);
        return 0;
    }

private:
    void showEditor()
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            editor.reset();
        }
        editor.reset (proxy.createEditor());
        sent = current();
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        fitToEditor();
    }

    void fitToEditor()
    {
        if (editor == nullptr)
            return;
        if (! hostResizing && resizeFeature != nullptr && resizeFeature->ui_resize != nullptr)
            resizeFeature->ui_resize (resizeFeature->handle, editor->getWidth(), editor->getHeight());
        const juce::ScopedValueSetter<bool> scope (hostResizing, true);
        setSize (editor->getWidth(), editor->getHeight());
    }

    void resized() override
    {
        if (editor != nullptr && hostResizing)
            editor->setBoundsConstrained (getLocalBounds());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && ! hostResizing)
            fitToEditor();
    }

    // The editor's changes, as the host's port values in plain units.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index < 0 || index >= kNumParams)
            return;
        const float value = portValue (index, proxy.core.plainValue (index));
        write (controller, (uint32_t) index, sizeof (float), 0, &value);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (touch != nullptr && index >= 0 && index < kNumParams)
            touch->touch (touch->handle, (uint32_t) index, true);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (touch != nullptr && index >= 0 && index < kNumParams)
            touch->touch (touch->handle, (uint32_t) index, false);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // The answer to our patch:Get, or the settings after the host restored a state.
    void readSettings (const LV2_Atom* atom)
    {
        const SettingMessage m = readSetting (u, atom);
        if (m.key == u.presetName)
            proxy.presetName = juce::String::fromUTF8 (m.text(), (int) m.textBytes());
        else if (m.key == u.mixLock)
            proxy.mixLock = m.flag();
        else if (m.key == u.uiWidth)
            proxy.uiWidth = m.number();
        else if (m.key == u.uiHeight)
        {
            proxy.uiHeight = m.number();
            // The plug-in sends the height last: the editor is built (again) with the whole set.
            if (editor == nullptr || current() != sent)
                showEditor();
        }
    }

    struct Settings
    {
        std::string presetName;
        bool mixLock = false;
        int width = 0, height = 0;
        bool operator!= (const Settings& o) const
        {
            return presetName != o.presetName || mixLock != o.mixLock || width != o.width || height != o.height;
        }
    };

    Settings current() const
    {
        return { proxy.presetName.get().toStdString(), proxy.mixLock.load(), proxy.uiWidth.load(), proxy.uiHeight.load() };
    }

    void sendChangedSettings()
    {
        const Settings now = current();
        const SettingsView view { now.presetName.c_str(), (uint32_t) now.presetName.size(), now.mixLock, now.width, now.height };
        const bool changed[] = { now.presetName != sent.presetName, now.mixLock != sent.mixLock, now.width != sent.width,
                                 now.height != sent.height };
        for (int i = 0; i < 4; ++i)
        {
            if (! changed[i])
                continue;
            lv2_atom_forge_set_buffer (&forge, buffer, sizeof (buffer));
            const LV2_Atom* message = forgeSetting (forge, u, u.settings[i], view);
            write (controller, kControl, lv2_atom_total_size (message), u.atomEventTransfer, message);
        }
        sent = now;
    }

    void sendGet()
    {
        lv2_atom_forge_set_buffer (&forge, buffer, sizeof (buffer));
        LV2_Atom_Forge_Frame frame;
        auto* message = (LV2_Atom*) lv2_atom_forge_object (&forge, &frame, 0, u.patchGet);
        lv2_atom_forge_pop (&forge, &frame);
        write (controller, kControl, lv2_atom_total_size (message), u.atomEventTransfer, message);
    }

    juce::SharedResourcePointer<JuceSession> session;
    Corvane proxy;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2_URID_Map& map;
    const MessageUrids u;
    const LV2UI_Resize* resizeFeature;
    const LV2UI_Touch* touch;
    LV2_Atom_Forge forge;
    uint8_t buffer[1024];
    Settings sent;
    int idles = 0;
    bool hostResizing = false;
};

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (lv2_features_data (features, LV2_URID__map));
    void* parent = lv2_features_data (features, LV2_UI__parent);
    if (map == nullptr || parent == nullptr || pluginUri == nullptr || std::strcmp (pluginUri, kPluginUri) != 0)
        return nullptr;
    auto* ui = new UiInstance (write, controller, parent, *map,
                               static_cast<const LV2UI_Resize*> (lv2_features_data (features, LV2_UI__resize)),
                               static_cast<const LV2UI_Touch*> (lv2_features_data (features, LV2_UI__touch)));
    *widget = ui->widget();
    return ui;
}

void cleanup (LV2UI_Handle handle) { delete static_cast<UiInstance*> (handle); }

void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    static_cast<UiInstance*> (handle)->portEvent (port, size, format, buffer);
}

int idle (LV2UI_Handle handle) { return static_cast<UiInstance*> (handle)->idle(); }
int resize (LV2UI_Feature_Handle handle, int width, int height) { return static_cast<UiInstance*> (handle)->hostResize (width, height); }

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    static const LV2UI_Resize resizeInterface { nullptr, resize };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor { kUiUri, instantiate, cleanup, portEvent, extensionData };
    return index == 0 ? &descriptor : nullptr;
}
