#include "drive/DiscAudioCopy.h"

#include "formats/CDAudioBytes.h"

namespace
{
constexpr int streamBufferBytes = 32768;

// The header has the room JUCE's WAV writer leaves in it, as copies have always had.
constexpr int reservedHeaderBytes = 52;
} // namespace

DiscAudioCopy::DiscAudioCopy (IDevice& deviceToRead, juce::File targetFile)
    : device (deviceToRead), target (std::move (targetFile))
{
}

DiscAudioCopy::~DiscAudioCopy() { finish (false); }

bool DiscAudioCopy::createFile()
{
    target.deleteFile();
    audioBytes = 0;
    file = std::make_unique<juce::FileOutputStream> (target, streamBufferBytes);
    if (! file->failedToOpen() && writeHeader())
        return true;

    file.reset();
    target.deleteFile();
    return false;
}

bool DiscAudioCopy::writeHeader()
{
    const auto header = CDAudioBytes::wavHeader (audioBytes, reservedHeaderBytes);
    return file->setPosition (0) && file->write (header.getData(), header.getSize());
}

DiscAudioCopy::Result DiscAudioCopy::copy (int blocks, const std::function<bool()>& stopRequested,
                                           const std::function<void (double)>& progressChanged)
{
    buffer.malloc ((size_t) blocksPerWrite * DiscUnits::blockBytes);

    for (int address = 0; address < blocks;)
    {
        const int count = juce::jmin (blocksPerWrite, blocks - address);
        if (const auto result = readIntoBuffer (address, count, stopRequested); result != Result::complete)
            return result;

        const auto bytes = (size_t) count * DiscUnits::blockBytes;
        if (! file->write (buffer.get(), bytes))
        {
            failedAddress = address;
            return Result::failed;
        }
        audioBytes += (juce::int64) bytes;

        address += count;
        progressChanged ((double) address / blocks);
    }
    return Result::complete;
}

DiscAudioCopy::Result DiscAudioCopy::readIntoBuffer (int address, int count, const std::function<bool()>& stopRequested)
{
    for (int done = 0; done < count;)
    {
        const int blocks = juce::jmin (blocksPerRead, count - done);
        if (! device.readRaw (address + done, blocks, buffer.get() + (size_t) done * DiscUnits::blockBytes))
        {
            if (stopRequested())
                return Result::stopped;
            failedAddress = firstUnreadableBlock (address + done, blocks);
            return Result::failed;
        }
        if (stopRequested())
            return Result::stopped;
        done += blocks;
    }
    return Result::complete;
}

int DiscAudioCopy::firstUnreadableBlock (int address, int count)
{
    for (int block = address; block < address + count; ++block)
        if (! device.readRaw (block, 1, buffer.get()))
            return block;
    return address;
}

void DiscAudioCopy::finish (bool keep)
{
    if (file == nullptr)
        return;

    if (keep)
        writeHeader(); // with the sizes, now known
    file.reset();
    if (! keep)
        target.deleteFile();
}
