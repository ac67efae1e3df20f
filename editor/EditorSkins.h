#pragma once

#include "Corvane1980sLookAndFeel.h"
#include "Corvane2010sLookAndFeel.h"
#include "CorvaneLookAndFeel.h"

#include <memory>

// The three skins, shared by every editor open in the process. The default skin is the
// process-wide default look-and-feel while any editor is open; the last editor to close
// hands the default back to JUCE before the skins go.
struct EditorSkins
{
    // Message thread only.
    static std::shared_ptr<EditorSkins> acquire();

    EditorSkins();
    ~EditorSkins();

    Corvane1980sLookAndFeel skin1980s;
    Corvane2010sLookAndFeel skin2010s;
    CorvaneLookAndFeel defaultSkin;

    JUCE_DECLARE_NON_COPYABLE (EditorSkins)
};
