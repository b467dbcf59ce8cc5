#pragma once

#include "disc/IndexItem.h"

#include <juce_audio_formats/juce_audio_formats.h>

// How the items lay their samples into the continuous audio of the disc. Source files need not be
// whole frames long: an item's last samples may reach into the next item's first frame (the carry),
// and the next item gives up as many samples so that the disc stays on its frame grid. The DDP
// image, the preview and the test CD all follow this one rule.
namespace SampleLayout
{
struct ItemSamples
{
    juce::int64 silenceBefore = 0; // the index offset
    juce::int64 sourceStart = 0; // first source sample (audio items)
    juce::int64 count = 0; // samples of the item itself: source audio, or silence for a pause
};

// Gives the item the frames that its samples and the carry it receives fill: an audio item's
// duration and extraSamples follow from its sourceSamples; a pause keeps its frames, and one of no
// frames passes the carry on. Carry becomes this item's own.
void fitItem (IndexItem& item, int& carry);

// Fits every row of the disc in table order; runs after every change of the lists.
void fitItems (IndexItem& pregap, const juce::Array<IndexItem*>& items);

// Lengthens (or, for a negative count, shortens) the item by whole frames: an audio item by as many
// samples of its source.
void resizeBy (IndexItem& item, int frames);

// The whole frames of an item's own samples (of an audio item, not counting the carry it receives).
int framesOfOwnSamples (const IndexItem& item);

// The samples of an item that follows one whose audio reached carry samples into this item; carry
// becomes this item's own.
ItemSamples layoutItem (const IndexItem& item, int& carry);

// Silence that completes the disc's last frame after the last item.
juce::int64 paddingAfterLastItem (int carry);

// Copies count samples of the source from sample start on into the writer as CD audio: two
// channels, a mono source on both. False when the source could not be read or the writer refused.
bool copyAsCDAudio (juce::AudioFormatReader& source, juce::AudioFormatWriter& target, juce::int64 start,
                    juce::int64 count);
} // namespace SampleLayout
