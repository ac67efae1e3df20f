#pragma once

#include "EditorSize.h"

#include <juce_graphics/juce_graphics.h>

// Where everything sits in the editor, at its base size of 825 x 435. Every box is scaled by
// width / 825 and each product truncated, so the layout at any size follows from these numbers.
namespace corvane::layout
{
constexpr int baseWidth = 825;
constexpr int baseHeight = 435;
constexpr int minWidth = kMinEditorWidth, minHeight = kMinEditorHeight;
constexpr int maxWidth = kMaxEditorWidth, maxHeight = kMaxEditorHeight;
constexpr double aspectRatio = 1.8965517282485962; // 825 / 435
constexpr int cornerSize = 16;

struct Box
{
    int x, y, w, h;
    float fontHeight; // 0: the skin chooses the font
};

constexpr int numKnobs = 11;

// By parameter index: Mix, PreDelay, Decay, Size, Width, ModRate, ModDepth, LowEQFreq,
// LowEQGain, HighEQFreq, HighEQGain. Knobs are square: w is their side.
constexpr Box knobs[numKnobs] = {
    { 50, 120, 60, 60, 0 },   { 50, 235, 60, 60, 0 },   { 170, 125, 170, 170, 0 },
    { 400, 120, 60, 60, 0 },  { 400, 235, 60, 60, 0 },  { 730, 145, 50, 50, 0 },
    { 730, 245, 50, 50, 0 },  { 530, 145, 50, 50, 0 },  { 530, 245, 50, 50, 0 },
    { 620, 145, 50, 50, 0 },  { 620, 245, 50, 50, 0 },
};

constexpr Box readouts[numKnobs] = {
    { 45, 180, 70, 20, 22 },  { 35, 295, 90, 20, 22 },  { 170, 295, 170, 20, 22 },
    { 395, 180, 70, 20, 22 }, { 395, 295, 70, 20, 22 }, { 720, 195, 70, 20, 22 },
    { 720, 295, 70, 20, 22 }, { 515, 195, 80, 20, 22 }, { 515, 295, 90, 20, 22 },
    { 600, 195, 90, 20, 22 }, { 600, 295, 90, 20, 22 },
};

// Titles of knobs 1 to 10; the Mix knob's title is the mix lock button.
struct Title
{
    const char* text;
    Box box;
};

constexpr Title knobTitles[numKnobs - 1] = {
    { "PREDELAY", { 30, 214, 100, 22, 24 } }, { "DECAY", { 170, 98, 170, 22, 24 } },
    { "SIZE", { 390, 98, 80, 22, 22 } },      { "WIDTH", { 380, 214, 100, 22, 22 } },
    { "Rate", { 725, 124, 60, 22, 22 } },     { "Depth", { 725, 224, 60, 22, 22 } },
    { "LowFreq", { 510, 124, 90, 22, 22 } },  { "LowGain", { 510, 224, 90, 22, 22 } },
    { "HighFreq", { 600, 124, 90, 22, 22 } }, { "HighGain", { 600, 224, 90, 22, 22 } },
};

constexpr Title eqLabel { "EQ", { 560, 98, 90, 22, 24 } };
constexpr Title modLabel { "MOD", { 715, 98, 80, 22, 24 } };
constexpr Title modeLabel { "MODE: ", { 20, 340, 70, 24, 24 } };
constexpr Title presetsLabel { "PRESETS: ", { 375, 340, 90, 24, 24 } };

constexpr Box mixLockButton { 40, 98, 80, 22, 0 };
constexpr Box modeComboBox { 90, 338, 200, 28, 0 };
constexpr Box presetsSelect { 470, 337, 275, 30, 0 };
constexpr Box previousPresetButton { 753, 344, 16, 16, 0 };
constexpr Box nextPresetButton { 778, 344, 16, 16, 0 };

// The five panels behind the knob groups: x and width; all share y 85 and height 240.
struct Panel
{
    float x, w;
    int paletteIndex;
};
constexpr Panel panels[5] = { { 25, 110, 18 }, { 155, 200, 20 }, { 375, 110, 22 }, { 505, 190, 26 }, { 715, 80, 24 } };
constexpr float panelY = 85, panelHeight = 240, panelCorner = 20.5f;

// The help line's text box and the strip repainted when it changes.
constexpr Box helpLine { 25, 360, 800, 60, 22 };
constexpr Box helpStrip { 25, 360, 910, 60, 0 };
constexpr Box versionBlock { 425, 10, 370, 60, 18 };

inline juce::Rectangle<int> scaled (const Box& b, float scale)
{
    return { (int) (scale * (float) b.x), (int) (scale * (float) b.y),
             (int) (scale * (float) b.w), (int) (scale * (float) b.h) };
}

inline juce::Rectangle<int> scaledSquare (const Box& b, float scale)
{
    const int side = (int) (scale * (float) b.w);
    return { (int) (scale * (float) b.x), (int) (scale * (float) b.y), side, side };
}

// The typeface name every editor font asks for; the skins answer every name alike.
inline juce::Font font (float height) { return juce::Font ("FuturaTf", height, juce::Font::plain); }
} // namespace corvane::layout

namespace corvane
{
// The editor's colour table, addressed by index. Entries the editor does not read are black.
struct EditorPalette
{
    static constexpr int size = 33;
    juce::Colour colours[size];

    EditorPalette()
    {
        struct Entry { int index; juce::uint32 argb; };
        constexpr Entry entries[] = {
            { 3, 0xffffffff },  // knob pointers
            { 4, 0xffffffff },  // title, maker word
            { 5, 0xffffffff },  // title, "Plate"
            { 7, 0xffffffff },  // version block
            { 8, 0xffffffff },  // knob titles and section labels
            { 9, 0xffb8b8b8 },  // value readouts
            { 15, 0xff000000 }, { 16, 0xff000000 }, // Mix and PreDelay knob bodies
            { 18, 0xff1c5c99 }, // first panel
            { 20, 0xff235688 }, // Decay panel
            { 22, 0xff285076 }, // Size and Width panel
            { 23, 0xff000000 }, // Size and Width knob bodies
            { 24, 0xff293e52 }, // modulation panel
            { 25, 0xff000000 }, // modulation knob bodies
            { 26, 0xff2a4864 }, // EQ panel
            { 27, 0xff000000 }, // EQ knob bodies
            { 30, 0xffffffff }, // type selector text
            { 31, 0xffffffff }, // preset name and step buttons
            { 32, 0xffffffff }, // help line
        };
        for (auto& c : colours)
            c = juce::Colour (0xff000000);
        for (const auto& e : entries)
            colours[e.index] = juce::Colour (e.argb);
    }

    juce::Colour operator[] (int index) const { return colours[index]; }
};
} // namespace corvane
