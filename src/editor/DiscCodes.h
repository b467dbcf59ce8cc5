#pragma once

#include "disc/CDItem.h"
#include "disc/DiscView.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

// The codes of a disc: each track's ISRC (CC-XXX-YY-NNNNN: country, registrant, year, designation;
// stored as its 12 characters without dashes) and the disc's UPC/EAN-13, the MCN.
namespace DiscCodes
{
// The ISRC as the program stores it, from a code typed with or without the dashes of
// CC-XXX-YY-NNNNN, in any case; empty when it is not of that form.
juce::String storedIsrc (const juce::String& typed);

struct TrackIsrc
{
    int track = 0;
    juce::String isrc; // as stored
};

// Each track's ISRC (that of its first row), in track order; tracks without one are left out.
std::vector<TrackIsrc> trackIsrcs (const CDItem& disc);

struct Duplicate
{
    int track = 0, firstTrack = 0; // the track, and the first track that holds the same code
    juce::String isrc;
};

// The tracks whose ISRC an earlier track holds already.
std::vector<Duplicate> duplicateIsrcs (const CDItem& disc);

// What the track table says of an ISRC it cannot take.
extern const juce::String invalidIsrcText;

// 13 digits whose last is the EAN-13 check digit of the others.
bool isValidUpc (const juce::String& code);

// What is wrong with the check digit of 13 digits, as the MCN field tells it; empty when nothing is
// or the text is not 13 digits.
juce::String upcCheckNote (const juce::String& digits);

// The step between designation codes that the "incISRC" setting asks for: 1, 10 or 100.
int designationStep();

// One undoable change of the item list: every track after `track` gets the ISRC of `track` with
// its designation counted up by step per track (past 99999 it starts again at 00000), on its first row; the other
// rows of these tracks and of `track` lose theirs. Without an ISRC on `track` they all lose theirs.
// Null when no track follows `track`.
std::unique_ptr<juce::UndoableAction> fillIsrcsFrom (CDItem& disc, int track, int step, DiscView* view);
} // namespace DiscCodes
