#pragma once

#include "editor/Project.h"

// The edits of the table's rows, each one undoable edit through the project's gate, with its
// questions through UserInteraction.
namespace ProjectEdits
{
// Adds the files (those chosen in a file chooser when none are given) after the track of row, or at
// the end when row is -1; true when any was added.
bool importTrack (Project& project, int row, juce::Array<juce::File> files = {});
void deleteIndex (Project& project, int row);
void deleteTrack (Project& project, int row);
// A pause of 150 frames before the track that row starts.
void addPause (Project& project, int row);
} // namespace ProjectEdits
