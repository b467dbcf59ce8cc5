#pragma once

#include "disc/CDItem.h"

#include <ostream>
#include <vector>

// What a test compares of a disc read from a DDP image: each item's numbers, length, place in its
// image and ISRC.
struct ItemView
{
    int track, index, duration, fileOffset;
    juce::String fileName, isrc;

    bool operator== (const ItemView& o) const
    {
        return track == o.track && index == o.index && duration == o.duration && fileOffset == o.fileOffset
               && fileName == o.fileName && isrc == o.isrc;
    }
};

std::ostream& operator<< (std::ostream& os, const ItemView& v);

std::vector<ItemView> view (const juce::Array<IndexItem*>& items);

// Three tracks from WAV files in `sources`: one that ends inside a frame, a pause with an ISRC, an
// index point inside track 2, ISRCs and an MCN. Needs the intake defaults 150 and 10.
void makeThreeTrackDisc (CDItem& original, const juce::File& sources);

// The three-track disc read back: every item now lies in the audio image; an index offset has
// become part of its item.
std::vector<ItemView> threeTrackItems (const juce::String& image);

// The rows that carry a control flag, as "track.index" followed by "PRE" and "DCP" as set.
juce::StringArray flagsOf (const juce::Array<IndexItem*>& items);

// The disc's own texts with the genre and language codes.
juce::StringArray discTextsOf (const CDItem& d);

// Every text of the disc and of its tracks, with the genre and language codes.
juce::StringArray textsOf (const CDItem& d);
