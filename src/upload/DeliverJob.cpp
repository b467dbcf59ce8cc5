#include "upload/DeliverJob.h"

#include "upload/DeliveryFailure.h"

#include <algorithm>

namespace
{
using Outcome = FTPSession::Outcome;

// The lines of the status shown while a file is sent.
juce::String sendingStatus (const juce::String& name, int index, size_t count)
{
    return "Uploading " + name + " (" + juce::String (index + 1) + " of " + juce::String ((int) count) + ")";
}

// The names listed in a question, the first few of a long list.
juce::String listOf (const juce::StringArray& names)
{
    constexpr int shown = 8;
    auto first = names;
    first.removeRange (shown, names.size());
    return first.joinIntoString (", ")
           + (names.size() > shown ? " and " + juce::String (names.size() - shown) + " more" : juce::String());
}

// A window that never asks a job to stop: clearing up after Cancel must not end at once.
class NeverStop : public JobProgress
{
public:
    void setProgress (double) override {}
    void setStatusMessage (const juce::String&) override {}
    bool shouldExit() const override { return false; }
};

const char* const threadName = "Upload";
const char* const activity = "The master is being uploaded.";
const char* const quitQuestion = "Stop the upload and quit?";
} // namespace

DeliverJob::DeliverJob (const PlantServer& plantServer, const DeliverySet& files, const juce::String& folder,
                        const juce::BlowFish* decipherWith)
    : Job (threadName, activity, quitQuestion), server (plantServer), set (files), jobFolder (folder),
      cipher (decipherWith), deliveryId (juce::Uuid().toString().substring (0, 16))
{
}

DeliverJob::DeliverJob (int timedStageMilliseconds)
    : Job (threadName, activity, quitQuestion), stageMilliseconds (timedStageMilliseconds)
{
}

std::unique_ptr<DeliverJob> DeliverJob::timedStage (int milliseconds)
{
    return std::unique_ptr<DeliverJob> (new DeliverJob (milliseconds));
}

bool DeliverJob::isPartialFileName (const juce::String& name)
{
    return name.startsWithChar ('.') && name.endsWith (".part") && name.length() > 6;
}

JobResult DeliverJob::work (JobProgress& progress)
{
    if (stageMilliseconds > 0)
        return runTimedStage (progress);

    result = Result::failed;
    declined = false;
    problem.clear();
    parts.clear();
    for (const auto& entry : set.files)
    {
        const auto name = entry.file.getFileName();
        parts.push_back ({ entry, name, "." + name + "." + deliveryId + ".part", nullptr });
    }

    FTPSession session (server, jobFolder, progress);
    if (! session.open())
        fail ("The transfer could not be prepared: " + session.whyItFailed());
    else
        result = deliver (session, progress);

    if (result != Result::delivered && partsMayExist)
        removeParts();

    switch (result)
    {
        case Result::delivered:
            return JobResult::succeeded;
        case Result::declined:
            declined = true;
            return JobResult::failed;
        case Result::failed:
            if (! shouldStop())
            {
                noteError (problem);
                return JobResult::failed;
            }
            break;
        case Result::notRun:
        case Result::cancelled:
        default:
            break;
    }
    note ({ MessageIcon::warning, "Ready!", "User abort." });
    return JobResult::cancelled;
}

// Without a plant server this build shows a transfer that sends nothing.
JobResult DeliverJob::runTimedStage (JobProgress& progress)
{
    progress.setStatusMessage ("Uploading to server...");
    constexpr int steps = 1000;
    for (int i = 0; i < steps; ++i)
    {
        if (shouldStop())
        {
            note ({ MessageIcon::warning, "Ready!", "User abort." });
            return JobResult::cancelled;
        }
        progress.setProgress ((double) i / steps);
        juce::Thread::sleep (stageMilliseconds / steps);
    }
    return JobResult::succeeded;
}

bool DeliverJob::replaceExistingMaster (const juce::StringArray& fileNames)
{
    return ask (MessageIcon::question, "Replace Master",
                "The plant's server already holds a master for job " + jobFolder + " (" + listOf (fileNames)
                    + "). Replace it?",
                "Replace", "Cancel");
}

