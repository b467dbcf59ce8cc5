#pragma once

#include <juce_core/juce_core.h>

// Whether an audio file can safely be handed to the audio readers, and whether it really holds all
// the audio its header announces. The readers trust the sizes and counts they find, and fill a
// missing end with silence without a word; a master must never take that silence for music.
namespace AudioFileCheck
{
enum class Container
{
    wav,
    aiff,
    flac
};

// False when a chunk runs past the end of the file, a count does not fit its chunk, or a length is
// negative or absurd. FLAC files are left to the FLAC decoder, which checks its own structures.
bool hasSoundStructure (const juce::File& file, Container container);

bool holdsAnnouncedAudio (const juce::File& file, Container container, juce::int64 lengthInSamples, int numChannels,
                          int bitsPerSample);
} // namespace AudioFileCheck
