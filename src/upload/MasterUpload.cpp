#include "upload/MasterUpload.h"

#include "upload/FTPDelivery.h"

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

void reportUserAbort() { UserInteraction::current().showMessage (MessageIcon::warning, "Ready!", "User abort.", "OK"); }
} // namespace

MasterUpload::MasterUpload (const juce::BlowFish& runCipher) : cipher (runCipher) {}

bool MasterUpload::acknowledge()
{
    return UserInteraction::current().askOkCancel (
        MessageIcon::warning, {},
        "By clicking the Upload button I acknowledge that I have thoroughly proofed the Audio Quality, CD-Text (Song Title and Performer, Album Title and Perfomer), and ISRC Code information and I confirm it to be accurate. We do not review the Master content you provide to us. Your Master is deemed to have been supplied to us in final form, which means you have reviewed the content and meta-data thoroughly and confirm it's ready to manufacture as supplied without the requirement of modifications. The discs you are getting manufactured will be exact clones of the Master file which you are uploading here. If there is a problem on your Master it will be transferred to the finished product.",
        "AGREED", "Cancel");
}

bool MasterUpload::runInTransferWindow (BackgroundJob& job)
{
    JobWindowOptions options;
    options.title = "Transfer Progress";
    options.hasProgressBar = true;
    options.hasCancelButton = true;
    options.cancelButtonText = "Cancel";
    // A cancelled transfer ends within about a second; the window must never kill it.
    options.stopTimeoutMs = 30000;
    return UserInteraction::current().runJob (job, options);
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
    FTPDelivery delivery (PlantServer::fromSettings(), set, remoteFolder, &cipher, *this);
    const auto ranToEnd = runInTransferWindow (delivery);

    if (! ranToEnd || delivery.getResult() == FTPDelivery::Result::cancelled)
    {
        reportUserAbort();
        return false;
    }

    if (delivery.getResult() != FTPDelivery::Result::delivered)
    {
        UserInteraction::current().showError (delivery.getProblem());
        return false;
    }
    return true;
}

bool MasterUpload::deliverOrRunStage (const DeliverySet& set, const juce::String& remoteFolder)
{
    return PlantServer::fromSettings().isConfigured() ? deliver (set, remoteFolder) : runTimedStage();
}

bool MasterUpload::runTimedStage()
{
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
bool MasterUpload::startRemoteActivity (const ClientDetails& client)
{
    auto& ui = UserInteraction::current();
    const auto server = PlantServer::fromSettings();

    cURLWrapper request (false);
    if (! request.initialize())
    {
        ui.showError (request.getErrorString());
        return false;
    }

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
    {
        ui.showError (request.getErrorString());
        return false;
    }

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
    {
        reportUserAbort();
        return false;
    }

    if (outcome == Outcome::failed)
    {
        ui.showError (request.getErrorString());
        return false;
    }

    const auto text = reply.toString().trim();
    long status = 0;
    request.getInfo (CURLINFO_RESPONSE_CODE, status);
    if (status >= 400)
    {
        ui.showError ("The plant's web service answered with status " + juce::String ((int) status)
                      + ": the upload was not registered.\n\n" + text);
        return false;
    }

    ui.showMessage (MessageIcon::information, "Ready!", text, "OK");
    return true;
}
