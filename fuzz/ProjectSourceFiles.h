#pragma once

#include <juce_core/juce_core.h>

// The source files that the project seeds name, relative to the project file's folder: the seed
// writer and the project target make the same bytes, so that a seed's sources are found unchanged.
namespace ProjectSourceFiles
{
const juce::String projectName { "album.tavlo" };

// audio/one.wav (ends inside a frame), audio/two.aif and data/session.iso (an ISO 9660 volume).
juce::File firstAudio (const juce::File& folder);
juce::File secondAudio (const juce::File& folder);
juce::File dataSession (const juce::File& folder);

bool write (const juce::File& folder);
} // namespace ProjectSourceFiles
