#pragma once

#include "drive/DiscLayout.h"
#include "drive/ICDText.h"

#include <memory>
#include <optional>

// The reading side of a drive, whichever kind it is: a disc image or a real drive. The drives of
// the engine hand their reading to one of these. Addresses count 2,352-byte blocks, track 1 index 1
// at 0.
class DiscReader
{
public:
    static constexpr int blockBytes = DiscUnits::blockBytes;

    virtual ~DiscReader() = default;

    virtual bool readSessionInformation (SessionInformation& information) = 0;
    virtual std::optional<CDSession> readSessionLayout (int session) = 0;

    // Reads blocks as 16-bit little-endian stereo samples, exactly as on the disc; false when any
    // of them could not be read exactly.
    virtual bool readRaw (int address, int blockCount, void* destination) = 0;

    // Where blocks from address on lie unchanged in a file (at most maxBlocks of them), so that a copy
    // can let the system copy the bytes; none where the reader makes them (silence, a real drive).
    virtual std::optional<ImageFileRegion> findFileRegion (int, int) { return std::nullopt; }

    // Null when the disc has no CD-Text.
    virtual std::unique_ptr<ICDText> readCDText() = 0;

    // Why the last operation failed, in words for the user.
    juce::String getErrorText() const { return errorText; }

protected:
    bool fail (const juce::String& text)
    {
        errorText = text;
        return false;
    }

    juce::String errorText;
};
