#pragma once

#include "drive/IDevice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

// Copies the audio programme of a disc, from address 0 to the end of its audio session, into one
// 16-bit stereo 44.1 kHz WAV file, in raw reads of up to 26 blocks into one buffer. A copy that
// does not end in success leaves no file behind.
class DiscAudioCopy
{
public:
    static constexpr int blocksPerRead = 26;

    DiscAudioCopy (IDevice& device, juce::File target);
    ~DiscAudioCopy();

    // Creates the file and its writer; false when either cannot be made.
    bool createFile();

    enum class Result
    {
        complete,
        failed, // a read failed: failedAddress tells the first block that could not be read
        stopped
    };

    // Reads blocks 0 to blocks - 1, telling the progress (0..1) after every read. The copy stops
    // when stopRequested says so.
    Result copy (int blocks, const std::function<bool()>& stopRequested,
                 const std::function<void (double)>& progressChanged);

    // Closes the file: kept after a complete copy, removed otherwise.
    void finish (bool keep);

    int failedAddress = -1;

private:
    int firstUnreadableBlock (int address, int count);

    IDevice& device;
    const juce::File target;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::HeapBlock<std::uint8_t> buffer;
};
