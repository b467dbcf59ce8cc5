#include "upload/FTPSession.h"

namespace
{
// "type=file;size=123;modify=...; NAME" (MLSD), or a bare name (NLST, some servers with the path).
std::optional<FTPSession::RemoteFile> parseListingLine (const juce::String& line, bool withFacts)
{
    if (! withFacts)
    {
        const auto name = line.fromLastOccurrenceOf ("/", false, false);
        if (name.isEmpty() || name == "." || name == "..")
            return std::nullopt;
        return FTPSession::RemoteFile { name, -1 };
    }

    const auto facts = line.upToFirstOccurrenceOf (" ", false, false).toLowerCase();
    const auto name = line.fromFirstOccurrenceOf (" ", false, false);
    if (name.isEmpty() || ! (";" + facts).contains (";type=file;"))
        return std::nullopt;

    const auto size = facts.fromFirstOccurrenceOf ("size=", false, false).upToFirstOccurrenceOf (";", false, false);
    return FTPSession::RemoteFile { name, size.isEmpty() ? -1 : size.getLargeIntValue() };
}

bool isUnknownCommand (const FTPReply& reply) { return reply.code >= 500 && reply.code <= 504; }
} // namespace

FTPSession::FTPSession (const PlantServer& plantServer, const juce::String& jobFolder, JobProgress& jobProgress)
    : server (plantServer), folder (jobFolder), progress (jobProgress),
      watch (plantServer.port, plantServer.explicitTLS)
{
}

bool FTPSession::open()
{
    client.addUrlListener (&listener);

    const auto stall = server.stallSeconds;
    bool ok = client.initialize() && watch.install (client) && client.setOption (CURLOPT_NOSIGNAL, 1)
              && client.setOption (CURLOPT_CONNECTTIMEOUT, stall) && client.setOption (CURLOPT_LOW_SPEED_LIMIT, 1)
              && client.setOption (CURLOPT_LOW_SPEED_TIME, stall)
              && client.setOption (CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);

    if (ok && server.user.isNotEmpty())
        ok = client.setOption (CURLOPT_USERNAME, server.user) && client.setOption (CURLOPT_PASSWORD, server.password);

    // Certificate checks stay on: a plant with its own authority names its certificate file.
    if (ok && server.explicitTLS)
        ok = client.setOption (CURLOPT_USE_SSL, (int) CURLUSESSL_ALL)
             && (server.caFile.isEmpty() || client.setOption (CURLOPT_CAINFO, server.caFile));
    return ok;
}

juce::String FTPSession::folderAddress() const { return server.fileAddress (folder, {}) + "/"; }

// Every option a command may have set is set again, so that no command inherits another's.
bool FTPSession::prepare (const juce::String& address, bool uploading, bool noBody)
{
    client.uploadStream = nullptr;
    client.downloadStream = nullptr;
    return client.setOption (CURLOPT_URL, address) && client.setOption (CURLOPT_UPLOAD, uploading ? 1 : 0)
           && client.setOption (CURLOPT_NOBODY, noBody ? 1 : 0) && client.setOption (CURLOPT_APPEND, 0)
           && client.setOption (CURLOPT_RESUME_FROM_LARGE, (juce::int64) 0)
           && client.setOption (CURLOPT_INFILESIZE_LARGE, (juce::int64) -1) && client.setOption (CURLOPT_DIRLISTONLY, 0)
           && client.setOption (CURLOPT_FTP_CREATE_MISSING_DIRS,
                                (int) (uploading ? CURLFTP_CREATE_DIR_RETRY : CURLFTP_CREATE_DIR_NONE))
           && client.clearOption (CURLOPT_CUSTOMREQUEST) && client.clearOption (CURLOPT_POSTQUOTE);
}

FTPSession::Outcome FTPSession::perform()
{
    const auto outcome = listener.perform (client, progress);
    unreadReply = watch.takeUnreadReply();
    spokeUnread = watch.takeUnreadableReply();
    return outcome;
}

FTPReply FTPSession::lastReply() const
{
    if (unreadReply.isNotEmpty())
    {
        juce::StringArray lines;
        lines.addLines (unreadReply);
        return FTPReply::lastOf (lines);
    }
    return listener.getLastFullReply();
}

