/*
 * Readies the data session of an Enhanced CD's test CD in a fixed order. It finds the data track's
 * first item, asks the drive for its next writable address and copies the ISO image from the
 * track's file offset into the temporary folder. It then shifts the copy's recorded offset to that
 * address, and only after that sets the image and the writer that burns it. write() depends on
 * prepare having set both.
 */
#include "drive/TestCDDataSession.h"

#include "formats/ISOfile.h"

namespace
{
// The item that starts the data track, or null.
const IndexItem* dataTrackOf (const CDItem& disc)
{
    // Only the item with index number 1 starts the track; data items with other index numbers are
    // skipped.
    for (const auto* item : disc.dataItems)
        if (item->indexNumber == 1)
            return item;
    return nullptr;
}
} // namespace

juce::String TestCDDataSession::prepare (const CDItem& disc, IDevice& drive, const juce::File& temporaryFolder,
                                         IDataDiscCallback14& callback,
                                         const std::function<void (const juce::String&)>& status)
{
    const auto* track = dataTrackOf (disc);
    if (track == nullptr)
        return "Image file for data session not found.";

    const auto source = track->folder + "/" + track->fileName;
    const auto target =
        temporaryFolder.getChildFile ("_tempiso" + juce::String::formatted ("%02d", track->trackNumber) + "_data.iso");
    status ("Writing " + target.getFileName() + "...");

    const auto startAddress = drive.getNextWritableAddress();
    // This is the byte position of the session on the drive's disc, in data sectors; for example,
    // address 1000 gives 1000 * dataSectorBytes.
    const auto wanted = (long long) startAddress * DiscUnits::dataSectorBytes;
    // This is the offset the source image itself records; the copy needs relocating only when it
    // differs from the wanted one.
    const auto displacement = ISOfile (source).getISOoffset();

    // A copy that failed, or could not be moved to where its session starts, is no image to burn.
    target.deleteFile();
    // A negative address stops the check before any copy is written, because the ||
    // short-circuits; the relocation step runs only when the offsets differ, and moves by
    // displacement - wanted.
    if (startAddress < 0
        || ! ISOfile (source).writeISO (target.getFullPathName(),
                                        (long long) track->fileOffset.getTimeInFrames() * DiscUnits::dataSectorBytes)
        || (displacement != wanted && ! ISOfile (target.getFullPathName()).modifyISOoffset (displacement - wanted)))
    {
        target.deleteFile();
        return "Error creating temporary file(s).";
    }

    // The image is remembered only once it is copied and placed, so hasImage never points at a
    // half-made file from this call.
    image = target;
    writer = std::make_unique<IDataDisc>();
    writer->setDevice (&drive);
    writer->setSettings (0, 1);
    writer->setCallback (&callback);
    // The writer starts the session at the same address the image was relocated to.
    writer->setSessionStartAddress (startAddress);
    if (! writer->setWriteMethod (WriteMethod::trackAtOnce))
        return "TAO recording mode not supported by drive.";

    // An empty string tells the caller the session is ready.
    return {};
}
