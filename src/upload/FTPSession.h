#pragma once

#include "upload/ControlConnectionWatch.h"
#include "upload/PlantServer.h"
#include "upload/TransferListener.h"

#include <optional>

// A login on the plant's FTP server for the work in one job folder, with the commands a delivery
// needs. libcurl keeps the connection between commands. Each command runs as a transfer on the
// client's thread while the job's thread waits; the job window's Cancel aborts it.
class FTPSession
{
public:
    using Outcome = TransferListener::Outcome;

    FTPSession (const PlantServer& server, const juce::String& jobFolder, JobProgress& progress);

    // Sets the client up. False when libcurl refuses an option (whyItFailed() says why).
    bool open();

    struct RemoteFile
    {
        juce::String name;
        juce::int64 size = -1; // -1 when the listing does not say
    };

    // The files in the job folder (none while the folder does not exist).
    Outcome list (std::vector<RemoteFile>& files);

    // The features the server announces (FEAT), one per entry, trimmed.
    Outcome features (juce::StringArray& lines);

    // Sends the stream as the file `name` from `offset` on (the bytes before it are on the server
    // already), creating the job folder when needed. The listener's upload settings (its place in
    // the set, digest, progress) apply; the upload stops early when the server speaks.
    Outcome upload (const juce::String& name, juce::InputStream& stream, juce::int64 offset);

    // The size of a file; none when the server has no such file.
    Outcome sizeOf (const juce::String& name, std::optional<juce::int64>& size);

    // Receives a file into the stream.
    Outcome download (const juce::String& name, juce::OutputStream& into);

    // Runs commands in the job folder one after the other; a command with a leading "*" may fail.
    Outcome run (const juce::StringArray& commands);

    TransferListener& getListener() { return listener; }

    // What the last command left behind: libcurl's result and words, and the server's last
    // complete reply (also one the server sent as it dropped the connection).
    CURLcode lastResult() const { return client.getLastResult(); }
    juce::String whyItFailed() const;
    FTPReply lastReply() const;
    // Whether the server said something the last command could not read: over TLS, a reply sent
    // as the server dropped the connection.
    bool serverSpokeUnread() const { return spokeUnread; }
    const PlantServer& getServer() const { return server; }

private:
    class Listener : public TransferListener
    {
    };

    Outcome perform();
    bool prepare (const juce::String& address, bool uploading, bool noBody);
    juce::String folderAddress() const;
    Outcome listWith (const juce::String& command, juce::MemoryOutputStream& listing);

    const PlantServer server;
    const juce::String folder;
    JobProgress& progress;
    Listener listener;
    // Before the client: curl closes its sockets through the watch while the client is cleaned up.
    ControlConnectionWatch watch;
    cURLWrapper client { false };
    juce::String unreadReply;
    bool spokeUnread = false;
};
