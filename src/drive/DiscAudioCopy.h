#pragma once

#include "drive/IDevice.h"

#include <juce_core/juce_core.h>

#include <functional>

// Copies the audio programme of a disc, from address 0 to the end of its audio session, into one
// 16-bit stereo 44.1 kHz WAV file. The disc is read in raw reads of up to 26 blocks into one buffer
// that holds four such reads; the blocks go into the file as read (a disc holds its samples as such
// a file does), four reads at a time, as fewer, larger writes cost less. Where a disc image holds
// the blocks unchanged in a file, the system copies them from there without reading them through
// the program. A copy that does not end in success leaves no file behind.
class DiscAudioCopy
{
public:
    static constexpr int blocksPerRead = 26;
    static constexpr int blocksPerWrite = 4 * blocksPerRead;
    // About 10 MB: the most copied from an image file between two looks at progress and stopping.
    // Block addresses that are multiples of it lie on 64 KB boundaries of the file behind its header
    // (4096 blocks of 2352 bytes are 147 times 64 KB), where the copies from an image start and end.
    static constexpr int blocksPerFileCopy = 4096;

    DiscAudioCopy (IDevice& device, juce::File target);
    ~DiscAudioCopy();

    // Creates the file and writes its header; false when either fails.
    bool createFile();

    enum class Result
    {
        complete,
        failed, // a read failed: failedAddress tells the first block that could not be read
        writeFailed, // the file could not be written: writeFailure tells why
        stopped
    };

    // Reads blocks 0 to blocks - 1, telling the progress (0..1) after every write. The copy stops
    // when stopRequested says so.
    Result copy (int blocks, const std::function<bool()>& stopRequested,
                 const std::function<void (double)>& progressChanged);

    // Closes the file: kept after a complete copy, removed otherwise. False when the file was to be kept
    // but its header, which gives the sizes, could not be written: then it is removed too.
    bool finish (bool keep);

    int failedAddress = -1;
    juce::String writeFailure;

private:
    // How many blocks from address on the system copied from an image file (0: none).
    int copyFromImageFile (int address, int maxBlocks);
    Result readAndWrite (int address, int count, const std::function<bool()>& stopRequested);
    Result readIntoBuffer (int address, int count, const std::function<bool()>& stopRequested);
    int firstUnreadableBlock (int address, int count);
    bool writeHeader();
    // Why the file could not take `bytes` more, in words for the user.
    juce::String describeWriteFailure (juce::int64 bytes) const;

    IDevice& device;
    const juce::File target;
    std::unique_ptr<juce::FileOutputStream> file;
    juce::int64 audioBytes = 0;
    juce::HeapBlock<std::uint8_t> buffer;
};
