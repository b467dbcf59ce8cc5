#pragma once

#include "drive/DiscLayout.h"

typedef struct _CdIo CdIo_t;

// Finds the pregaps (index 0) and the index points 2 and above of the tracks on a real disc, which
// its table of contents does not hold, from the track and index numbers of the Q sub-channel.
// Those numbers only grow along an audio session, so each boundary is found by a binary search.
// A drive that cannot read the sub-channel leaves the tracks as they are: no pauses and no further
// index points, with the audio of every pregap at the end of the track before it.
void findPregapsAndIndexes (CdIo_t* cdio, std::vector<CDTrack>& tracks, int firstTrackNumber, int sessionEnd);
