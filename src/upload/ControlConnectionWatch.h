#pragma once

#include "upload/cURLWrapper.h"

#include <atomic>
#include <mutex>
#include <vector>

// Watches the control connection of an FTP client's transfers. While a file is sent the server
// says nothing there, unless it ends the transfer early (a full disk or quota: "552 ..."). Some
// servers then reset the data connection at once, and libcurl, failing to send, drops the control
// connection with the reply unread. The watch reads a plain connection's unread reply when libcurl
// closes it after a failed send; of a secure one (unreadable without its TLS state) it tells that
// the server did speak. It also lets the sender stop as soon as the server speaks, so that libcurl
// reads the reply itself where it is in time.
class ControlConnectionWatch
{
public:
    // The server's control port tells its connection from the data connections.
    ControlConnectionWatch (int controlPort, bool encrypted);

    // Opens and closes the client's sockets from now on.
    bool install (cURLWrapper& client);

    // Between the first and the last byte of a file sent.
    void setSending (bool sending);

    // Whether the server has sent something on the control connection that is not read yet.
    bool serverHasSpoken() const;

    // What a control connection closed while sending held unread, then forgets it: the reply of a
    // plain connection (empty for none); whether a secure one held anything.
    juce::String takeUnreadReply();
    bool takeUnreadableReply();

private:
    static curl_socket_t openSocket (void* watch, curlsocktype purpose, curl_sockaddr* address);
    static int closeSocket (void* watch, curl_socket_t socket);

    bool isControlSocket (curl_socket_t socket) const;
    juce::String readPendingReply (curl_socket_t socket) const;

    const int port;
    const bool encrypted;
    std::atomic<bool> sending { false };

    mutable std::mutex mutex;
    std::vector<curl_socket_t> controlSockets;
    juce::String unreadReply;
    bool unreadableReply = false;
};
