#include "upload/MasterUpload.h"

#include "upload/FTPSession.h"

namespace
{
// The names of the control files our DDP export keeps enciphered, and of its checksum file.
const juce::StringArray encipheredControlFiles { "DDPID", "DDPMS", "PQDESCR" };
const juce::String checksumFileName = "MD5-Checksum.md5";

// A job that runs a function behind the transfer window.
class FunctionJob : public BackgroundJob
{
public:
    explicit FunctionJob (std::function<void (JobProgress&)> functionToRun) : function (std::move (functionToRun)) {}
    void runJob (JobProgress& progress) override { function (progress); }

private:
    std::function<void (JobProgress&)> function;
};

// The window's progress, which also ends the job when the program asks it to stop.
class StoppableProgress : public JobProgress
{
public:
    StoppableProgress (JobProgress& windowProgress, const std::atomic<bool>& stopRequested)
        : window (windowProgress), stop (stopRequested)
    {
    }

    void setProgress (double progress) override { window.setProgress (progress); }
    void setStatusMessage (const juce::String& text) override { window.setStatusMessage (text); }
    bool shouldExit() const override { return stop || window.shouldExit(); }

private:
    JobProgress& window;
    const std::atomic<bool>& stop;
};

// The names listed in a question, the first few of a long list.
juce::String listOf (const juce::StringArray& names)
{
    constexpr int shown = 8;
    auto first = names;
    first.removeRange (shown, names.size());
    return first.joinIntoString (", ")
           + (names.size() > shown ? " and " + juce::String (names.size() - shown) + " more" : juce::String());
}
} // namespace

MasterUpload::MasterUpload (const juce::BlowFish& runCipher) : cipher (runCipher) {}

bool MasterUpload::acknowledge()
{
    return UserInteraction::current().askOkCancel (MessageIcon::warning, {}, acknowledgement(), "AGREED", "Cancel");
}

juce::String MasterUpload::acknowledgement()
{
    return "By clicking the Upload button I acknowledge that I have thoroughly proofed the Audio Quality, CD-Text (Song Title and Performer, Album Title and Perfomer), and ISRC Code information and I confirm it to be accurate. We do not review the Master content you provide to us. Your Master is deemed to have been supplied to us in final form, which means you have reviewed the content and meta-data thoroughly and confirm it's ready to manufacture as supplied without the requirement of modifications. The discs you are getting manufactured will be exact clones of the Master file which you are uploading here. If there is a problem on your Master it will be transferred to the finished product.";
}

bool MasterUpload::runInTransferWindow (BackgroundJob& job)
{
    JobWindowOptions options;
    options.title = "Transfer Progress";
    options.hasProgressBar = true;
    options.hasCancelButton = true;
    options.cancelButtonText = "Cancel";
    if (stopRequested)
        return false;

    transferring = true;
    FunctionJob stoppable (
        [&] (JobProgress& windowProgress)
        {
            StoppableProgress progress (windowProgress, stopRequested);
            job.runJob (progress);
        });
    const auto ranToEnd = UserInteraction::current().runJob (stoppable, options);
    transferring = false;
    return ranToEnd && ! stopRequested;
}

void MasterUpload::reportUserAbort() const
{
    if (! stopRequested)
        UserInteraction::current().showMessage (MessageIcon::warning, "Ready!", "User abort.", "OK");
}

//==================================================================================================
bool MasterUpload::exportFTP (const juce::File& folder, const juce::String& remoteFolder)
{
    if (! PlantServer::fromSettings().isConfigured())
        return runTimedStage();

    juce::String problem;
    const auto set = DeliverySet::fromChecksumFile (folder, checksumFileName, encipheredControlFiles, problem);
    if (! set.has_value())
    {
        UserInteraction::current().showError (problem);
        return false;
    }
    return deliver (*set, remoteFolder);
}

bool MasterUpload::deliver (const DeliverySet& set, const juce::String& remoteFolder)
{
    if (! ClientInformation::isUsableJobText (remoteFolder))
    {
        UserInteraction::current().showError ("The job number \"" + remoteFolder
                                              + "\" cannot name a folder on the plant's server: enter the job number "
                                                "again in step 1.");
        return false;
    }

    jobFolder = remoteFolder;
    masterSent = false;
    FTPDelivery delivery (PlantServer::fromSettings(), set, remoteFolder, &cipher, *this);
    const auto ranToEnd = runInTransferWindow (delivery);

    switch (delivery.getResult())
    {
        case FTPDelivery::Result::delivered:
            masterSent = ranToEnd;
            if (! ranToEnd)
                reportUserAbort();
            return ranToEnd;
        case FTPDelivery::Result::declined:
            return false;
        case FTPDelivery::Result::failed:
            if (ranToEnd)
            {
                UserInteraction::current().showError (delivery.getProblem());
                return false;
            }
            break;
        case FTPDelivery::Result::notRun:
        case FTPDelivery::Result::cancelled:
        default:
            break;
    }
    reportUserAbort();
    return false;
}

bool MasterUpload::replaceExistingMaster (const juce::StringArray& fileNames)
{
    return UserInteraction::current().askOkCancel (MessageIcon::question, "Replace Master",
                                                   "The plant's server already holds a master for job " + jobFolder
                                                       + " (" + listOf (fileNames) + "). Replace it?",
                                                   "Replace", "Cancel");
}

bool MasterUpload::deliverOrRunStage (const DeliverySet& set, const juce::String& remoteFolder)
{
    return PlantServer::fromSettings().isConfigured() ? deliver (set, remoteFolder) : runTimedStage();
}

