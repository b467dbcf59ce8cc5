#include "formats/DDPWriter.h"

#include "disc/RawAudioFormat.h"
#include "formats/BackgroundMD5.h"
#include "formats/DDPChecksums.h"
#include "formats/DDPCipher.h"
#include "formats/DDPRecords.h"
#include "formats/DiscAudioWriter.h"
#include "formats/ISOfile.h"

namespace
{
constexpr size_t streamBuffer = 32768;

// Pushes what the stream buffered to the disk; false when any write to it has failed.
bool finish (juce::OutputStream& out)
{
    out.flush();
    auto* file = dynamic_cast<juce::FileOutputStream*> (&out);
    return file == nullptr || file->getStatus().wasOk();
}

bool writeAll (juce::OutputStream& out, const void* data, size_t size)
{
    return out.write (data, size) && finish (out);
}

// The audio image's writer. Its stream, which writes and checksums, reads the bytes of sources stored as the image
// stores them itself, straight into the blocks it writes and hashes.
class AudioImageWriter : public RawAudioFormatWriter
{
public:
    using RawAudioFormatWriter::RawAudioFormatWriter;

    bool writeFromStream (juce::InputStream& in, juce::int64 numBytes) override
    {
        if (! accepts (numBytes))
            return false;

        const auto taken = output->writeFromInputStream (in, numBytes);
        count (taken, taken < numBytes && ! in.isExhausted());
        return taken == numBytes;
    }
};

// The audio image's file, unbuffered (the checksumming stream hands it whole blocks). Unlike juce::FileOutputStream's,
// its flush does not sync the file to the disk: a sync stops the writing until the disk has every byte written so
// far, and the checksumming with it once it has caught up. On an 80-minute image syncs after every track cost about
// a fifth of the export's time, and so did one sync at the end. A failed write still shows at once.
class UnsyncedFileStream : public juce::OutputStream
{
public:
    explicit UnsyncedFileStream (const juce::File& target) : file (target, 0) {}

    bool failedToOpen() const { return file.failedToOpen(); }
    bool wasOk() const { return file.getStatus().wasOk(); }

    void flush() override {}
    bool setPosition (juce::int64 position) override { return file.setPosition (position); }
    juce::int64 getPosition() override { return file.getPosition(); }
    bool write (const void* data, size_t size) override { return file.write (data, size); }

private:
    juce::FileOutputStream file; // unbuffered: every write goes straight to the system
};
} // namespace

DDPWriter::DDPWriter (CDItem& discToWrite, const juce::File& outputFolder, bool writeCDText,
                      const juce::BlowFish* runCipher)
    : disc (discToWrite), folder (outputFolder), withCDText (writeCDText), cipher (runCipher),
      lastTrack (disc.items.isEmpty() ? 0 : disc.items.getLast()->trackNumber)
{
}

juce::String DDPWriter::audioImageName() const
{
    return hasDataSession() ? DDPRecords::firstImageName : DDPRecords::audioImageName;
}

bool DDPWriter::write (JobProgress& progress)
{
    if (disc.items.isEmpty())
        return false;

    const bool written = writeAudioImage (progress) && ! progress.shouldExit() && writeDataImage (progress)
                         && ! progress.shouldExit() && writeControlFiles (progress) && ! progress.shouldExit()
                         && writeChecksums (progress) && ! progress.shouldExit();

    if (! written)
        removeWrittenFiles (! progress.shouldExit());

    return written;
}

//==================================================================================================
bool DDPWriter::writeAudioImage (JobProgress& progress)
{
    const auto steps = (double) (lastTrack + (hasDataSession() ? 1 : 0));
    DiscAudioWriter audio (disc);
    audioImageDigest = std::make_unique<BackgroundMD5>();

    auto file = std::make_unique<UnsyncedFileStream> (fileNamed (audioImageName()));
    if (file->failedToOpen())
        return false;

    const auto& fileStream = *file;
    AudioImageWriter writer (audioImageDigest->writeThrough (std::move (file)).release(), 44100.0, 2u);

    for (int track = 1; track <= lastTrack; ++track)
    {
        if (progress.shouldExit())
            return false;

        progress.setProgress ((track - 1) / steps);
        progress.setStatusMessage ("Writing image...");
        if (! audio.writeTrack (track, writer))
            return false;
    }

    return writer.flush() && fileStream.wasOk() && ! progress.shouldExit();
}

//==================================================================================================
bool DDPWriter::writeDataImage (JobProgress& progress)
{
    if (! hasDataSession())
        return true;

    const auto image = fileNamed (DDPRecords::dataImageName);
    progress.setStatusMessage ("Writing " + DDPRecords::dataImageName + "...");
    progress.setProgress (lastTrack / (double) (lastTrack + 1));

    for (const auto* item : disc.dataItems)
    {
        if (item->indexNumber == 0)
        {
            auto stream = image.createOutputStream (streamBuffer);
            juce::MemoryBlock zeros ((size_t) DDPRecords::dataSectorSize, true);
            if (stream == nullptr || stream->failedToOpen())
                return false;

            for (int sector = 0; sector < item->duration.getTimeInFrames(); ++sector)
                if (! stream->write (zeros.getData(), zeros.getSize()))
                    return false;

            if (! finish (*stream))
                return false;
            continue;
        }

        ISOfile source (item->getFullPath());
        if (! source.writeISO (image.getFullPathName(),
                               (juce::int64) item->fileOffset.getTimeInFrames() * DDPRecords::dataSectorSize))
        {
            UserInteraction::current().showError (source.getLastError());
            return false;
        }

        // The image's sector addresses count from the disc's sector 0, which lies at frame 150;
        // they must match where the image itself starts on the disc, whatever its pregap.
        const auto wanted = (juce::int64) (item->startTime.getTimeInFrames() - 150) * DDPRecords::dataSectorSize;
        const auto displacement = source.getISOoffset();
        if (displacement != wanted)
        {
            ISOfile target (image.getFullPathName());
            if (displacement < 0 || ! target.modifyISOoffset (displacement - wanted))
            {
                UserInteraction::current().showError (displacement < 0 ? source.getLastError() : target.getLastError());
                return false;
            }
        }
    }

    return true;
}

