#include "upload/FTPDelivery.h"

#include <algorithm>

namespace
{
int replyCodeOf (const juce::String& reply) { return reply.substring (0, 3).getIntValue(); }

bool isNoRoomReply (int replyCode) { return replyCode == 452 || replyCode == 552; }

bool isOneOf (CURLcode code, std::initializer_list<CURLcode> codes)
{
    return std::find (codes.begin(), codes.end(), code) != codes.end();
}

bool isTLSFailure (CURLcode code)
{
    return isOneOf (code, { CURLE_SSL_CONNECT_ERROR, CURLE_PEER_FAILED_VERIFICATION, CURLE_USE_SSL_FAILED,
                            CURLE_SSL_CACERT_BADFILE, CURLE_SSL_CERTPROBLEM, CURLE_SSL_CIPHER, CURLE_SSL_ISSUER_ERROR,
                            CURLE_SSL_CRL_BADFILE, CURLE_SSL_PINNEDPUBKEYNOTMATCH, CURLE_SSL_SHUTDOWN_FAILED });
}

// A broken or stalled connection, or a server that is briefly gone: sending again from what the
// server holds may succeed. A refusal (login, no room, no permission) will not.
bool isWorthResuming (CURLcode code, int replyCode)
{
    if (code == CURLE_UPLOAD_FAILED)
        return replyCode >= 400 && replyCode < 500 && ! isNoRoomReply (replyCode);

    return isOneOf (code, { CURLE_SEND_ERROR, CURLE_RECV_ERROR, CURLE_OPERATION_TIMEDOUT, CURLE_COULDNT_CONNECT,
                            CURLE_PARTIAL_FILE, CURLE_GOT_NOTHING, CURLE_FTP_ACCEPT_FAILED, CURLE_FTP_ACCEPT_TIMEOUT });
}

juce::String endSentence (const juce::String& text) { return text.endsWithChar ('.') ? text : text + "."; }
} // namespace

FTPDelivery::FTPDelivery (const PlantServer& plantServer, const DeliverySet& files, const juce::String& folder,
                          const juce::BlowFish* decipherWith, TransferListener& transferListener)
    : server (plantServer), set (files), remoteFolder (folder), cipher (decipherWith), listener (transferListener)
{
}

void FTPDelivery::runJob (JobProgress& progress)
{
    result = Result::failed;
    if (! configure())
        return;

    juce::int64 bytesBefore = 0;
    const auto count = (int) set.files.size();
    for (int i = 0; i < count; ++i)
    {
        const auto& entry = set.files[(size_t) i];
        progress.setStatusMessage ("Uploading " + entry.file.getFileName() + " (" + juce::String (i + 1) + " of "
                                   + juce::String (count) + ")...");
        result = sendFile (entry, bytesBefore, progress);
        if (result != Result::delivered)
            return;
        bytesBefore += entry.size;
    }

    progress.setProgress (-1.0);
    progress.setStatusMessage ("Checking the master on the server...");
    result = checkRemoteSizes (progress);
}

bool FTPDelivery::configure()
{
    client.addUrlListener (&listener);

    const auto stall = server.stallSeconds;
    bool ok = client.initialize() && client.setOption (CURLOPT_NOSIGNAL, 1)
              && client.setOption (CURLOPT_CONNECTTIMEOUT, stall) && client.setOption (CURLOPT_LOW_SPEED_LIMIT, 1)
              && client.setOption (CURLOPT_LOW_SPEED_TIME, stall)
              && client.setOption (CURLOPT_SERVER_RESPONSE_TIMEOUT, stall)
              && client.setOption (CURLOPT_FTP_CREATE_MISSING_DIRS, (int) CURLFTP_CREATE_DIR_RETRY);

    if (ok && server.user.isNotEmpty())
        ok = client.setOption (CURLOPT_USERNAME, server.user) && client.setOption (CURLOPT_PASSWORD, server.password);

    // Certificate checks stay on: a plant with its own authority names its certificate file.
    if (ok && server.explicitTLS)
        ok = client.setOption (CURLOPT_USE_SSL, (int) CURLUSESSL_ALL)
             && (server.caFile.isEmpty() || client.setOption (CURLOPT_CAINFO, server.caFile));

    if (! ok)
        fail ("The transfer could not be prepared: " + client.getErrorString());
    return ok;
}

