#pragma once

#include "drive/IDevice.h"

// After a burn, reads the written disc back from the drive: where its table of contents starts each
// track, then the audio, sample for sample, against what was sent.
namespace ReadBackCheck
{
struct Outcome
{
    enum class Kind
    {
        matches,
        differs,
        unreadable
    };

    Kind kind = Kind::unreadable;
    int address = 0; // of the first differing block
    int track = 0; // that holds it
    juce::String text; // for the user
};

// audio is the WAV file whose samples start at address -150; session tells the tracks. Drives read
// from address 0 on.
Outcome compare (IDevice& device, const juce::File& audio, const CDSession& session,
                 const std::function<bool (double)>& progressAndGoOn);
} // namespace ReadBackCheck
