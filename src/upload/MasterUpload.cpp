#include "upload/MasterUpload.h"

#include "upload/FTPSession.h"

namespace
{
// The names of the control files our DDP export keeps enciphered, and of its checksum file.
const juce::StringArray encipheredControlFiles { "DDPID", "DDPMS", "PQDESCR" };
const juce::String checksumFileName = "MD5-Checksum.md5";

// One small file put in a folder of the plant's server, its size checked there.
class BesideFileJob : public Job
{
public:
    BesideFileJob (const PlantServer& plantServer, const juce::String& remoteFolder, const juce::String& fileName,
                   const juce::String& text)
        : Job ("Upload", "The master is being uploaded.", "Stop the upload and quit?"), server (plantServer),
          folder (remoteFolder), name (fileName), bytes (text.toRawUTF8(), text.getNumBytesAsUTF8())
    {
    }

private:
    JobResult work (JobProgress& progress) override
    {
        using Outcome = FTPSession::Outcome;
        progress.setStatusMessage ("Uploading " + name + "...");
        FTPSession session (server, folder, progress);
        auto outcome = session.open() ? Outcome::completed : Outcome::failed;

        juce::MemoryInputStream stream (bytes, false);
        if (outcome == Outcome::completed)
            outcome = session.upload (name, stream, 0);

        std::optional<juce::int64> size;
        if (outcome == Outcome::completed)
            outcome = session.sizeOf (name, size);
        if (outcome == Outcome::completed && size != (juce::int64) bytes.getSize())
            outcome = Outcome::failed;

        if (outcome == Outcome::completed)
        {
            // The file is too small to count its bytes: it is all there once its size is.
            progress.setProgress (1.0);
            return JobResult::succeeded;
        }
        if (outcome == Outcome::cancelled || shouldStop())
        {
            note ({ MessageIcon::warning, "Ready!", "User abort." });
            return JobResult::cancelled;
        }
        noteError (name + " could not be put on the plant's server. " + session.whyItFailed());
        return JobResult::failed;
    }

    const PlantServer server;
    const juce::String folder, name;
    const juce::MemoryBlock bytes;
};
} // namespace

MasterUpload::MasterUpload (const juce::BlowFish& runCipher, JobStarter& starter)
    : cipher (runCipher), jobStarter (starter)
{
}

bool MasterUpload::acknowledge()
{
    return UserInteraction::current().askOkCancel (MessageIcon::warning, {}, acknowledgement(), "AGREED", "Cancel");
}

juce::String MasterUpload::acknowledgement()
{
    return "By clicking the Upload button I acknowledge that I have thoroughly proofed the Audio Quality, CD-Text (Song Title and Performer, Album Title and Perfomer), and ISRC Code information and I confirm it to be accurate. We do not review the Master content you provide to us. Your Master is deemed to have been supplied to us in final form, which means you have reviewed the content and meta-data thoroughly and confirm it's ready to manufacture as supplied without the requirement of modifications. The discs you are getting manufactured will be exact clones of the Master file which you are uploading here. If there is a problem on your Master it will be transferred to the finished product.";
}

bool MasterUpload::runInTransferWindow (Job& job)
{
    JobWindowOptions options;
    options.title = "Transfer Progress";
    options.hasProgressBar = true;
    options.hasCancelButton = true;
    options.cancelButtonText = "Cancel";

    auto& ui = UserInteraction::current();
    const auto result = runJob (jobStarter, job, options, ui);
    stopped = result == JobResult::notRun || job.wasAbandoned();
    job.showMessages (ui);
    return result == JobResult::succeeded;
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

    masterSent = false;
    DeliverJob delivery (PlantServer::fromSettings(), set, remoteFolder, &cipher);
    masterSent = runInTransferWindow (delivery);
    return masterSent;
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
    BesideFileJob job (server, parent, name, text);
    return runInTransferWindow (job);
}

bool MasterUpload::runTimedStage()
{
    masterSent = false;
    const auto stage = DeliverJob::timedStage (timedStageMilliseconds);
    return runInTransferWindow (*stage);
}

//==================================================================================================
bool MasterUpload::startRemoteActivity (const ClientDetails& client)
{
    NotifyJob notice (PlantServer::fromSettings(), client);
    const auto told = runInTransferWindow (notice);
    if (! stopped)
        showNoticeEnd (notice);
    return told;
}

void MasterUpload::showNoticeEnd (const NotifyJob& notice) const
{
    auto& ui = UserInteraction::current();
    if (notice.getResult() == JobResult::succeeded)
        ui.showMessage (MessageIcon::information, "Ready!", notice.getReply(), "OK");
    else if (notice.getResult() == JobResult::cancelled)
        ui.showMessage (MessageIcon::warning, "Ready!", "User abort.", "OK");
    else
        ui.showError (notice.getProblem());
}

bool MasterUpload::tellThePlant (const ClientDetails& client)
{
    if (! masterSent)
        return startRemoteActivity (client);

    auto& ui = UserInteraction::current();
    for (;;)
    {
        NotifyJob notice (PlantServer::fromSettings(), client);
        if (runInTransferWindow (notice))
        {
            showNoticeEnd (notice);
            return true;
        }
        if (stopped)
            return false;

        const auto why =
            notice.getResult() == JobResult::cancelled ? juce::String ("you stopped the notice.") : notice.getProblem();
        if (! ui.askOkCancel (MessageIcon::warning, "Plant Not Told",
                              "The master of job " + client.jobNumber
                                  + " has arrived on the plant's server, but the plant has not been told: " + why
                                  + "\n\nTell the plant again? The master is not sent again.",
                              "Tell Again", "Later"))
            return false;
    }
}
