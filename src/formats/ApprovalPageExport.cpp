/*
 * Writes a master's approval page as a job. run refuses when the target folder or its .zip already
 * exists, then runs the job behind a cancellable window and reports how it ended. work calls
 * writePage, which builds the page, the FLAC audio and the level PNG in a hidden sibling folder
 * and gives that folder its real name only when all of it is written. encodeAudio reads the audio
 * image once, in blocks, and hands each block to an MD5 tee, to the level overview and to the FLAC
 * encoder, then compares the digest with the master's checksum. The first reason given to fail is
 * kept in failure, and done records success; writePage resets both each time it starts.
 */
#include "formats/ApprovalPageExport.h"

#include "formats/BackgroundMD5.h"
#include "formats/FlacDiscEncoder.h"

namespace
{
constexpr int readBlock = 1 << 18;
constexpr size_t streamBuffer = 1 << 18;
constexpr int bytesPerSample = 4;
// Bytes in one CD audio sector. The image must be exactly the running time in sectors times this:
// 2 sectors means 4704 bytes.
constexpr juce::int64 bytesPerFrame = 2352;

// Takes every byte and keeps none: the checksum is taken on the way through.
class DiscardingStream : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    // Counts every byte accepted, so getPosition reports how much has passed through.
    juce::int64 getPosition() override { return position; }
    bool write (const void*, size_t bytes) override
    {
        position += (juce::int64) bytes;
        return true;
    }

private:
    juce::int64 position = 0;
};

bool streamOk (juce::FileOutputStream& out)
{
    // Flushing first lets a buffered write error show up in getStatus before it is read.
    out.flush();
    return out.getStatus().wasOk();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::FileOutputStream out (file);
    // The chain short-circuits: nothing is encoded into a stream that failed to open, and the
    // flush check runs only once the PNG writer has succeeded.
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out) && streamOk (out);
}
} // namespace

ApprovalPageExport::ApprovalPageExport (ApprovalPage::Master masterToShow, const juce::File& setFolder,
                                        const juce::File& targetFolder, bool withZip)
    : Job ("Approval page", "The approval page is being written."), master (std::move (masterToShow)),
      audioImage (setFolder.getChildFile (master.checksums.audioImageName)), target (targetFolder), zip (withZip)
{
}

bool ApprovalPageExport::run (JobStarter& starter)
{
    auto& ui = UserInteraction::current();
    // Refuses before any work starts, so an existing folder or .zip is never replaced or merged
    // into.
    if (target.exists() || (zip && zipFile().exists()))
    {
        ui.showError ("The folder " + target.getParentDirectory().getFullPathName() + " already holds "
                      + (target.exists() ? target.getFileName() : zipFile().getFileName())
                      + ": choose another folder.");
        return false;
    }

    const auto window = JobWindowOptions::cancellableExport();

    const auto result = runJob (starter, *this, window, ui);
    if (result == JobResult::succeeded)
        return true;
    // Nothing is told for a job that never started or was abandoned.
    if (result == JobResult::notRun || wasAbandoned())
        return false;

    // A stop, or an ending that left no reason, is shown as a user abort rather than as an error.
    if (result == JobResult::cancelled || failure.isEmpty())
        ui.showMessage (MessageIcon::warning, "Ready", "User abort.", "OK");
    else
        ui.showError ("The approval page could not be written to " + target.getFullPathName() + ".\n\n" + failure);
    return false;
}

JobResult ApprovalPageExport::work (JobProgress& progress)
{
    writePage (progress);
    if (done)
        return JobResult::succeeded;
    // Without done, shouldStop tells a Cancel apart from a failure recorded through fail.
    return shouldStop() ? JobResult::cancelled : JobResult::failed;
}

void ApprovalPageExport::writePage (JobProgress& progress)
{
    // Reset so that running the job again does not report the previous outcome.
    done = false;
    failure.clear();
    // The folder is named after the target, with a leading dot and ".partial", beside it, so the
    // final move stays in the same parent folder.
    const auto staging = target.getSiblingFile ("." + target.getFileName() + ".partial");
    // Removes whatever an earlier interrupted attempt left behind.
    staging.deleteRecursively();
    if (! staging.createDirectory())
    {
        fail ("The folder could not be made there.");
        return;
    }

    juce::Image levels;
    // Each step runs only if the one before it succeeded. fail returns false, so a failed write
    // ends the chain with its reason recorded.
    const auto pageWritten = encodeAudio (staging, progress, levels)
                             && (writePng (levels, staging.getChildFile (ApprovalPage::levelsName))
                                 || fail ("The level overview could not be written."))
                             && (staging.getChildFile (ApprovalPage::pageName)
                                     .replaceWithText (ApprovalPage::html (master), false, false, "\n")
                                 || fail ("The page could not be written."));

    // A Cancel that comes after the page is written still stops the target from being made.
    if (pageWritten && ! progress.shouldExit()
        && (staging.moveFileTo (target) || fail ("The folder could not be named.")))
    {
        // A failed .zip removes the newly named folder as well, so a failure leaves neither
        // behind.
        done = ! zip || writeZip (target, progress);
        if (! done)
            target.deleteRecursively();
    }
    // Runs on every path out of this method.
    staging.deleteRecursively();
}

