#include "upload/TransferListener.h"

#include "upload/UploadReader.h"

TransferListener::Outcome TransferListener::perform (cURLWrapper& client, JobProgress& jobWindow)
{
    // The thread of the last transfer ends right after reporting its end; a start before that
    // would start nothing.
    if (! client.waitForThreadToExit (10000))
        return Outcome::failed;

    window = &jobWindow;
    abortTransfer = false;
    transferFailed = false;
    transferEnded.reset();
    {
        const juce::ScopedLock lock (replyLock);
        replyLines.clear();
    }

    client.startTransfer();

    // libcurl asks for progress at least once a second, even on a silent connection: an abort
    // asked for here ends the transfer within about a second.
    while (! transferEnded.wait (50))
        if (jobWindow.shouldExit())
            abortTransfer = true;

    window = nullptr;

    if (! transferFailed)
        return Outcome::completed;
    return abortTransfer ? Outcome::cancelled : Outcome::failed;
}

void TransferListener::setUploadPlace (juce::int64 before, juce::int64 total, const juce::BlowFish* decipherWith)
{
    bytesBefore = before;
    setBytes = total;
    cipher = decipherWith;
}

void TransferListener::setUploadDigest (FileDigest* uploadDigest) { digest = uploadDigest; }

void TransferListener::setUploadEndsWhen (std::function<bool()> condition) { uploadEndsWhen = std::move (condition); }

void TransferListener::setUploadProgress (std::function<void (juce::int64)> report)
{
    uploadProgress = std::move (report);
}

void TransferListener::clearUpload()
{
    setUploadPlace (0, 0, nullptr);
    digest = nullptr;
    uploadEndsWhen = nullptr;
    uploadProgress = nullptr;
}

juce::String TransferListener::getLastReply() const
{
    const juce::ScopedLock lock (replyLock);
    return replyLines.isEmpty() ? juce::String() : replyLines[replyLines.size() - 1];
}

FTPReply TransferListener::getLastFullReply() const
{
    const juce::ScopedLock lock (replyLock);
    return FTPReply::lastOf (replyLines);
}

//==================================================================================================
// The job's window is already up when a transfer starts: no end can arrive before it.
void TransferListener::transferStart() {}

void TransferListener::transferEnd (bool error)
{
    transferFailed = error;
    transferEnded.signal();
}

double TransferListener::fractionDone (const cURLWrapper& client, double dltotal, double dlnow, double ultotal,
                                       double ulnow) const
{
    if (client.uploadStream != nullptr && setBytes > 0)
        return (double) (bytesBefore + client.uploadStream->getPosition()) / (double) setBytes;
    if (dltotal > ultotal)
        return dlnow / dltotal;
    if (client.uploadStream != nullptr && client.uploadStream->getTotalLength() > 0)
        return (double) client.uploadStream->getPosition() / (double) client.uploadStream->getTotalLength();
    if (ultotal > 0)
        return ulnow / ultotal;
    return -1.0; // no total known: a busy bar
}

int TransferListener::progress (void* client, double dltotal, double dlnow, double ultotal, double ulnow)
{
    if (abortTransfer)
        return -1;

    auto& wrapper = *static_cast<cURLWrapper*> (client);
    if (auto* jobWindow = window)
        jobWindow->setProgress (fractionDone (wrapper, dltotal, dlnow, ultotal, ulnow));
    if (uploadProgress != nullptr && wrapper.uploadStream != nullptr)
        uploadProgress (bytesBefore + wrapper.uploadStream->getPosition());
    return 0;
}

unsigned long TransferListener::write (void* data, unsigned long size, unsigned long nmemb, void* pointer)
{
    if (abortTransfer)
        return 0;

    auto* client = static_cast<cURLWrapper*> (pointer);
    const auto bytes = size * nmemb;
    if (client->downloadStream == nullptr)
        return bytes;
    if (bytes == 0)
        return 0;
    return client->downloadStream->write (data, bytes) ? bytes : (unsigned long) -1;
}

unsigned long TransferListener::read (void* buffer, unsigned long size, unsigned long nmemb, void* pointer)
{
    if (abortTransfer)
        return CURL_READFUNC_ABORT;

    auto* stream = static_cast<cURLWrapper*> (pointer)->uploadStream;
    const auto bytes = size * nmemb;
    if (stream == nullptr || stream->getTotalLength() <= 0 || bytes == 0)
        return 0;

    // No more bytes: libcurl ends the upload and reads the server's reply.
    if (uploadEndsWhen != nullptr && uploadEndsWhen())
        return 0;

    const auto offset = stream->getPosition();
    const auto count = UploadReader::read (*stream, buffer, bytes, cipher);
    if (digest != nullptr)
        digest->add (offset, buffer, count);

    // Nothing more although the file goes on: the file could not be read, which must not pass for
    // its end.
    if (count == 0 && ! stream->isExhausted())
        return CURL_READFUNC_ABORT;
    return count;
}

unsigned long TransferListener::header (void* data, unsigned long size, unsigned long nmemb, void* pointer)
{
    if (abortTransfer)
        return 0;

    const auto bytes = size * nmemb;
    const auto line = juce::String::fromUTF8 (static_cast<const char*> (data), (int) bytes);

    const auto at = line.toLowerCase().lastIndexOf ("content-length: ");
    if (at >= 0)
        static_cast<cURLWrapper*> (pointer)->contentLength = line.substring (at + 16).getIntValue();

    if (line.trim().isNotEmpty())
    {
        const juce::ScopedLock lock (replyLock);
        replyLines.add (line.trimEnd());
    }
    return bytes;
}
