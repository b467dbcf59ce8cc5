#include "drive/DiscAudioCopy.h"

#include "drive/FileRangeCopy.h"
#include "formats/CDAudioBytes.h"

namespace
{
// The header is padded (with a JUNK chunk, which every WAV reader skips) to fill the first 64 KB, so
// that the samples start on a boundary of the kernel's copies: copied to such a boundary, in whole
// multiples of it, a disc image's bytes go in at the speed of a plain file copy; anywhere else the
// kernel splits every piece it copies into small pages and takes half as long again.
constexpr int headerBytes = 1 << 16;
constexpr int canonicalHeaderBytes = 44, junkChunkHeaderBytes = 8;
constexpr int reservedHeaderBytes = headerBytes - canonicalHeaderBytes - junkChunkHeaderBytes;
static_assert ((juce::int64) DiscAudioCopy::blocksPerFileCopy * DiscUnits::blockBytes % headerBytes == 0);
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
    // Unbuffered: every write is a whole run of blocks, and the kernel's copies go between them without a
    // flush, which would make the file system sync each time.
    file = std::make_unique<juce::FileOutputStream> (target, 0);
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
        // What the system could not copy is read the usual way, which names what went wrong.
        // Up to the next 64 KB boundary of the file, wherever the copy resumed after blocks read the usual way.
        auto count =
            copyFromImageFile (address, juce::jmin (blocksPerFileCopy - address % blocksPerFileCopy, blocks - address));
        if (count == 0)
        {
            count = juce::jmin (blocksPerWrite, blocks - address);
            if (const auto result = readAndWrite (address, count, stopRequested); result != Result::complete)
                return result;
        }

        audioBytes += (juce::int64) count * DiscUnits::blockBytes;
        address += count;
        progressChanged ((double) address / blocks);
        if (stopRequested())
            return Result::stopped;
    }
    return Result::complete;
}

int DiscAudioCopy::copyFromImageFile (int address, int maxBlocks)
{
    const auto region = device.findFileRegion (address, maxBlocks);
    if (! region)
        return 0;

    const auto position = file->getPosition();
    const auto bytes = (juce::int64) region->blocks * DiscUnits::blockBytes;
    const auto copied = FileRangeCopy::copy (region->file, region->offset, target, position, bytes);
    return file->setPosition (copied ? position + bytes : position) && copied ? region->blocks : 0;
}

DiscAudioCopy::Result DiscAudioCopy::readAndWrite (int address, int count, const std::function<bool()>& stopRequested)
{
    if (const auto result = readIntoBuffer (address, count, stopRequested); result != Result::complete)
        return result;

    if (! file->write (buffer.get(), (size_t) count * DiscUnits::blockBytes))
    {
        writeFailure = describeWriteFailure ((juce::int64) count * DiscUnits::blockBytes);
        return Result::writeFailed;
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

juce::String DiscAudioCopy::describeWriteFailure (juce::int64 bytes) const
{
    // A write that fills the disk ends short, without a reason from the system.
    if (target.getBytesFreeOnVolume() < bytes)
        return "There is not enough space on the disk.";

    const auto status = file->getStatus();
    return status.failed() ? status.getErrorMessage()
                           : "The file " + target.getFullPathName() + " could not be written.";
}

bool DiscAudioCopy::finish (bool keep)
{
    if (file == nullptr)
        return true;

    // The header is written again with the sizes, now known.
    const auto written = ! keep || writeHeader();
    if (! written)
        writeFailure = describeWriteFailure (headerBytes);
    file.reset();
    if (! keep || ! written)
        target.deleteFile();
    return written;
}