// One file in the folder above the job's, sent in a session of its own: a delivery would make that
// folder hold its set alone.
bool MasterUpload::deliverBeside (const juce::String& remoteFolder, const juce::String& name, const juce::String& text)
{
    const auto server = PlantServer::fromSettings();
    if (! server.isConfigured())
        return true;

    const auto parent =
        remoteFolder.containsChar ('/') ? remoteFolder.upToLastOccurrenceOf ("/", false, false) : juce::String();
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    auto outcome = Outcome::cancelled;
    juce::String problem;

    FunctionJob job (
        [&] (JobProgress& progress)
        {
            progress.setStatusMessage ("Uploading " + name + "...");
            FTPSession session (server, parent, progress);
            outcome = session.open() ? Outcome::completed : Outcome::failed;

            juce::MemoryInputStream stream (bytes, false);
            if (outcome == Outcome::completed)
                outcome = session.upload (name, stream, 0);

            std::optional<juce::int64> size;
            if (outcome == Outcome::completed)
                outcome = session.sizeOf (name, size);
            if (outcome == Outcome::completed && size != (juce::int64) bytes.getSize())
                outcome = Outcome::failed;
            if (outcome == Outcome::failed)
                problem = session.whyItFailed();
        });

    if (! runInTransferWindow (job) || outcome == Outcome::cancelled)
    {
        reportUserAbort();
        return false;
    }

    if (outcome == Outcome::failed)
    {
        UserInteraction::current().showError (name + " could not be put on the plant's server. " + problem);
        return false;
    }
    return true;
}

bool MasterUpload::runTimedStage()
{
    masterSent = false;
    FunctionJob stage (
        [] (JobProgress& progress)
        {
            progress.setStatusMessage ("Uploading to server...");
            constexpr int steps = 1000;
            for (int i = 0; i < steps && ! progress.shouldExit(); ++i)
            {
                progress.setProgress ((double) i / steps);
                juce::Thread::sleep (timedStageMilliseconds / steps);
            }
        });

    if (! runInTransferWindow (stage))
    {
        reportUserAbort();
        return false;
    }
    return true;
}

//==================================================================================================
MasterUpload::Notice MasterUpload::notify (const ClientDetails& client)
{
    const auto server = PlantServer::fromSettings();

    cURLWrapper request (false);
    if (! request.initialize())
        return { false, false, request.getErrorString(), {} };

    // Each value escaped: an "&" or a space in one of them must not change or break the request.
    const auto escaped = [] (const juce::String& value) { return juce::URL::addEscapeChars (value, true); };
    const auto address = (server.remoteActivityUrl + "?jobnr=" + escaped (client.jobNumber)
                          + "&server=" + escaped (server.serverName()) + "&email=" + escaped (client.emailAddress))
                             .replaceCharacter ('\\', '/');

    request.addUrlListener (this);
    if (! request.setOption (CURLOPT_ENCODING, juce::String()) || ! request.setOption (CURLOPT_CONNECTTIMEOUT, 60)
        || ! request.setOption (CURLOPT_TIMEOUT, server.requestTimeoutSeconds)
        || ! request.setOption (CURLOPT_LOW_SPEED_LIMIT, 0) || ! request.setOption (CURLOPT_UPLOAD, 0)
        || ! request.setOption (CURLOPT_NOSIGNAL, 1) || ! request.setOption (CURLOPT_URL, address)
        || ! request.setOption (CURLOPT_HTTPGET, 1))
        return { false, false, request.getErrorString(), {} };

    juce::MemoryOutputStream reply (256);
    request.downloadStream = &reply;

    auto outcome = Outcome::cancelled;
    FunctionJob job (
        [&] (JobProgress& progress)
        {
            progress.setStatusMessage ("Waiting for remote server...");
            outcome = perform (request, progress);
        });
    const auto ranToEnd = runInTransferWindow (job);
    request.removeUrlListener (this);

    if (! ranToEnd || outcome == Outcome::cancelled)
        return { false, true, {}, {} };
    if (outcome == Outcome::failed)
        return { false, false, request.getErrorString(), {} };

    const auto text = reply.toString().trim();
    long status = 0;
    request.getInfo (CURLINFO_RESPONSE_CODE, status);
    if (status >= 400)
        return { false,
                 false,
                 "The plant's web service answered with status " + juce::String ((int) status)
                     + ": the upload was not registered.\n\n" + text,
                 {} };
    return { true, false, {}, text };
}

bool MasterUpload::startRemoteActivity (const ClientDetails& client)
{
    const auto notice = notify (client);
    auto& ui = UserInteraction::current();
    if (notice.cancelled)
        reportUserAbort();
    else if (! notice.told)
        ui.showError (notice.problem);
    else
        ui.showMessage (MessageIcon::information, "Ready!", notice.reply, "OK");
    return notice.told;
}

bool MasterUpload::tellThePlant (const ClientDetails& client)
{
    if (! masterSent)
        return startRemoteActivity (client);

    auto& ui = UserInteraction::current();
    for (;;)
    {
        const auto notice = notify (client);
        if (notice.told)
        {
            ui.showMessage (MessageIcon::information, "Ready!", notice.reply, "OK");
            return true;
        }
        if (stopRequested)
            return false;

        const auto why = notice.cancelled ? juce::String ("you stopped the notice.") : notice.problem;
        if (! ui.askOkCancel (MessageIcon::warning, "Plant Not Told",
                              "The master of job " + client.jobNumber
                                  + " has arrived on the plant's server, but the plant has not been told: " + why
                                  + "\n\nTell the plant again? The master is not sent again.",
                              "Tell Again", "Later"))
            return false;
    }
}
