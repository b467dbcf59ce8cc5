#include "drive/CopyJob.h"

#include "drive/CDTextPacks.h"
#include "drive/CopiedDisc.h"

CopyJob::CopyJob (juce::File folder, juce::String fileName)
    : Job ("Import in progress", "A CD is being copied."), targetFolder (std::move (folder)),
      audioFileName (std::move (fileName))
{
    addListener (this);
}

CopyJob::~CopyJob()
{
    if (isRunning())
        waitUntilEnded();
    removeListener (this);
}

void CopyJob::setDrive (IDevice& drive, int speed)
{
    jassert (! isRunning());
    device = &drive;
    readSpeed = speed;
}

JobResult CopyJob::work (JobProgress& progress)
{
    jassert (device != nullptr);
    return device != nullptr ? doRip (progress) : JobResult::failed;
}

// Quitting began as the copy ended: nobody takes it, so its audio file goes too.
void CopyJob::jobEnded (Job&)
{
    if (wasAbandoned() && copied)
    {
        copied = false;
        getAudioFile().deleteFile();
    }
}

// The bar follows the blocks written; reads need nothing more told.
void CopyJob::OnRead (int, int, int, unsigned) {}

juce::String CopyJob::replaceInvalidChars (juce::String text)
{
    bool replaced = false;
    auto result = CopiedDisc::replaceInvalidChars (text, replaced);
    charactersReplaced = charactersReplaced || replaced;
    return result;
}

void CopyJob::checkSuccess (IDevice* drive)
{
    const int code = drive->getErrorCode();
    if (code == DeviceError::none)
        return;

    if (code == DeviceError::system)
        noteError (juce::String::formatted ("System Error: 0x%06x", drive->getSystemError()));
    else
        noteError ("Device error:\n" + drive->getErrorText (code));
}

//==================================================================================================
JobResult CopyJob::doRip (JobProgress& progress)
{
    progress.setStatusMessage ("Reading TOC...");
    copied = false;
    charactersReplaced = false;
    device->setCallback (this);
    device->setReadSpeed (readSpeed != 0 ? readSpeed : device->getMaxReadSpeed());
    copy.reset();

    DiscAudioCopy audio (*device, getAudioFile());
    auto outcome = readDisc (audio, progress);
    device->setCallback (nullptr);
    if (outcome == Outcome::copied && shouldStop())
        outcome = Outcome::stopped;

    // Only a whole copy may stay: a part of a disc would pass for the disc.
    if (! audio.finish (outcome == Outcome::copied))
        outcome = writeFailed (audio);
    if (outcome == Outcome::failed)
        checkSuccess (device);
    else if (outcome == Outcome::stopped)
        note ({ MessageIcon::warning, "Ready!", "User abort." });

    copied = outcome == Outcome::copied;
    return copied ? JobResult::succeeded : (outcome == Outcome::stopped ? JobResult::cancelled : JobResult::failed);
}

CopyJob::Outcome CopyJob::readDisc (DiscAudioCopy& audio, JobProgress& progress)
{
    SessionInformation sessions;
    if (! device->readSessionInformation (sessions))
    {
        noteError ("Could not read session info.");
        return Outcome::failed;
    }
    if (sessions.lastSession == 0 || sessions.lastSession >= 3)
    {
        noteError (sessions.lastSession == 0 ? "No session found on the disc." : "Disc contains more than 2 sessions.");
        return Outcome::refused;
    }

    const auto layout = device->readSessionLayout (sessions.firstSession);
    if (shouldStop())
        return Outcome::stopped;
    if (! layout)
    {
        noteError ("Could not read session layout.");
        return Outcome::failed;
    }
    if (layout->isDataSession)
    {
        noteError ("No audio session.");
        return Outcome::refused;
    }

    CopiedDisc::addSession (copy, *layout, targetFolder.getFullPathName(), audioFileName,
                            [this] { return shouldStop(); });
    if (shouldStop())
        return Outcome::stopped;

    const auto outcome = copyAudio (audio, *layout, sessions.lastSession, progress);
    if (outcome != Outcome::copied)
        return outcome;

    if (device->supportsCDText())
        readCDText (progress);
    return shouldStop() ? Outcome::stopped : Outcome::copied;
}

// A full disk, say: not the disc's fault, so no word of its reading or of the drive.
CopyJob::Outcome CopyJob::writeFailed (const DiscAudioCopy& audio)
{
    noteError ("Error writing data.\n" + audio.writeFailure);
    return Outcome::writeFailed;
}

CopyJob::Outcome CopyJob::copyAudio (DiscAudioCopy& audio, const CDSession& session, int sessions,
                                     JobProgress& progress)
{
    if (! audio.createFile())
    {
        noteError ("Error creating file.");
        return Outcome::failed;
    }

    progress.setStatusMessage (sessions == 2 ? "Reading audio session..." : "Reading audio...");
    progress.setProgress (0.0);
    restartClock();

    const auto result = audio.copy (
        session.getEndAddress(), [this] { return shouldStop(); },
        [&progress] (double done) { progress.setProgress (done); });

    if (result == DiscAudioCopy::Result::stopped)
        return Outcome::stopped;
    if (result == DiscAudioCopy::Result::writeFailed)
        return writeFailed (audio);
    if (result == DiscAudioCopy::Result::failed)
    {
        // Where the disc could not be read, as the table shows it (track 1 index 1 at 00:02:00).
        const auto where = CDDuration (audio.failedAddress + DiscUnits::leadInPregapBlocks).toString();
        noteError ("Reading CD audio failed.\nThe audio of track "
                   + juce::String (CopiedDisc::trackAt (session, audio.failedAddress)) + " at " + where
                   + " could not be read exactly.");
        return Outcome::failed;
    }
    return Outcome::copied;
}

void CopyJob::readCDText (JobProgress& progress)
{
    progress.setStatusMessage ("Reading CD Text...");

    const auto text = device->readCDText();
    if (text == nullptr)
    {
        noteWarning ("No CD-Text on the disk or CD-Text unaware drive.");
        return;
    }

    takeDiscTexts (copy, *text, [this] (const juce::String& t) { return replaceInvalidChars (t); });
    if (charactersReplaced)
        noteWarning ("Non ISO 8859-1 character(s) found in CD text! They will be replaced by a question mark (?).");
}

//==================================================================================================
void CopyJob::takeCopy (CDItem& disc) const
{
    jassert (copied);
    disc.copyDiscFieldsFrom (copy);
    disc.pregapItem->isrc = copy.pregapItem->isrc;
    for (const auto* row : copy.items)
        disc.items.add (disc.createItem (*row));
}
