#pragma once

#include "app/Job.h"
#include "app/UserInteraction.h"

#include <cstdio>

#include "BenchmarkSupport.h"

namespace BenchmarkSupport
{
// The user of a benchmark: prints and keeps every message and alert, answers every question with no, chooses
// nothing and waits for each job to end, printing each status once with the time since the job
// started. Installed for its lifetime.
class HeadlessInteraction : public UserInteraction, private Job::Watcher
{
public:
    void showMessage (MessageIcon, const juce::String& title, const juce::String& text, const juce::String&) override
    {
        std::printf ("  message: %s %s\n", title.toRawUTF8(), text.toRawUTF8());
        const juce::ScopedLock lock (messagesLock);
        messages.add (title + ": " + text);
    }

    bool askOkCancel (MessageIcon, const juce::String&, const juce::String& text, const juce::String&,
                      const juce::String&) override
    {
        std::printf ("  question (answered no): %s\n", text.toRawUTF8());
        return false;
    }

    // An alert is kept as a message and answered with its first button.
    AlertReply runAlert (const AlertRequest& request) override
    {
        showMessage (request.icon, request.title, request.message, {});
        return {};
    }
    juce::Array<juce::File> runOpenChooser (const FileChooserRequest&) override { return {}; }
    juce::File runSaveChooser (const FileChooserRequest&) override { return {}; }
    juce::File runFolderChooser (const FileChooserRequest&) override { return {}; }
    void runDialog (const DialogRequest&) override {}
    bool openUrl (const juce::URL&) override { return false; }

    void jobStarting (Job& job, const JobWindowOptions&) override
    {
        jobStart = std::chrono::steady_clock::now();
        lastStatus.clear();
        job.setWatcher (this);
    }

    JobResult runJob (Job& job, const JobWindowOptions&) override
    {
        job.waitUntilEnded();
        job.setWatcher (nullptr);
        return job.getResult();
    }

    // "Title: text" of each message shown so far.
    juce::StringArray getMessages() const
    {
        const juce::ScopedLock lock (messagesLock);
        return messages;
    }

    void clearMessages()
    {
        const juce::ScopedLock lock (messagesLock);
        messages.clear();
    }

private:
    void progressChanged (Job&, double) override {}

    void statusChanged (Job&, const juce::String& text) override
    {
        if (text == lastStatus)
            return;
        lastStatus = text;
        std::printf ("  %6.2f s  %s\n", secondsSince (jobStart),
                     text.upToFirstOccurrenceOf ("\r", false, false).toRawUTF8());
    }

    juce::CriticalSection messagesLock;
    juce::StringArray messages;
    std::chrono::steady_clock::time_point jobStart;
    juce::String lastStatus;

    ScopedUserInteraction installed { *this };
};
} // namespace BenchmarkSupport
