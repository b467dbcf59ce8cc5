#pragma once

#include "disc/CDItem.h"
#include "drive/DiscLayout.h"
#include "drive/ICDText.h"

// What the test CD's session is made of, taken from the disc: the layout of tracks, pauses and
// index points over the one audio file rendered from its items, and the CD-Text.
namespace TestCDLayout
{
// Addresses are the items' start times less 150 frames; every track reaches to the block before
// the next one's pregap, the last one over the padding of its last frame.
CDSession createAudioSession (const CDItem& disc);

// The track texts at each track's index 1, an ISRC item at each track's first entry, the disc's
// texts, DISC_ID, GENRE (as its decimal code) and the MCN.
void setCDText (ICDText& text, const CDItem& disc);
} // namespace TestCDLayout