DeliverJob::Result DeliverJob::deliver (FTPSession& session, JobProgress& progress)
{
    progress.setStatusMessage ("Connecting to the plant's server...");
    progress.setProgress (-1.0);

    juce::StringArray oldFiles, leftovers;
    if (! survey (session, progress, oldFiles, leftovers))
        return result;
    if (! oldFiles.isEmpty() && ! replaceExistingMaster (oldFiles))
        return shouldStop() ? Result::cancelled : Result::declined;

    juce::int64 bytesBefore = 0;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (const auto sent = sendFile (session, parts[i], (int) i, bytesBefore, progress); sent != Result::delivered)
            return sent;
        bytesBefore += parts[i].entry.size;
    }

    progress.setProgress (-1.0);
    progress.setStatusMessage ("Checking the master on the server...");
    for (auto& part : parts)
        if (const auto checked = checkOnServer (session, part, progress); checked != Result::delivered)
            return checked;

    return putInPlace (session, oldFiles, leftovers, progress);
}

// What the server offers to check files with, and what the job folder holds already: the files of
// an earlier master, and what deliveries that broke off left behind.
bool DeliverJob::survey (FTPSession& session, JobProgress& progress, juce::StringArray& oldFiles,
                         juce::StringArray& leftovers)
{
    juce::StringArray features;
    result = withRetries (session, "connecting", progress, [&] { return session.features (features); });
    if (result != Result::delivered)
        return false;
    check = ContentCheck::choose (features, server.readBack);

    std::vector<FTPSession::RemoteFile> files;
    result = withRetries (session, "looking into the job folder", progress, [&] { return session.list (files); });
    if (result != Result::delivered)
        return false;

    for (const auto& file : files)
        (isPartialFileName (file.name) ? leftovers : oldFiles).add (file.name);
    oldFiles.sortNatural();
    return true;
}

//==================================================================================================
DeliverJob::Result DeliverJob::sendFile (FTPSession& session, Part& part, int index, juce::int64 bytesBefore,
                                         JobProgress& progress)
{
    juce::FileInputStream stream (part.entry.file);
    if (! stream.openedOk() || (part.entry.enciphered && cipher == nullptr))
    {
        fail (part.entry.file.getFullPathName() + " could not be read.");
        return Result::failed;
    }

    const auto status = sendingStatus (part.name, index, parts.size());
    progress.setStatusMessage (status + "...");
    if (check.needsDigest())
        part.digest = std::make_unique<FileDigest> (
            check.method == ContentCheck::Method::readBack ? FileDigest::Algorithm::md5 : check.algorithm);

    auto& transfer = session.getListener();
    transfer.setUploadPlace (bytesBefore, set.totalBytes(), part.entry.enciphered ? cipher : nullptr);
    transfer.setUploadDigest (part.digest.get());
    rate.reset();
    transfer.setUploadProgress ([this, &progress, status] (juce::int64 sent) { reportRate (progress, status, sent); });

    // Resumes go on from what the server holds of this delivery's own file, never from more than
    // was handed over: a name of an earlier delivery, or an older master's file, never counts.
    juce::int64 handedOver = 0, offset = 0;
    auto outcome = Outcome::failed;
    for (int attempt = 0;; ++attempt)
    {
        if (attempt > 0)
        {
            progress.setStatusMessage (status + ", resuming (" + juce::String (attempt) + " of "
                                       + juce::String (server.resumeAttempts) + ")"
                                       + juce::String::fromUTF8 ("\u2026"));
            if (! pauseBeforeRetrying (progress))
                break;
            outcome = findResumePoint (session, part, handedOver, offset);
        }
        if (attempt == 0 || outcome == Outcome::completed)
        {
            partsMayExist = true;
            outcome = attempt > 0 && offset == part.entry.size ? Outcome::completed
                                                               : session.upload (part.partName, stream, offset);
        }
        handedOver = juce::jmax (handedOver, stream.getPosition());

        if (outcome != Outcome::failed || ! DeliveryFailure::isWorthRetrying (session)
            || attempt >= server.resumeAttempts)
        {
            if (outcome == Outcome::failed)
                describeFailure (session, part.name, "sending " + part.name, attempt);
            break;
        }
    }

    transfer.clearUpload();
    if (outcome == Outcome::cancelled || progress.shouldExit())
        return Result::cancelled;
    return outcome == Outcome::completed ? Result::delivered : Result::failed;
}

