#pragma once

#include "disc/CDItem.h"

#include <optional>

// Further index points placed inside a track, at a time counted from the start of its index 1.
namespace IndexPoints
{
// Where a new index point goes: the row whose audio it splits, and how many frames of that audio
// stay before it.
struct Split
{
    int row = 0;
    int frames = 0;
};

// The split for an index point at `time` into the track (of a numbered disc); none when the time
// does not fall inside the audio of one of the track's index points, after its index offset.
std::optional<Split> find (const CDItem& disc, int track, CDDuration time);

// The times find() can accept: after index 1's offset (`first` is its first frame) and before the
// track's end.
struct Range
{
    CDDuration first, end;
};
Range timesInside (const CDItem& disc, int track);

// The time into the track of a frame on the disc.
CDDuration timeInTrack (const CDItem& disc, int track, int frameOnDisc);

// Splits the row into itself and a new index point in the same source, `frames` into its audio;
// the index points after it in the track count on by one. Works on the lists as they are (the
// caller keeps copies for undo); the disc is to be numbered afterwards.
void insert (CDItem& disc, const Split& split);
} // namespace IndexPoints
