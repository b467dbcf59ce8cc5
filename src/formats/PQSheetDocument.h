#pragma once

#include "formats/PQSheet.h"

#include <juce_graphics/juce_graphics.h>

// The PQ sheet laid out on A4 pages, drawn by cairo: as a PDF to print and sign, and as images of
// the same pages for the screen.
namespace PQSheetDocument
{
constexpr double pageWidth = 595.0, pageHeight = 842.0; // A4 in points

int pageCount (const PQSheet& sheet);

// False when the file could not be written.
bool writePdf (const PQSheet& sheet, const juce::File& file);

// One page at the given number of pixels per point.
juce::Image renderPage (const PQSheet& sheet, int page, double scale);
} // namespace PQSheetDocument
