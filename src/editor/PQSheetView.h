#pragma once

#include "formats/PQSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The PQ sheet's pages on screen, one under the other, with a button that saves them as PDF.
class PQSheetView : public juce::Component
{
public:
    explicit PQSheetView (PQSheet sheet);

    void resized() override;

    juce::TextButton& getSaveButton() { return saveButton; }

    // Asks for the file, proposing the album title or the master's name, and writes the PDF; false
    // when nothing was written.
    bool savePdf();

private:
    PQSheet sheet;
    juce::Viewport viewport;
    juce::Component pages;
    juce::OwnedArray<juce::ImageComponent> pageImages;
    juce::TextButton saveButton { "Save as PDF..." };
};
