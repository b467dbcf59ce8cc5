#pragma once

#include "disc/CDItem.h"

// Audio files added to the disc as a batch, in the order given.
namespace DiscIntake
{
// Adds the files at row, one after the other (CDItem::addAudioFile), as long as the disc still fits
// on a CD: the file that would carry it past 99:59:74 is not added, nor are the files after it, and
// the user is told at once. A file that no longer exists is reported and the next one follows. The
// disc is numbered on the way.
void addFiles (CDItem& disc, const juce::Array<juce::File>& files, int row);
} // namespace DiscIntake