juce::String FTPSession::whyItFailed() const
{
    const auto detail = client.getErrorDetail();
    return detail.isNotEmpty() ? detail : client.getErrorString();
}

//==================================================================================================
FTPSession::Outcome FTPSession::listWith (const juce::String& command, juce::MemoryOutputStream& listing)
{
    listing.reset();
    if (! prepare (folderAddress(), false, false))
        return Outcome::failed;
    const auto ok = command == "NLST" ? client.setOption (CURLOPT_DIRLISTONLY, 1)
                                      : client.setOption (CURLOPT_CUSTOMREQUEST, command);
    if (! ok)
        return Outcome::failed;
    client.downloadStream = &listing;
    const auto outcome = perform();
    client.downloadStream = nullptr;
    return outcome;
}

FTPSession::Outcome FTPSession::list (std::vector<RemoteFile>& files)
{
    files.clear();
    juce::MemoryOutputStream listing;
    auto outcome = listWith ("MLSD", listing);
    const bool withFacts = outcome != Outcome::failed || ! isUnknownCommand (lastReply());
    if (! withFacts)
        outcome = listWith ("NLST", listing);

    // A job folder that cannot be entered does not exist yet.
    if (outcome == Outcome::failed && lastResult() == CURLE_REMOTE_ACCESS_DENIED && lastReply().code == 550)
        return Outcome::completed;
    if (outcome != Outcome::completed)
        return outcome;

    juce::StringArray lines;
    lines.addLines (listing.toString());
    for (const auto& line : lines)
        if (const auto file = parseListingLine (line.trimEnd(), withFacts))
            files.push_back (*file);
    return outcome;
}

FTPSession::Outcome FTPSession::features (juce::StringArray& lines)
{
    lines.clear();
    if (! prepare (server.serverAddress(), false, true)
        || ! client.setOption (CURLOPT_POSTQUOTE, juce::StringArray { "*FEAT" }))
        return Outcome::failed;

    const auto outcome = perform();
    const auto reply = listener.getLastFullReply();
    if (outcome == Outcome::completed && reply.code == 211)
        for (int i = 1; i < reply.lines.size() - 1; ++i)
            lines.add (reply.lines[i].trim());
    return outcome;
}

FTPSession::Outcome FTPSession::upload (const juce::String& name, juce::InputStream& stream, juce::int64 offset)
{
    if (! prepare (server.fileAddress (folder, name), true, false)
        || ! client.setOption (CURLOPT_INFILESIZE_LARGE, stream.getTotalLength())
        || ! client.setOption (CURLOPT_RESUME_FROM_LARGE, offset) || ! stream.setPosition (offset))
        return Outcome::failed;

    listener.setUploadEndsWhen ([this] { return watch.serverHasSpoken(); });
    client.uploadStream = &stream;
    watch.setSending (true);
    const auto outcome = perform();
    watch.setSending (false);
    client.uploadStream = nullptr;
    listener.setUploadEndsWhen (nullptr);
    return outcome;
}

FTPSession::Outcome FTPSession::sizeOf (const juce::String& name, std::optional<juce::int64>& size)
{
    size.reset();
    if (! prepare (server.fileAddress (folder, name), false, true))
        return Outcome::failed;

    const auto outcome = perform();
    if (outcome == Outcome::failed && lastResult() == CURLE_REMOTE_FILE_NOT_FOUND)
        return Outcome::completed;

    juce::int64 remoteSize = -1;
    if (outcome == Outcome::completed && client.getInfo (CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, remoteSize)
        && remoteSize >= 0)
        size = remoteSize;
    return outcome == Outcome::completed && ! size.has_value() ? Outcome::failed : outcome;
}

FTPSession::Outcome FTPSession::download (const juce::String& name, juce::OutputStream& into)
{
    if (! prepare (server.fileAddress (folder, name), false, false))
        return Outcome::failed;
    client.downloadStream = &into;
    const auto outcome = perform();
    client.downloadStream = nullptr;
    return outcome;
}

FTPSession::Outcome FTPSession::run (const juce::StringArray& commands)
{
    if (! prepare (folderAddress(), false, true) || ! client.setOption (CURLOPT_POSTQUOTE, commands))
        return Outcome::failed;
    return perform();
}
