#pragma once

#include "disc/CDItem.h"
#include "drive/DiscLayout.h"
#include "drive/ICDText.h"

#include <functional>

// How an audio CD read from a drive becomes the project's disc: one row per index point, a pause
// row wherever a track has a pregap, every row a stretch of the one audio file of the whole
// programme; the codes from the session layout and the texts from the CD-Text.
namespace CopiedDisc
{
// The MCN and the rows of the session's tracks, appended to the disc's items. The walk stops after
// the track at which stopRequested first says so. Track 1's ISRC goes to the disc's first row.
void addSession (CDItem& disc, CDSession session, const juce::String& folder, const juce::String& fileName,
                 const std::function<bool()>& stopRequested);

// The text with each character that CD-Text cannot hold (printable ISO 8859-1) replaced by "?";
// `replaced` is set when there was any.
juce::String replaceInvalidChars (const juce::String& text, bool& replaced);

// The track of the session that holds the address (its pregap included), counting from 1; 0 for none.
int trackAt (const CDSession& session, int address);
} // namespace CopiedDisc