FTPDelivery::Result FTPDelivery::sendFile (const DeliverySet::Entry& entry, juce::int64 bytesBefore,
                                           JobProgress& progress)
{
    const auto name = entry.file.getFileName();
    juce::FileInputStream stream (entry.file);
    if (! stream.openedOk() || (entry.enciphered && cipher == nullptr))
    {
        fail (entry.file.getFullPathName() + " could not be read.");
        return Result::failed;
    }

    listener.setUploadPlace (bytesBefore, set.totalBytes(), entry.enciphered ? cipher : nullptr);
    const juce::ScopedValueSetter<juce::InputStream*> forget (client.uploadStream, &stream, nullptr);

    for (int attempt = 0;; ++attempt)
    {
        // The first attempt replaces whatever an earlier delivery left; a resumed one asks the
        // server for the size it holds and goes on from there.
        stream.setPosition (0);
        if (! client.setOption (CURLOPT_URL, server.fileAddress (remoteFolder, name))
            || ! client.setOption (CURLOPT_NOBODY, 0) || ! client.setOption (CURLOPT_UPLOAD, 1)
            || ! client.setOption (CURLOPT_INFILESIZE_LARGE, entry.size)
            || ! client.setOption (CURLOPT_RESUME_FROM_LARGE, (juce::int64) (attempt == 0 ? 0 : -1)))
        {
            fail ("The transfer could not be prepared: " + client.getErrorString());
            return Result::failed;
        }

        const auto outcome = listener.perform (client, progress);
        if (outcome == TransferListener::Outcome::completed)
            return Result::delivered;
        if (outcome == TransferListener::Outcome::cancelled)
            return Result::cancelled;

        const auto code = client.getLastResult();
        if (! isWorthResuming (code, replyCodeOf (listener.getLastReply())) || attempt >= server.resumeAttempts)
        {
            describeFailure (name, attempt);
            return Result::failed;
        }

        if (! pauseBeforeResuming (progress))
            return Result::cancelled;
    }
}

FTPDelivery::Result FTPDelivery::checkRemoteSizes (JobProgress& progress)
{
    for (const auto& entry : set.files)
    {
        const auto name = entry.file.getFileName();
        if (! client.setOption (CURLOPT_URL, server.fileAddress (remoteFolder, name))
            || ! client.setOption (CURLOPT_UPLOAD, 0) || ! client.setOption (CURLOPT_NOBODY, 1))
        {
            fail ("The transfer could not be prepared: " + client.getErrorString());
            return Result::failed;
        }

        const auto outcome = listener.perform (client, progress);
        if (outcome == TransferListener::Outcome::cancelled)
            return Result::cancelled;

        juce::int64 remoteSize = -1;
        if (outcome != TransferListener::Outcome::completed
            || ! client.getInfo (CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, remoteSize) || remoteSize < 0)
        {
            fail ("The size of " + name + " on the plant's server could not be checked: " + endSentence (whyItFailed())
                  + serverReplyNote());
            return Result::failed;
        }

        if (remoteSize != entry.size)
        {
            fail ("The plant's server holds " + juce::String (remoteSize) + " bytes of " + name + " instead of "
                  + juce::String (entry.size) + ". The master has not been delivered.");
            return Result::failed;
        }
    }
    return Result::delivered;
}

bool FTPDelivery::pauseBeforeResuming (JobProgress& progress)
{
    for (int waited = 0; waited < 1000; waited += 50)
    {
        if (progress.shouldExit())
            return false;
        juce::Thread::sleep (50);
    }
    return ! progress.shouldExit();
}

//==================================================================================================
juce::String FTPDelivery::whyItFailed() const
{
    const auto detail = client.getErrorDetail();
    return detail.isNotEmpty() ? detail : client.getErrorString();
}

juce::String FTPDelivery::serverReplyNote() const
{
    const auto reply = listener.getLastReply();
    return replyCodeOf (reply) >= 400 ? "\n\nThe server replied: " + reply : juce::String();
}

void FTPDelivery::describeFailure (const juce::String& name, int attempts)
{
    const auto code = client.getLastResult();
    const auto why = endSentence (whyItFailed());
    const auto address = server.host + ":" + juce::String (server.port);

    juce::String cause;
    if (code == CURLE_LOGIN_DENIED)
        cause = "The plant's server " + address + " refused the login"
                + (server.user.isNotEmpty() ? " of \"" + server.user + "\"" : juce::String())
                + ": check the user name and password in the settings.";
    else if (code == CURLE_REMOTE_DISK_FULL || isNoRoomReply (replyCodeOf (listener.getLastReply())))
        cause = "The plant's server has no room for " + name + ": its disk or the quota of your account is full.";
    else if (isTLSFailure (code))
        cause = "The secure connection (TLS) to the plant's server " + address + " failed: " + why;
    else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST)
        cause = "The plant's server " + address + " could not be reached: " + why;
    else if (isWorthResuming (code, replyCodeOf (listener.getLastReply())))
        cause = "The connection to the plant's server broke off while sending " + name + " and could not be resumed ("
                + juce::String (attempts + 1) + " attempts): " + why;
    else
        cause = "Sending " + name + " to the plant's server failed: " + why;

    fail (cause + serverReplyNote());
}

void FTPDelivery::fail (const juce::String& what) { problem = what; }
