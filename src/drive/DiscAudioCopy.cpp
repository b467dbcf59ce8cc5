#include "drive/DiscAudioCopy.h"

namespace
{
constexpr int samplesPerBlock = DiscUnits::blockBytes / 4;
constexpr int streamBufferBytes = 32768;
} // namespace

DiscAudioCopy::DiscAudioCopy (IDevice& deviceToRead, juce::File targetFile)
    : device (deviceToRead), target (std::move (targetFile))
{
}

DiscAudioCopy::~DiscAudioCopy() { finish (false); }

bool DiscAudioCopy::createFile()
{
    target.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (target, streamBufferBytes);
    if (stream->failedToOpen())
        return false;

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        target.deleteFile();
        return false;
    }
    stream.release(); // the writer owns it now
    return true;
}

DiscAudioCopy::Result DiscAudioCopy::copy (int blocks, const std::function<bool()>& stopRequested,
                                           const std::function<void (double)>& progressChanged)
{
    buffer.malloc ((size_t) blocksPerRead * DiscUnits::blockBytes);

    // Integer samples for JUCE's writer: the left and right 16-bit values of each block, unpacked
    // into the top bits as the writer expects them.
    juce::HeapBlock<int> left (blocksPerRead * samplesPerBlock), right (blocksPerRead * samplesPerBlock);
    const int* channels[] = { left.get(), right.get(), nullptr };

    for (int address = 0; address < blocks;)
    {
        const int count = juce::jmin (blocksPerRead, blocks - address);
        if (! device.readRaw (address, count, buffer.get()))
        {
            if (stopRequested())
                return Result::stopped;
            failedAddress = firstUnreadableBlock (address, count);
            return Result::failed;
        }
        if (stopRequested())
            return Result::stopped;

        const auto* bytes = buffer.get();
        for (int i = 0; i < count * samplesPerBlock; ++i, bytes += 4)
        {
            left[i] = (int) (std::int16_t) (bytes[0] | (bytes[1] << 8)) * 65536;
            right[i] = (int) (std::int16_t) (bytes[2] | (bytes[3] << 8)) * 65536;
        }
        if (! writer->write (channels, count * samplesPerBlock))
        {
            failedAddress = address;
            return Result::failed;
        }

        address += count;
        progressChanged ((double) address / blocks);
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
    const bool opened = writer != nullptr;
    writer.reset();
    if (opened && ! keep)
        target.deleteFile();
}
