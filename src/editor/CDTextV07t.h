#pragma once

#include "editor/CDTextSheet.h"

// CD-Text as a Sony input sheet of version 0.7T, the text form libburn's tools write and read
// ("Album Title = ...", "Track 01 Artist = ..."), in ISO 8859-1: every field of the disc and its
// tracks, the genre and the language by the names of the CD-Text tables.
namespace CDTextV07t
{
// The sheet of the disc's CD-Text, one block.
juce::MemoryBlock write (const CDTextSheet& sheet);

// The cells a sheet's first block sets: every field it names for the disc and for the tracks the
// disc has; fields it leaves out are emptied. Empty, with the reason as the user is told, when
// the bytes are no such sheet or a value cannot stand in its cell.
std::vector<CDTextSheet::Cell> read (const juce::MemoryBlock& bytes, const CDTextSheet& sheet, juce::String& problem);

// Reads or writes the file the user chooses; the import is one undoable edit. Messages go through
// the user interaction.
void importFile (CDTextSheet& sheet);
void exportFile (const CDTextSheet& sheet);
} // namespace CDTextV07t
