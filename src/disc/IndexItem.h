#pragma once

#include "disc/CDDuration.h"
#include "disc/CDTextBlock.h"

#include <optional>
#include <vector>

// One row of the disc: an index point of a track (index 1 starts the track, 2 to 99 are further
// index points) or a pause (index 0), with the stretch of source audio that fills it.
// A plain record, copied by value.
struct IndexItem
{
    int trackNumber = 0;
    int indexNumber = 0;
    int indexOffset = 0; // frames of digital silence between the index mark and the audio
    CDDuration duration; // whole frames, not counting indexOffset
    int extraSamples = 0; // stereo samples beyond duration, 0 to 587
    // Audio items: the samples of the source, from fileOffset on, that the item stands for. Its
    // duration and extraSamples follow from them and the carry it receives (SampleLayout), whatever
    // the list around it becomes. -1 until known: the frames the item has when it is first laid out.
    juce::int64 sourceSamples = -1;
    CDDuration startTime; // derived by renumbering
    CDDuration fileOffset; // frames into the source (2048-byte sectors for data items)
    juce::String folder;
    juce::String fileName; // empty for a silence item
    // The source is an image file of a DDP set: its audio is raw CD audio, never read as another
    // format whatever its first bytes look like.
    bool rawImage = false;
    juce::String title, performer, songwriter, composer, arranger, message;
    // The texts of the CD-Text blocks after the first (the fields above), block 1 first; a block
    // past the end holds no text here.
    std::vector<CDTextStrings> otherBlockTexts;
    juce::String isrc;
    // The control flags of the track's Q sub-channel; meaningful on the track's index-1 item.
    bool preEmphasis = false; // recorded with 50/15 microsecond pre-emphasis, which players undo
    bool copyPermitted = false; // digital copy permitted
    // A row of a master read back from the image made of the disc: the source file whose audio the
    // row stands for (empty for silence), shown in place of the image.
    std::optional<juce::String> sourcePath;

    bool isSilence() const { return fileName.isEmpty(); }

    // The file the user knows the row by: its source when the row is a master's, else its own.
    juce::String getShownPath() const
    {
        return sourcePath.has_value() ? *sourcePath : isSilence() ? juce::String() : getFullPath();
    }

    // folder + separator + fileName
    juce::String getFullPath() const { return folder + juce::File::getSeparatorString() + fileName; }

    // start + indexOffset + duration
    int getEndFrame() const { return startTime.getTimeInFrames() + indexOffset + duration.getTimeInFrames(); }

    // The flags as CUE sheets name them: "PRE", "DCP", "PRE DCP" or empty.
    juce::String getFlagsText() const
    {
        return (juce::String (preEmphasis ? "PRE " : "") + (copyPermitted ? "DCP" : "")).trimEnd();
    }

    bool hasCDText() const
    {
        return title.isNotEmpty() || performer.isNotEmpty() || songwriter.isNotEmpty() || composer.isNotEmpty()
               || arranger.isNotEmpty() || message.isNotEmpty();
    }
};
