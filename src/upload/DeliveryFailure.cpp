#include "upload/DeliveryFailure.h"

#include <algorithm>

namespace DeliveryFailure
{
namespace
{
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

bool isWorthRetrying (CURLcode code, int replyCode)
{
    if (isNoRoomReply (replyCode) || code == CURLE_REMOTE_DISK_FULL)
        return false;
    if (code == CURLE_UPLOAD_FAILED || code == CURLE_PARTIAL_FILE || code == CURLE_QUOTE_ERROR)
        return replyCode >= 400 && replyCode < 500;

    return isOneOf (code, { CURLE_SEND_ERROR, CURLE_RECV_ERROR, CURLE_OPERATION_TIMEDOUT, CURLE_COULDNT_CONNECT,
                            CURLE_GOT_NOTHING, CURLE_FTP_ACCEPT_FAILED, CURLE_FTP_ACCEPT_TIMEOUT,
                            CURLE_FTP_WEIRD_SERVER_REPLY, CURLE_FTP_CANT_GET_HOST, CURLE_FTP_WEIRD_PASV_REPLY });
}

juce::String endSentence (const juce::String& text) { return text.endsWithChar ('.') ? text : text + "."; }

juce::String capitalised (const juce::String& text) { return text.substring (0, 1).toUpperCase() + text.substring (1); }
} // namespace

bool isWorthRetrying (const FTPSession& session)
{
    return ! session.serverSpokeUnread() && isWorthRetrying (session.lastResult(), session.lastReply().code);
}

juce::String describe (const FTPSession& session, const juce::String& fileName, const juce::String& activity,
                       int attempts)
{
    const auto& server = session.getServer();
    const auto code = session.lastResult();
    const auto reply = session.lastReply();
    const auto why = endSentence (session.whyItFailed());
    const auto address = server.host + ":" + juce::String (server.port);
    const auto file = fileName.isNotEmpty() ? fileName : juce::String ("the master");

    juce::String cause;
    if (code == CURLE_LOGIN_DENIED)
        cause = "The plant's server " + address + " refused the login"
                + (server.user.isNotEmpty() ? " of \"" + server.user + "\"" : juce::String())
                + ": check the user name and password in the settings.";
    else if (code == CURLE_REMOTE_DISK_FULL || isNoRoomReply (reply.code))
        cause = "The plant's server has no room for " + file + ": its disk or the quota of your account is full.";
    else if (session.serverSpokeUnread())
        cause = "The plant's server stopped taking " + file
                + " and closed the connection; its reply cannot be read over the secure connection. Most likely its "
                  "disk or the quota of your account is full. ("
                + why + ")";
    else if (isTLSFailure (code))
        cause = "The secure connection (TLS) to the plant's server " + address + " failed: " + why;
    else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST)
        cause = "The plant's server " + address + " could not be reached: " + why;
    else if (isWorthRetrying (code, reply.code))
        cause = "The connection to the plant's server broke off while " + activity + " and could not be resumed ("
                + juce::String (attempts + 1) + " attempts): " + why;
    else
        cause = capitalised (activity) + " failed: " + why;

    return cause + (reply.isError() ? "\n\nThe server replied: " + reply.summary() : juce::String());
}
} // namespace DeliveryFailure
