#include "upload/ControlConnectionWatch.h"

#include "upload/FTPReply.h"

#include <algorithm>

#if ! JUCE_WINDOWS
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace
{
#if ! JUCE_WINDOWS
int portOf (const curl_sockaddr& address)
{
    if (address.family == AF_INET)
        return ntohs (reinterpret_cast<const sockaddr_in&> (address.addr).sin_port);
    if (address.family == AF_INET6)
        return ntohs (reinterpret_cast<const sockaddr_in6&> (address.addr).sin6_port);
    return -1;
}

bool isReadable (curl_socket_t socket, int waitMs)
{
    pollfd entry { socket, POLLIN, 0 };
    return poll (&entry, 1, waitMs) > 0 && (entry.revents & POLLIN) != 0;
}
#endif

// A server that ends a transfer early sends its reply before or right after it drops the data
// connection: a moment's wait covers both.
constexpr int waitForReplyMs = 1000;
} // namespace

ControlConnectionWatch::ControlConnectionWatch (int controlPort, bool isEncrypted)
    : port (controlPort), encrypted (isEncrypted)
{
}

bool ControlConnectionWatch::install (cURLWrapper& client)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (client);
    return true;
#else
    return client.setSocketCallbacks (&ControlConnectionWatch::openSocket, &ControlConnectionWatch::closeSocket, this);
#endif
}

void ControlConnectionWatch::setSending (bool isSending) { sending = isSending; }

bool ControlConnectionWatch::isControlSocket (curl_socket_t socket) const
{
    return std::find (controlSockets.begin(), controlSockets.end(), socket) != controlSockets.end();
}

bool ControlConnectionWatch::serverHasSpoken() const
{
#if JUCE_WINDOWS
    return false;
#else
    const std::lock_guard<std::mutex> lock (mutex);
    return std::any_of (controlSockets.begin(), controlSockets.end(),
                        [] (curl_socket_t socket) { return isReadable (socket, 0); });
#endif
}

juce::String ControlConnectionWatch::takeUnreadReply()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return std::exchange (unreadReply, {});
}

bool ControlConnectionWatch::takeUnreadableReply()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return std::exchange (unreadableReply, false);
}

#if ! JUCE_WINDOWS
curl_socket_t ControlConnectionWatch::openSocket (void* pointer, curlsocktype, curl_sockaddr* address)
{
    auto& watch = *static_cast<ControlConnectionWatch*> (pointer);
    const auto socket = ::socket (address->family, address->socktype, address->protocol);
    if (socket < 0)
        return CURL_SOCKET_BAD;

    if (portOf (*address) == watch.port)
    {
        const std::lock_guard<std::mutex> lock (watch.mutex);
        watch.controlSockets.push_back (socket);
    }
    return socket;
}

int ControlConnectionWatch::closeSocket (void* pointer, curl_socket_t socket)
{
    auto& watch = *static_cast<ControlConnectionWatch*> (pointer);
    bool readReply = false;
    {
        const std::lock_guard<std::mutex> lock (watch.mutex);
        if (watch.isControlSocket (socket))
        {
            watch.controlSockets.erase (std::find (watch.controlSockets.begin(), watch.controlSockets.end(), socket));
            readReply = watch.sending;
        }
    }

    if (readReply && watch.encrypted)
    {
        const auto spoke = isReadable (socket, waitForReplyMs);
        const std::lock_guard<std::mutex> lock (watch.mutex);
        watch.unreadableReply = spoke;
    }
    else if (readReply)
    {
        const auto reply = watch.readPendingReply (socket);
        const std::lock_guard<std::mutex> lock (watch.mutex);
        watch.unreadReply = reply;
    }
    return ::close (socket);
}

juce::String ControlConnectionWatch::readPendingReply (curl_socket_t socket) const
{
    juce::MemoryOutputStream received;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitForReplyMs;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline || ! isReadable (socket, (int) (deadline - now)))
            break;

        char buffer[4096];
        const auto got = ::recv (socket, buffer, sizeof (buffer), MSG_DONTWAIT);
        if (got <= 0)
            break;
        received.write (buffer, (size_t) got);
        if (FTPReply::endsWithFinalLine (received.toString()))
            break;
    }
    return received.toString();
}
#endif
