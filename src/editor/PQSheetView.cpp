#include "editor/PQSheetView.h"

#include "app/UserInteraction.h"
#include "formats/PQSheetDocument.h"

namespace
{
constexpr int gap = 12;
constexpr int buttonHeight = 28;
} // namespace

PQSheetView::PQSheetView (PQSheet sheetToShow) : sheet (std::move (sheetToShow))
{
    const auto width = juce::roundToInt (PQSheetDocument::pageWidth);
    const auto height = juce::roundToInt (PQSheetDocument::pageHeight);
    const auto count = PQSheetDocument::pageCount (sheet);

    for (int page = 0; page < count; ++page)
    {
        auto* image = pageImages.add (new juce::ImageComponent ("page " + juce::String (page + 1)));
        image->setImage (PQSheetDocument::renderPage (sheet, page, 1.0));
        image->setBounds (gap, gap + page * (height + gap), width, height);
        pages.addAndMakeVisible (image);
    }
    pages.setSize (width + 2 * gap, gap + count * (height + gap));

    viewport.setViewedComponent (&pages, false);
    addAndMakeVisible (viewport);
    saveButton.onClick = [this] { savePdf(); };
    addAndMakeVisible (saveButton);

    setSize (pages.getWidth() + viewport.getScrollBarThickness(), 720);
}

void PQSheetView::resized()
{
    auto area = getLocalBounds();
    saveButton.setBounds (area.removeFromBottom (buttonHeight + gap).reduced (gap, gap / 2).removeFromRight (140));
    viewport.setBounds (area);
}

bool PQSheetView::savePdf()
{
    auto& ui = UserInteraction::current();
    FileChooserRequest request;
    request.title = "Save the PQ sheet as PDF...";
    request.patterns = "*.pdf";
    // Named after the album, else after the job (or the studio's image) it belongs to.
    request.initialLocation = UserInteraction::proposedFile (
        (sheet.title.trim().isNotEmpty() ? sheet.title.trim() : sheet.masterName) + ".pdf");
    auto file = ui.chooseFileToSave (request);
    if (file == juce::File())
        return false;

    file = file.withFileExtension ("pdf");
    if (! PQSheetDocument::writePdf (sheet, file))
    {
        ui.showError ("The PQ sheet could not be written to " + file.getFullPathName() + ".");
        return false;
    }
    return true;
}
