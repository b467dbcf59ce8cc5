#pragma once

#include "drive/DiscReader.h"

#include <memory>

// An audio CD in a real drive, read through libcdio: the table of contents, the codes and the
// CD-Text from the drive, pregaps and index points 2 and above from the Q sub-channel, and the
// audio through paranoia's jitter and error correction. Errors that paranoia cannot correct fail
// the read instead of reaching the copy as silence or noise.
//
// libcdio opens CUE/BIN images through the same calls, which lets the tests run this reader where
// no drive exists (images carry no sub-channel: their pregaps come from the sheet through libcdio).
class LibcdioDrive : public DiscReader
{
public:
    explicit LibcdioDrive (juce::String source);
    ~LibcdioDrive() override;

    // The device paths of the machine's optical drives.
    static juce::StringArray findDrives();

    // Whether the drive holds a CD with a table of contents, asked afresh.
    bool hasWrittenCD();

    bool readSessionInformation (SessionInformation& information) override;
    std::optional<CDSession> readSessionLayout (int session) override;
    bool readRaw (int address, int blockCount, void* destination) override;
    std::unique_ptr<ICDText> readCDText() override;

private:
    struct Handles;

    bool open();
    bool openParanoia();
    void close();

    const juce::String source;
    std::unique_ptr<Handles> handles;
    int nextAddress = -1;
};
