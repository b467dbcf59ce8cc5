#pragma once

#include "disc/CDItem.h"
#include "drive/IAudioCD.h"

#include <functional>

// The data session of an Enhanced CD's test CD: the disc's ISO image copied into the burn's
// temporary folder and relocated to the address where the session starts on the drive's disc, and
// the writer that puts it there track-at-once. The placement belongs to one drive: another drive's
// disc starts the session elsewhere, so a new drive prepares it again.
class TestCDDataSession
{
public:
    bool isPrepared() const { return writer != nullptr; }
    // Forgets the writer and the placement; the copied image stays until it is made again.
    void reset() { writer.reset(); }

    // Copies the image of the disc's data track for the drive; status names the file being written.
    // Empty when the session is ready, else the reason.
    juce::String prepare (const CDItem& disc, IDevice& drive, const juce::File& temporaryFolder,
                          IDataDiscCallback14& callback, const std::function<void (const juce::String&)>& status);

    bool hasImage() const { return image != juce::File() && image.existsAsFile(); }
    // Writes the image; on failure the writer tells why.
    bool write() { return writer->writeImage (image); }
    IDataDisc* getWriter() const { return writer.get(); }

private:
    std::unique_ptr<IDataDisc> writer;
    juce::File image;
};
