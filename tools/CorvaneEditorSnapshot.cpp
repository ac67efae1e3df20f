// Draws the editor offscreen and writes it as a PNG: corvane-editor-snapshot OUT.png [WIDTH]
// (docs/editor.png is made this way at the base width, 825).
#include "Corvane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <memory>

// Checks the arguments, points the data folder at a scratch directory unless the environment
// already names one, then has the processor's editor paint itself into an image that is saved as a
// PNG. The folder must be settled before the processor is built, and the image outlives processor
// and editor. Exit status is 2 for bad arguments and 1 when the PNG cannot be written.
int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: corvane-editor-snapshot OUT.png [WIDTH]\n";
        return 2;
    }
    const int width = argc == 3 ? juce::String (argv[2]).getIntValue() : 825;
    if (width < Corvane::minEditorWidth || width > Corvane::maxEditorWidth)
    {
        std::cerr << "width must be " << Corvane::minEditorWidth << " to " << Corvane::maxEditorWidth << "\n";
        return 2;
    }

    // The editor creates the preset folders; a picture should not leave them behind.
    juce::File scratch;
    if (std::getenv ("CORVANE_DATA_DIR") == nullptr)
    {
        scratch = juce::File::createTempFile ("");
        scratch.createDirectory();
        setenv ("CORVANE_DATA_DIR", scratch.getFullPathName().toRawUTF8(), 1);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image image;
    {
        // The inner scope destroys the editor, then the processor, before the scratch folder is
        // deleted.
        Corvane processor;
        processor.uiWidth = width;
        // Keeps the base proportions: 825 wide gives 435 high.
        processor.uiHeight = juce::roundToInt (width * 435.0 / 825.0);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }
    if (scratch != juce::File())
        scratch.deleteRecursively();

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << image.getWidth() << " x " << image.getHeight() << " -> " << out.getFullPathName() << "\n";
    return 0;
}
