#pragma once

#include "app/Job.h"
#include "upload/ClientInformation.h"
#include "upload/PlantServer.h"
#include "upload/TransferListener.h"

// Tells the plant's web service which job was uploaded, on a thread of its own: one GET request
// that carries the job number, the server's name and the customer's address. What came of it
// (told, the reply, or why not) is for its driver to tell: the upload decides whether to offer
// another try.
class NotifyJob : public Job, private TransferListener
{
public:
    NotifyJob (const PlantServer& server, const ClientDetails& client);

    // After a good end: the service's reply, trimmed, and its HTTP status.
    const juce::String& getReply() const { return reply; }
    long getStatusCode() const { return statusCode; }
    // After a failure: why the plant was not told.
    const juce::String& getProblem() const { return problem; }

    // The request's address: the service's, with each value escaped.
    static juce::String addressFor (const PlantServer& server, const ClientDetails& client);

private:
    JobResult work (JobProgress& progress) override;
    JobResult fail (const juce::String& why);

    const PlantServer server;
    const ClientDetails client;
    juce::String reply, problem;
    long statusCode = 0;
};
