#include "EditorSkins.h"

namespace
{
std::weak_ptr<EditorSkins>& sharedSkins()
{
    static std::weak_ptr<EditorSkins> skins;
    return skins;
}
} // namespace

std::shared_ptr<EditorSkins> EditorSkins::acquire()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto skins = sharedSkins().lock();
    if (skins == nullptr)
    {
        skins = std::make_shared<EditorSkins>();
        sharedSkins() = skins;
    }
    return skins;
}

EditorSkins::EditorSkins()
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (&defaultSkin);
    // Fonts resolved before this point would keep the host's typeface.
    juce::Typeface::clearTypefaceCache();
}

EditorSkins::~EditorSkins()
{
    auto& desktop = juce::Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() == &defaultSkin)
        desktop.setDefaultLookAndFeel (nullptr);
    // The cache holds our typeface under the names it answered for.
    juce::Typeface::clearTypefaceCache();
}