FTPSession::Outcome DeliverJob::findResumePoint (FTPSession& session, const Part& part, juce::int64 handedOver,
                                                 juce::int64& offset)
{
    std::optional<juce::int64> held;
    const auto outcome = session.sizeOf (part.partName, held);
    offset = held.has_value() && *held <= handedOver ? *held : 0;
    return outcome;
}

DeliverJob::Result DeliverJob::checkOnServer (FTPSession& session, Part& part, JobProgress& progress)
{
    std::optional<juce::int64> size;
    if (const auto sized = withRetries (session, "checking " + part.name, progress,
                                        [&] { return session.sizeOf (part.partName, size); });
        sized != Result::delivered)
        return sized;

    if (size.value_or (-1) != part.entry.size)
    {
        fail ("The plant's server holds " + juce::String (size.value_or (0)) + " bytes of " + part.name + " instead of "
              + juce::String (part.entry.size) + ". The master has not been delivered.");
        return Result::failed;
    }

    if (! check.needsDigest())
        return Result::delivered;

    std::optional<juce::String> remote;
    auto readingBack = check.method == ContentCheck::Method::readBack;
    if (! readingBack)
    {
        const auto asked = askForDigest (session, part, progress, remote);
        if (asked != Result::delivered && asked != Result::notRun)
            return asked;

        // A server that refuses the hash command it announced: the check falls back to what it
        // would be without one.
        if (asked == Result::notRun)
        {
            if (! server.readBack)
                return Result::delivered;
            readingBack = true;
        }
    }
    if (readingBack)
        if (const auto read = readBack (session, part, progress, remote); read != Result::delivered)
            return read;

    const auto local = part.digest->toHexString();
    if (part.digest->getBytesTaken() == part.entry.size && remote == local)
        return Result::delivered;

    const auto algorithm = FileDigest::nameOf (part.digest->getAlgorithm());
    fail (part.name + " did not arrive intact: "
          + (readingBack ? "read back from the plant's server, its " + algorithm + " is "
                         : "the plant's server gives its " + algorithm + " as ")
          + remote.value_or ("(none)") + ", but the file sent has " + local + ". The master has not been delivered.");
    return Result::failed;
}

// notRun when the server refuses the command.
DeliverJob::Result DeliverJob::askForDigest (FTPSession& session, const Part& part, JobProgress& progress,
                                             std::optional<juce::String>& digest)
{
    const auto asked = runCommands (session, "checking " + part.name, progress, check.commandsFor (part.partName));
    if (asked == Result::failed && session.lastReply().code >= 500)
    {
        problem = {};
        return Result::notRun;
    }
    if (asked == Result::delivered)
        digest = check.digestIn (session.lastReply());
    return asked;
}

DeliverJob::Result DeliverJob::readBack (FTPSession& session, const Part& part, JobProgress& progress,
                                         std::optional<juce::String>& digest)
{
    return withRetries (session, "reading back " + part.name, progress,
                        [&]
                        {
                            DigestOutputStream received (part.digest->getAlgorithm());
                            const auto outcome = session.download (part.partName, received);
                            digest = received.getDigest().toHexString();
                            return outcome;
                        });
}

DeliverJob::Result DeliverJob::runCommands (FTPSession& session, const juce::String& activity, JobProgress& progress,
                                            const juce::StringArray& commands)
{
    if (commands.isEmpty())
        return Result::delivered;
    return withRetries (session, activity, progress, [&] { return session.run (commands); });
}

