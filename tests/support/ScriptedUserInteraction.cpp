#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>

namespace
{
juce::StringArray buttonTexts (const std::vector<AlertButton>& buttons)
{
    juce::StringArray texts;
    for (const auto& b : buttons)
        texts.add (b.text);
    return texts;
}
} // namespace

// Takes down each status of a job and stops it once the predicate holds.
class ScriptedUserInteraction::JobWatcher : public Job::Watcher
{
public:
    JobWatcher (ScriptedUserInteraction& owner, Job& watchedJob,
                std::function<bool (const juce::String&, double)> predicate)
        : job (watchedJob), interaction (owner), dismissWhen (std::move (predicate))
    {
    }

    void statusChanged (Job&, const juce::String& status) override
    {
        {
            const std::lock_guard<std::mutex> lock (interaction.mutex);
            interaction.jobStatuses.add (status);
        }
        check (status, 0.0);
    }

    void progressChanged (Job&, double progress) override { check ({}, progress); }

    Job& job;

private:
    void check (const juce::String& status, double progress)
    {
        if (dismissWhen != nullptr && dismissWhen (status, progress))
        {
            dismissWhen = nullptr;
            job.cancel();
        }
    }

    ScriptedUserInteraction& interaction;
    std::function<bool (const juce::String&, double)> dismissWhen;
};

ScriptedUserInteraction::ScriptedUserInteraction() = default;

ScriptedUserInteraction::~ScriptedUserInteraction()
{
    EXPECT_EQ (unansweredCount(), 0) << "answers were queued that no call used";
}

void ScriptedUserInteraction::answerOkCancel (bool ok)
{
    const std::lock_guard<std::mutex> lock (mutex);
    okCancelAnswers.push_back (ok);
}

void ScriptedUserInteraction::answerAlert (AlertReply reply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    alertAnswers.push_back (std::move (reply));
}

void ScriptedUserInteraction::answerAlert (int result)
{
    AlertReply reply;
    reply.result = result;
    answerAlert (reply);
}

void ScriptedUserInteraction::answerFiles (juce::Array<juce::File> files)
{
    const std::lock_guard<std::mutex> lock (mutex);
    fileAnswers.push_back (std::move (files));
}

void ScriptedUserInteraction::dismissJobWhen (std::function<bool (const juce::String&, double)> predicate,
                                              const juce::String& jobTitle)
{
    const std::lock_guard<std::mutex> lock (mutex);
    dismissPredicate = std::move (predicate);
    dismissJobTitle = jobTitle;
}

void ScriptedUserInteraction::whileJobRuns (std::function<bool (const juce::String&, double)> predicate,
                                            std::function<void()> action)
{
    auto acted = std::make_shared<std::atomic<bool>> (false);
    dismissJobWhen (
        [predicate, action, acted] (const juce::String& status, double progress)
        {
            if (! *acted && predicate (status, progress) && ! acted->exchange (true))
                juce::MessageManager::callAsync (action);
            return false;
        });
}

std::vector<ScriptedUserInteraction::Call> ScriptedUserInteraction::getCalls() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return calls;
}

std::vector<ScriptedUserInteraction::Call> ScriptedUserInteraction::getCalls (const juce::String& kind) const
{
    std::vector<Call> result;
    for (auto& call : getCalls())
        if (call.kind == kind)
            result.push_back (call);
    return result;
}

juce::StringArray ScriptedUserInteraction::getSummaries() const
{
    juce::StringArray summaries;
    for (auto& call : getCalls())
        if (call.kind != "job")
            summaries.add (call.summary());
    return summaries;
}

juce::StringArray ScriptedUserInteraction::getJobStatuses() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return jobStatuses;
}

void ScriptedUserInteraction::clear()
{
    const std::lock_guard<std::mutex> lock (mutex);
    calls.clear();
    jobStatuses.clear();
}

int ScriptedUserInteraction::unansweredCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (int) (okCancelAnswers.size() + alertAnswers.size() + fileAnswers.size());
}

