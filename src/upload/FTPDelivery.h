#pragma once

#include "upload/DeliverySet.h"
#include "upload/PlantServer.h"
#include "upload/TransferListener.h"

// Sends a master's file set into a folder of the plant's FTP server, as a job behind the transfer
// window: one file after the other, each resumed from the size the server holds after a dropped
// connection or a stall, then every remote size checked against the local one. Nothing counts as
// delivered before that check has passed.
class FTPDelivery : public BackgroundJob
{
public:
    FTPDelivery (const PlantServer& server, const DeliverySet& set, const juce::String& remoteFolder,
                 const juce::BlowFish* decipherWith, TransferListener& listener);

    void runJob (JobProgress& progress) override;

    enum class Result
    {
        notRun,
        delivered,
        cancelled,
        failed
    };

    Result getResult() const { return result; }
    // Why the delivery failed, for the user: the cause and the server's reply.
    juce::String getProblem() const { return problem; }

private:
    bool configure();
    Result sendFile (const DeliverySet::Entry& entry, juce::int64 bytesBefore, JobProgress& progress);
    Result checkRemoteSizes (JobProgress& progress);
    bool pauseBeforeResuming (JobProgress& progress);

    juce::String whyItFailed() const;
    juce::String serverReplyNote() const;
    void describeFailure (const juce::String& name, int attempts);
    void fail (const juce::String& what);

    const PlantServer server;
    const DeliverySet set;
    const juce::String remoteFolder;
    const juce::BlowFish* cipher;
    TransferListener& listener;
    cURLWrapper client { false };

    Result result = Result::notRun;
    juce::String problem;
};
