#include "upload/NotifyJob.h"

NotifyJob::NotifyJob (const PlantServer& plantServer, const ClientDetails& clientDetails)
    : Job ("Plant notice", "The plant is being told of the upload.", "Stop the upload and quit?"), server (plantServer),
      client (clientDetails)
{
}

// Each value escaped: an "&" or a space in one of them must not change or break the request.
juce::String NotifyJob::addressFor (const PlantServer& server, const ClientDetails& client)
{
    const auto escaped = [] (const juce::String& value) { return juce::URL::addEscapeChars (value, true); };
    return (server.remoteActivityUrl + "?jobnr=" + escaped (client.jobNumber)
            + "&server=" + escaped (server.serverName()) + "&email=" + escaped (client.emailAddress))
        .replaceCharacter ('\\', '/');
}

JobResult NotifyJob::work (JobProgress& progress)
{
    reply.clear();
    problem.clear();
    statusCode = 0;

    cURLWrapper request (false);
    if (! request.initialize())
        return fail (request.getErrorString());

    request.addUrlListener (this);
    if (! request.setOption (CURLOPT_ENCODING, juce::String()) || ! request.setOption (CURLOPT_CONNECTTIMEOUT, 60)
        || ! request.setOption (CURLOPT_TIMEOUT, server.requestTimeoutSeconds)
        || ! request.setOption (CURLOPT_LOW_SPEED_LIMIT, 0) || ! request.setOption (CURLOPT_UPLOAD, 0)
        || ! request.setOption (CURLOPT_NOSIGNAL, 1) || ! request.setOption (CURLOPT_URL, addressFor (server, client))
        || ! request.setOption (CURLOPT_HTTPGET, 1))
        return fail (request.getErrorString());

    juce::MemoryOutputStream received (256);
    request.downloadStream = &received;

    progress.setStatusMessage ("Waiting for remote server...");
    const auto outcome = perform (request, progress);
    request.downloadStream = nullptr;

    if (outcome == Outcome::cancelled || shouldStop())
        return JobResult::cancelled;
    if (outcome == Outcome::failed)
        return fail (request.getErrorString());

    const auto text = received.toString().trim();
    request.getInfo (CURLINFO_RESPONSE_CODE, statusCode);
    if (statusCode >= 400)
        return fail ("The plant's web service answered with status " + juce::String ((int) statusCode)
                     + ": the upload was not registered.\n\n" + text);
    reply = text;
    return JobResult::succeeded;
}

JobResult NotifyJob::fail (const juce::String& why)
{
    problem = why;
    return JobResult::failed;
}
