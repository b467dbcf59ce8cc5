#pragma once

#include "app/UserInteraction.h"
#include "upload/FTPReply.h"
#include "upload/FileDigest.h"
#include "upload/cURLWrapper.h"

#include <juce_cryptography/juce_cryptography.h>

#include <atomic>

// Listens to the transfers of step 3: shows their progress in the job window that waits for them,
// fills the client's download stream, sends its upload stream (deciphering a control file on the
// way, and taking the digest of the plain bytes when asked), and remembers what the server replied.
// A transfer runs on the client's thread while the job's thread waits in perform(), turning the
// window's Cancel into an abort.
class TransferListener : public cURLListener
{
public:
    enum class Outcome
    {
        completed,
        failed,
        cancelled
    };

    // Runs one transfer of the client (this listener registered first) to its end.
    Outcome perform (cURLWrapper& client, JobProgress& window);

    // What the progress bar counts while an upload stream is sent: the bytes of a set sent before
    // this stream and the set's total. The cipher, when given, deciphers the stream.
    void setUploadPlace (juce::int64 bytesBefore, juce::int64 setBytes, const juce::BlowFish* decipherWith);

    // While an upload stream is sent: the digest that takes its plain bytes, when one is given; the
    // condition on which the upload ends early, handing over no more bytes; and what hears of the
    // bytes of the set sent so far. Cleared by clearUpload().
    void setUploadDigest (FileDigest* digest);
    void setUploadEndsWhen (std::function<bool()> condition);
    void setUploadProgress (std::function<void (juce::int64 setBytesSent)> report);
    void clearUpload();

    // The last line the server sent, without its line end ("550 Permission denied.").
    juce::String getLastReply() const;
    // The last complete reply of the server during the last transfer.
    FTPReply getLastFullReply() const;

    void transferStart() override;
    void transferEnd (bool error) override;
    int progress (void* client, double dltotal, double dlnow, double ultotal, double ulnow) override;
    unsigned long write (void* data, unsigned long size, unsigned long nmemb, void* client) override;
    unsigned long read (void* buffer, unsigned long size, unsigned long nmemb, void* client) override;
    unsigned long header (void* data, unsigned long size, unsigned long nmemb, void* client) override;

protected:
    TransferListener() = default;
    ~TransferListener() = default;

private:
    double fractionDone (const cURLWrapper& client, double dltotal, double dlnow, double ultotal, double ulnow) const;

    std::atomic<bool> abortTransfer { false };
    std::atomic<bool> transferFailed { false };
    juce::WaitableEvent transferEnded;
    JobProgress* window = nullptr;

    juce::int64 bytesBefore = 0, setBytes = 0;
    const juce::BlowFish* cipher = nullptr;
    FileDigest* digest = nullptr;
    std::function<bool()> uploadEndsWhen;
    std::function<void (juce::int64)> uploadProgress;

    juce::CriticalSection replyLock;
    juce::StringArray replyLines;
};
