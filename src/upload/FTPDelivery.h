#pragma once

#include "upload/ContentCheck.h"
#include "upload/DeliverySet.h"
#include "upload/FTPSession.h"
#include "upload/TransferRate.h"

// Sends a master's file set into its job folder on the plant's FTP server, as a job behind the
// transfer window, so that the folder ends up holding exactly the new set or, after a failure,
// what it held before:
// - each file goes under a name of this delivery's own (".IMAGE.DAT.<delivery>.part") and is
//   resumed after a dropped connection only from what the server holds of that name, and only up
//   to the bytes this delivery sent;
// - every file is then checked on the server (its digest where the server offers a hash command,
//   else its size, and where the settings ask, its bytes read back);
// - only then do the files take their real names, the checksum file last, and the files of an
//   earlier master that the new set does not replace go.
// A job folder that already holds files is replaced only when the listener agrees.
class FTPDelivery : public BackgroundJob
{
public:
    // Asked on the job's thread.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The job folder holds these files already: true to replace them with the new set.
        virtual bool replaceExistingMaster (const juce::StringArray& fileNames) = 0;
    };

    FTPDelivery (const PlantServer& server, const DeliverySet& set, const juce::String& jobFolder,
                 const juce::BlowFish* decipherWith, Listener& listener);

    void runJob (JobProgress& progress) override;

    enum class Result
    {
        notRun,
        delivered,
        declined, // the listener kept the master already on the server
        cancelled,
        failed
    };

    Result getResult() const { return result; }
    // Why the delivery failed, for the user: the cause and the server's reply.
    juce::String getProblem() const { return problem; }
    // How the files were checked on the server.
    const ContentCheck& getCheck() const { return check; }

    // Whether a name is one a delivery sends a file under before it is complete.
    static bool isPartialFileName (const juce::String& name);

private:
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
    const juce::BlowFish* cipher;
    Listener& listener;
    const juce::String deliveryId;

    ContentCheck check;
    std::vector<Part> parts;
    bool partsMayExist = false;
    Result result = Result::notRun;
    juce::String problem;

    TransferRate rate;
    double lastRateReport = 0.0;
};
