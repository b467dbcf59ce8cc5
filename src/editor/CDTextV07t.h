#pragma once

#include "editor/CDTextSheet.h"

// CD-Text as Sony input sheets of version 0.7T, the text form libburn's tools write and read
// ("Album Title = ...", "Track 01 Artist = ..."), in ISO 8859-1: every field of the disc and its
// tracks, the genre and the language by the names of the CD-Text tables. One file holds a sheet per
// block, each starting with "Input Sheet Version = 0.7T", block 0 first, as cdrskin writes them
// and reads them (input_sheet_v07t=).
namespace CDTextV07t
{
// The sheets of every block of the disc's CD-Text.
juce::MemoryBlock write (const CDTextSheet& sheet);

// The blocks the sheets set: every field each names for the disc and for the tracks the disc has;
// fields a sheet leaves out are emptied. Empty, with the reason as the user is told, when the bytes
// are no such sheets, hold more than 8, or a value cannot stand in its cell.
std::vector<CDTextSheet::BlockCells> read (const juce::MemoryBlock& bytes, const CDTextSheet& sheet,
                                           juce::String& problem);

// Reads or writes the file the user chooses; the import replaces every block as one undoable edit.
// Messages go through the user interaction.
void importFile (CDTextSheet& sheet);
void exportFile (const CDTextSheet& sheet);
} // namespace CDTextV07t