//==================================================================================================
bool DDPWriter::writeEnciphered (const juce::String& fileName, const juce::String& text)
{
    juce::MemoryBlock block (text.toRawUTF8(), (size_t) text.length());
    plainDigests.set (fileName, juce::MD5 (block).toHexString());
    if (cipher != nullptr)
        DDPCipher::encipher (block.getData(), block.getSize(), *cipher);

    const auto file = fileNamed (fileName);
    auto stream = file.createOutputStream (streamBuffer);
    return stream != nullptr && ! stream->failedToOpen() && writeAll (*stream, block.getData(), block.getSize());
}

bool DDPWriter::writeControlFiles (JobProgress& progress)
{
    progress.setProgress (-1.0);

    progress.setStatusMessage ("Writing PQDESCR...");
    const auto pq = DDPRecords::pqDescriptor (disc);
    if (! writeEnciphered (DDPRecords::pqFileName, pq))
        return false;

    std::optional<juce::int64> cdTextBytes;
    if (withCDText)
    {
        progress.setStatusMessage ("Writing CDTEXT.BIN...");
        const auto cdText = fileNamed (DDPRecords::cdTextFileName);
        if (! disc.exportCDText (cdText.getFullPathName()))
            return false;
        cdTextBytes = cdText.getSize();
    }

    progress.setStatusMessage ("Writing DDPMS...");
    const DDPRecords::ImageEntry audio { audioImageName(),
                                         fileNamed (audioImageName()).getSize() / DDPRecords::audioSectorSize, 0 };
    std::optional<DDPRecords::ImageEntry> data;
    if (hasDataSession())
        data = DDPRecords::ImageEntry { DDPRecords::dataImageName,
                                        fileNamed (DDPRecords::dataImageName).getSize() / DDPRecords::dataSectorSize,
                                        disc.dataItems.getFirst()->startTime.getTimeInFrames() };

    if (! writeEnciphered (DDPRecords::mapFileName, DDPRecords::mapText (cdTextBytes, pq.length(), audio, data)))
        return false;

    progress.setStatusMessage ("Writing DDPID...");
    return writeEnciphered (DDPRecords::idFileName, DDPRecords::idText (disc.mcn, hasDataSession()));
}

bool DDPWriter::writeChecksums (JobProgress& progress)
{
    progress.setProgress (-1.0);
    progress.setStatusMessage ("Calculating MD5 checksums...\r\n\r\n(this can take a while)");

    juce::String lines;
    const auto addLine = [&] (const juce::String& digest, const juce::String& name)
    { lines << DDPChecksums::lineFor (digest, name); };

    for (const auto& name : { DDPRecords::idFileName, DDPRecords::mapFileName, DDPRecords::pqFileName })
        if (fileNamed (name).existsAsFile())
            addLine (plainDigests[name], name);

    juce::StringArray storedFiles { audioImageName() };
    if (hasDataSession())
        storedFiles.add (DDPRecords::dataImageName);
    storedFiles.add (DDPRecords::cdTextFileName);

    for (const auto& name : storedFiles)
    {
        const auto file = fileNamed (name);
        if (! file.existsAsFile())
            continue;

        const auto digest = digestOf (file);
        if (digest.isEmpty() || progress.shouldExit())
            return false;
        addLine (digest, name);
    }

    auto stream = fileNamed (DDPRecords::checksumFileName).createOutputStream (streamBuffer);
    return stream != nullptr && ! stream->failedToOpen()
           && writeAll (*stream, lines.toRawUTF8(), lines.getNumBytesAsUTF8());
}

juce::String DDPWriter::digestOf (const juce::File& file)
{
    // The audio image was checksummed while it was written; that holds as long as the file is what
    // was written into it.
    if (file == fileNamed (audioImageName()) && audioImageDigest != nullptr
        && audioImageDigest->getTotalBytes() == file.getSize())
        return audioImageDigest->finish();

    return BackgroundMD5::ofFile (file);
}

//==================================================================================================
void DDPWriter::removeWrittenFiles (bool tellUser)
{
    // While the window that waits for this job is being dismissed, nobody is there to answer a
    // message box: the user already reads "User abort.".
    auto& ui = UserInteraction::current();
    if (tellUser)
        ui.showError ("Error creating file(s), all generated files will be deleted.");

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (! file.deleteFile() && tellUser)
            ui.showError ("Error deleting file(s), clean up manually.");
}
