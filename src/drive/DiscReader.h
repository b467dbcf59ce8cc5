#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// What a drive reads from an audio CD, whichever kind of drive it is: a disc image or a real drive.
// Addresses count 2,352-byte blocks, track 1 index 1 at 0.

struct TrackReading
{
    int pregapStart = 0, start = 0, end = 0; // end is the track's last block
    juce::String isrc;
    std::vector<int> indexOffsets; // index points 2, 3, ... as blocks from start
};

struct SessionReading
{
    bool dataSession = false;
    juce::String mcn;
    std::vector<TrackReading> tracks;
};

struct TrackTexts
{
    juce::String title, performer, songwriter, composer, arranger, message;
};

struct CDTextReading
{
    int languageCode = 0;
    juce::String genre; // the genre code as decimal text; empty when none
    std::vector<TrackTexts> tracks; // [0] the disc, [k] track k
};

class DiscReader
{
public:
    static constexpr int blockBytes = 2352;

    virtual ~DiscReader() = default;

    // The number of the last session; nothing when it cannot be read.
    virtual std::optional<int> readSessionCount() = 0;
    virtual std::optional<SessionReading> readSession (int session) = 0;

    // Reads `blocks` blocks from `address` into `destination` as 16-bit little-endian stereo
    // samples, exactly as on the disc; false when any of them could not be read exactly.
    virtual bool readAudio (int address, int blocks, std::uint8_t* destination) = 0;

    virtual std::optional<CDTextReading> readCDText() = 0;

    // Why the last read failed, in words for the user.
    juce::String getErrorText() const { return errorText; }

protected:
    bool fail (const juce::String& text)
    {
        errorText = text;
        return false;
    }

    juce::String errorText;
};