// Keeps only the first reason, so a later and vaguer failure cannot hide the cause. It always
// returns false so that it can end an && chain.
bool ApprovalPageExport::fail (const juce::String& reason)
{
    if (failure.isEmpty())
        failure = reason;
    return false;
}

// The audio image streams once through the checksum, the encoder and the level overview.
bool ApprovalPageExport::encodeAudio (const juce::File& staging, JobProgress& progress, juce::Image& levels)
{
    const auto name = master.checksums.audioImageName;
    juce::FileInputStream in (audioImage);
    const auto size = in.openedOk() ? in.getTotalLength() : -1;
    if (size < 0)
        return fail ("The audio image " + name + " could not be read.");
    if (size != master.sheet.totalTime.getTimeInFrames() * bytesPerFrame)
        return fail ("The audio image " + name + " does not hold the disc as its PQ descriptor lays it out.");

    juce::FileOutputStream out (staging.getChildFile (ApprovalPage::audioName), streamBuffer);
    if (! out.openedOk())
        return fail ("The audio file could not be made.");

    const auto& sheet = master.sheet;
    // The encoder is given the byte count divided by 4, plus three tags: album, artist, and a
    // description that carries the image's expected MD5.
    FlacDiscEncoder encoder (
        out, size / bytesPerSample,
        { "ALBUM=" + sheet.title, "ARTIST=" + sheet.performer,
          "DESCRIPTION=" + name + " of " + sheet.masterName + ", MD5 " + master.checksums.audioImageDigest });
    if (! encoder.isReady())
        return fail ("The FLAC encoder could not be started.");

    BackgroundMD5 digest;
    // The tee's target throws the bytes away, so the image is hashed without keeping a second
    // copy.
    auto hashed = digest.writeThrough (std::make_unique<DiscardingStream>());
    LevelOverview overview (ApprovalPage::trackSpans (master));
    juce::HeapBlock<char> buffer ((size_t) readBlock);

    progress.setStatusMessage ("Writing " + ApprovalPage::audioName + "...");
    for (juce::int64 read = 0; read < size;)
    {
        if (progress.shouldExit())
            return false;
        // The last block may be shorter. With 600000 bytes, the reads are 262144, 262144 and
        // 75712.
        const auto wanted = (int) juce::jmin ((juce::int64) readBlock, size - read);
        if (in.read (buffer.get(), wanted) != wanted)
            return fail ("The audio image " + name + " could not be read.");
        hashed->write (buffer.get(), (size_t) wanted);
        overview.add (buffer.get(), (size_t) wanted);
        if (! encoder.write (buffer.get(), (size_t) wanted))
            return fail ("The audio file could not be written: " + out.getStatus().getErrorMessage());
        read += wanted;
        // The audio fills at most 95 % of the progress bar.
        progress.setProgress (0.95 * (double) read / (double) size);
    }

    // Destroying the tee hands its last partial block to the hashing. Calling digest.finish before
    // this would miss those bytes.
    hashed.reset();
    if (! encoder.finish() || ! streamOk (out))
        return fail ("The audio file could not be written: " + out.getStatus().getErrorMessage());
    // This is checked only after the whole image has passed through. On a mismatch, no PNG or page
    // is written.
    if (digest.finish() != master.checksums.audioImageDigest)
        return fail ("The audio image " + name + " does not match its checksum " + master.checksums.audioImageDigest
                     + ": the master is damaged.");

    progress.setStatusMessage ("Writing " + ApprovalPage::pageName + "...");
    levels = overview.draw();
    return true;
}

bool ApprovalPageExport::writeZip (const juce::File& folder, JobProgress& progress)
{
    progress.setStatusMessage ("Writing " + zipFile().getFileName() + "...");
    juce::ZipFile::Builder builder;
    for (const auto& name : { ApprovalPage::pageName, ApprovalPage::levelsName, ApprovalPage::audioName })
        builder.addFile (folder.getChildFile (name), name == ApprovalPage::audioName ? 0 : 9,
                         folder.getFileName() + "/" + name);

    // A hidden temporary file beside the .zip's name. Only a complete archive is moved onto that
    // name.
    const juce::TemporaryFile temporary (zipFile(), juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the temporary file is moved into place.
        juce::FileOutputStream out (temporary.getFile(), streamBuffer);
        double share = 0.0;
        if (! out.openedOk() || ! builder.writeToStream (out, &share) || ! streamOk (out))
            return fail ("The .zip file could not be written: " + out.getStatus().getErrorMessage());
    }
    return temporary.overwriteTargetFileWithTemporary() || fail ("The .zip file could not be moved into place.");
}