// A file takes its real name. A server that does not rename over a file gets the old one removed
// first; a rename whose reply a dropped connection took along has happened already.
DeliverJob::Result DeliverJob::placeFile (FTPSession& session, const Part& part, JobProgress& progress)
{
    const auto activity = "putting " + part.name + " in place";
    const auto renamed = runCommands (session, activity, progress, { "RNFR " + part.partName, "RNTO " + part.name });
    if (renamed != Result::failed || session.lastReply().code < 500)
        return renamed;

    std::optional<juce::int64> partSize, size;
    if (session.sizeOf (part.partName, partSize) != Outcome::completed
        || session.sizeOf (part.name, size) != Outcome::completed)
        return Result::failed;
    if (! partSize.has_value())
        return size == part.entry.size ? Result::delivered : Result::failed;

    return runCommands (session, activity, progress,
                        { "DELE " + part.name, "RNFR " + part.partName, "RNTO " + part.name });
}

// The old checksum file goes first, so that no checksum file ever sits beside files it does not
// describe; the new one comes last, once every other file is in place.
DeliverJob::Result DeliverJob::putInPlace (FTPSession& session, const juce::StringArray& oldFiles,
                                           const juce::StringArray& leftovers, JobProgress& progress)
{
    const auto& checksumFile = parts.back();
    juce::StringArray first, stale;
    for (const auto& name : oldFiles)
    {
        const bool replaced = std::any_of (parts.begin(), parts.end(), [&] (const Part& p) { return p.name == name; });
        if (name == checksumFile.name)
            first.add ("DELE " + name);
        else if (! replaced)
            stale.add ("DELE " + name);
    }
    for (const auto& name : leftovers)
        stale.add ("*DELE " + name);

    auto placed = runCommands (session, "replacing the old master", progress, first);
    for (size_t i = 0; i + 1 < parts.size() && placed == Result::delivered; ++i)
        placed = placeFile (session, parts[i], progress);
    if (placed == Result::delivered)
        placed = runCommands (session, "removing the old master's files", progress, stale);
    if (placed == Result::delivered)
        placed = placeFile (session, checksumFile, progress);
    return placed;
}

// What a delivery that did not end leaves on the server goes, as far as the server lets it within
// a few seconds (also after Cancel, whose abort ended the connection).
void DeliverJob::removeParts()
{
    juce::StringArray commands;
    for (const auto& part : parts)
        commands.add ("*DELE " + part.partName);

    auto quick = server;
    quick.stallSeconds = juce::jmin (server.stallSeconds, 3);
    NeverStop unstoppable;
    FTPSession cleanup (quick, jobFolder, unstoppable);
    if (cleanup.open())
        cleanup.run (commands);
}

//==================================================================================================
DeliverJob::Result DeliverJob::withRetries (FTPSession& session, const juce::String& activity, JobProgress& progress,
                                            const Command& command)
{
    for (int attempt = 0;; ++attempt)
    {
        const auto outcome = command();
        if (outcome == Outcome::completed)
            return Result::delivered;
        if (outcome == Outcome::cancelled || progress.shouldExit())
            return Result::cancelled;
        if (! DeliveryFailure::isWorthRetrying (session) || attempt >= server.resumeAttempts)
        {
            describeFailure (session, {}, activity, attempt);
            return Result::failed;
        }
        if (! pauseBeforeRetrying (progress))
            return Result::cancelled;
    }
}

bool DeliverJob::pauseBeforeRetrying (JobProgress& progress)
{
    for (int waited = 0; waited < 1000; waited += 50)
    {
        if (progress.shouldExit())
            return false;
        juce::Thread::sleep (50);
    }
    return ! progress.shouldExit();
}

// Called on the transfer's thread as bytes go out: the speed and the time left, twice a second.
void DeliverJob::reportRate (JobProgress& progress, const juce::String& status, juce::int64 setBytesSent)
{
    const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    rate.add (now, setBytesSent);
    if (now - lastRateReport < 0.5 || rate.bytesPerSecond() <= 0.0)
        return;

    lastRateReport = now;
    progress.setStatusMessage (status + " at "
                               + TransferRate::describe (rate.bytesPerSecond(), set.totalBytes() - setBytesSent));
}

//==================================================================================================
void DeliverJob::describeFailure (const FTPSession& session, const juce::String& fileName, const juce::String& activity,
                                  int attempts)
{
    fail (DeliveryFailure::describe (session, fileName, activity, attempts));
}

void DeliverJob::fail (const juce::String& what) { problem = what; }
