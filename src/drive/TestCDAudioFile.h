#pragma once

#include "disc/CDItem.h"

#include <functional>

// The one WAV file (44.1 kHz, 16 bits, stereo) that holds the test CD's audio from the start of
// track 1's first pregap: written by the same writer as the DDP image, so that both hold the same
// samples.
namespace TestCDAudioFile
{
enum class Result
{
    written,
    stopped,
    sourceFailed, // the failure, naming the source, in sourceFailure
    writeFailed
};

// Renders the file track by track; progress hears the share done, shouldStop is asked after every
// track. Anything but written leaves no file behind.
Result render (CDItem& disc, const juce::File& target, const std::function<void (double)>& progress,
               const std::function<bool()>& shouldStop, juce::String& sourceFailure);
} // namespace TestCDAudioFile
