#pragma once

#include "app/Job.h"
#include "upload/ContentCheck.h"
#include "upload/DeliverySet.h"
#include "upload/FTPSession.h"
#include "upload/TransferRate.h"

// Sends a master's file set into its job folder on the plant's FTP server, on a thread of its own, so
// that the folder ends up holding exactly the new set or, after a failure,
// what it held before:
// - each file goes under a name of this delivery's own (".IMAGE.DAT.<delivery>.part") and is
//   resumed after a dropped connection only from what the server holds of that name, and only up
//   to the bytes this delivery sent;
// - every file is then checked on the server (its digest where the server offers a hash command,
//   else its size, and where the settings ask, its bytes read back);
// - only then do the files take their real names, the checksum file last, and the files of an
//   earlier master that the new set does not replace go.
// A job folder that already holds files is replaced only when the user agrees ("...Replace it?").
// Stopped or failed, it removes the files it sent under its own names, and nothing counts as
// delivered. A build without a plant server runs its timed stage instead, sending nothing.
class DeliverJob : public Job
{
public:
    DeliverJob (const PlantServer& server, const DeliverySet& set, const juce::String& jobFolder,
                const juce::BlowFish* decipherWith);

    // The stage this demo build shows in place of a transfer: it fills its bar over that time.
    static std::unique_ptr<DeliverJob> timedStage (int milliseconds);

    // Whether the user kept the master already on the server (the job then failed, saying nothing).
    bool wasDeclined() const { return declined; }
    // Why the delivery failed, for the user: the cause and the server's reply.
    juce::String getProblem() const { return problem; }
    // How the files were checked on the server.
    const ContentCheck& getCheck() const { return check; }

    // Whether a name is one a delivery sends a file under before it is complete.
    static bool isPartialFileName (const juce::String& name);

private:
    enum class Result
    {
        notRun,
        delivered,
        declined, // the user kept the master already on the server
        cancelled,
        failed
    };

    explicit DeliverJob (int timedStageMilliseconds);
    JobResult work (JobProgress& progress) override;
    JobResult runTimedStage (JobProgress& progress);
    bool replaceExistingMaster (const juce::StringArray& fileNames);

    struct Part
    {
        const DeliverySet::Entry& entry;
        juce::String name, partName;
        std::unique_ptr<FileDigest> digest;
    };

    Result deliver (FTPSession& session, JobProgress& progress);
    bool survey (FTPSession& session, JobProgress& progress, juce::StringArray& oldFiles, juce::StringArray& leftovers);
    Result sendFile (FTPSession& session, Part& part, int index, juce::int64 bytesBefore, JobProgress& progress);
    FTPSession::Outcome findResumePoint (FTPSession& session, const Part& part, juce::int64 handedOver,
                                         juce::int64& offset);
    Result checkOnServer (FTPSession& session, Part& part, JobProgress& progress);
    Result askForDigest (FTPSession& session, const Part& part, JobProgress& progress,
                         std::optional<juce::String>& digest);
    Result readBack (FTPSession& session, const Part& part, JobProgress& progress, std::optional<juce::String>& digest);
    Result placeFile (FTPSession& session, const Part& part, JobProgress& progress);
    Result runCommands (FTPSession& session, const juce::String& activity, JobProgress& progress,
                        const juce::StringArray& commands);
    Result putInPlace (FTPSession& session, const juce::StringArray& oldFiles, const juce::StringArray& leftovers,
                       JobProgress& progress);
    void removeParts();

    using Command = std::function<FTPSession::Outcome()>;
    // Runs a command, again after a dropped connection as often as the settings allow.
    Result withRetries (FTPSession& session, const juce::String& activity, JobProgress& progress,
                        const Command& command);
    bool pauseBeforeRetrying (JobProgress& progress);
    void reportRate (JobProgress& progress, const juce::String& status, juce::int64 setBytesSent);

    void describeFailure (const FTPSession& session, const juce::String& fileName, const juce::String& activity,
                          int attempts);
    void fail (const juce::String& what);

    const PlantServer server;
    const DeliverySet set;
    const juce::String jobFolder;
    const juce::BlowFish* cipher = nullptr;
    const juce::String deliveryId;
    const int stageMilliseconds = 0; // the timed stage's, none for a delivery

    ContentCheck check;
    std::vector<Part> parts;
    bool partsMayExist = false, declined = false;
    Result result = Result::notRun;
    juce::String problem;

    TransferRate rate;
    double lastRateReport = 0.0;
};