void ScriptedUserInteraction::record (Call call)
{
    const std::lock_guard<std::mutex> lock (mutex);
    calls.push_back (std::move (call));
}

void ScriptedUserInteraction::showMessage (MessageIcon icon, const juce::String& title, const juce::String& text,
                                           const juce::String& button)
{
    record ({ "message", icon, title, text, { button }, {}, {} });
}

bool ScriptedUserInteraction::askOkCancel (MessageIcon icon, const juce::String& title, const juce::String& text,
                                           const juce::String& okButton, const juce::String& cancelButton)
{
    record ({ "question", icon, title, text, { okButton, cancelButton }, {}, {} });

    const std::lock_guard<std::mutex> lock (mutex);
    if (okCancelAnswers.empty())
    {
        ADD_FAILURE() << "unexpected question: " << text;
        return false;
    }

    const auto answer = okCancelAnswers.front();
    okCancelAnswers.pop_front();
    return answer;
}

AlertReply ScriptedUserInteraction::runAlert (const AlertRequest& request)
{
    record ({ "alert", request.icon, request.title, request.message, buttonTexts (request.buttons), request, {} });

    const std::lock_guard<std::mutex> lock (mutex);
    if (alertAnswers.empty())
    {
        ADD_FAILURE() << "unexpected alert: " << request.title;
        return {};
    }

    auto answer = alertAnswers.front();
    alertAnswers.pop_front();
    return answer;
}

juce::Array<juce::File> ScriptedUserInteraction::nextFiles (const juce::String& kind, const FileChooserRequest& request)
{
    record ({ kind, MessageIcon::none, request.title, request.patterns, {}, {}, request.initialLocation });

    const std::lock_guard<std::mutex> lock (mutex);
    if (fileAnswers.empty())
    {
        ADD_FAILURE() << "unexpected file chooser: " << request.title;
        return {};
    }

    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

juce::Array<juce::File> ScriptedUserInteraction::runOpenChooser (const FileChooserRequest& request)
{
    return nextFiles ("files", request);
}

juce::File ScriptedUserInteraction::runSaveChooser (const FileChooserRequest& request)
{
    return nextFiles ("save", request)[0];
}

juce::File ScriptedUserInteraction::runFolderChooser (const FileChooserRequest& request)
{
    return nextFiles ("folder", request)[0];
}

void ScriptedUserInteraction::jobStarting (Job& job, const JobWindowOptions& options)
{
    std::function<bool (const juce::String&, double)> predicate;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (dismissJobTitle.isEmpty() || dismissJobTitle == options.title)
            predicate = std::exchange (dismissPredicate, nullptr);
    }

    auto watcher = std::make_unique<JobWatcher> (*this, job, std::move (predicate));
    job.setWatcher (watcher.get());
    const std::lock_guard<std::mutex> lock (mutex);
    watchers.push_back (std::move (watcher));
}

JobResult ScriptedUserInteraction::runJob (Job& job, const JobWindowOptions& options)
{
    record ({ "job", MessageIcon::none, options.title, {}, {}, {}, {} });
    job.waitUntilEnded();
    job.setWatcher (nullptr);

    const std::lock_guard<std::mutex> lock (mutex);
    watchers.erase (std::remove_if (watchers.begin(), watchers.end(), [&job] (auto& w) { return &w->job == &job; }),
                    watchers.end());
    return job.getResult();
}

void ScriptedUserInteraction::runDialog (const DialogRequest& request)
{
    record ({ "dialog", MessageIcon::none, request.title, {}, {}, {}, {} });

    std::function<void (juce::Component&)> action;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        action = dialogAction;
    }

    if (action != nullptr && request.content != nullptr)
        action (*request.content);
}

bool ScriptedUserInteraction::openUrl (const juce::URL& url)
{
    record ({ "url", MessageIcon::none, {}, url.toString (true), {}, {}, {} });
    return browserAvailable;
}

void ScriptedUserInteraction::whileDialogIsOpen (std::function<void (juce::Component&)> action)
{
    const std::lock_guard<std::mutex> lock (mutex);
    dialogAction = std::move (action);
}
