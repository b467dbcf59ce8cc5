#pragma once

#include "app/Job.h"
#include "app/UserInteraction.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Records every call a user would see and answers from queues, so that a test can assert the exact
// texts of the program's messages. Thread-safe: jobs may show messages from their own thread.
class ScriptedUserInteraction : public UserInteraction
{
public:
    struct Call
    {
        juce::String kind; // "message", "question", "alert", "files", "save", "folder", "job", "dialog", "url"
        MessageIcon icon = MessageIcon::none;
        juce::String title, text;
        juce::StringArray buttons;
        AlertRequest alert; // for "alert"
        juce::File location; // for choosers: where the chooser starts

        // "title: text", the usual thing to compare.
        juce::String summary() const { return title + ": " + text; }
    };

    ScriptedUserInteraction();
    ~ScriptedUserInteraction() override;

    // Answers, consumed in order. A call without an answer queued fails the test.
    void answerOkCancel (bool ok);
    void answerAlert (AlertReply reply);
    void answerAlert (int result);
    // Answers the next file chooser of any kind (open, save or folder); none for a cancelled one.
    void answerFiles (juce::Array<juce::File> files);
    // Whether addresses open, as when a browser is there (the default) or none is.
    void setBrowserAvailable (bool available) { browserAvailable = available; }

    // Dismisses the next job's window (the next one with that title, when given) as soon as the
    // predicate holds for a status message or progress value that the job sets.
    void dismissJobWhen (std::function<bool (const juce::String& status, double progress)> predicate,
                         const juce::String& jobTitle = {});
    // Runs the action once on the message thread as soon as the predicate holds for the next job;
    // the job goes on.
    void whileJobRuns (std::function<bool (const juce::String& status, double progress)> predicate,
                       std::function<void()> action);

    std::vector<Call> getCalls() const;
    std::vector<Call> getCalls (const juce::String& kind) const;
    juce::StringArray getSummaries() const; // every call but jobs, as title: text
    juce::StringArray getJobStatuses() const;
    void clear();

    int unansweredCount() const;

    void showMessage (MessageIcon icon, const juce::String& title, const juce::String& text,
                      const juce::String& button) override;
    bool askOkCancel (MessageIcon icon, const juce::String& title, const juce::String& text,
                      const juce::String& okButton, const juce::String& cancelButton) override;
    AlertReply runAlert (const AlertRequest& request) override;
    juce::Array<juce::File> runOpenChooser (const FileChooserRequest& request) override;
    juce::File runSaveChooser (const FileChooserRequest& request) override;
    juce::File runFolderChooser (const FileChooserRequest& request) override;
    void jobStarting (Job& job, const JobWindowOptions& options) override;
    JobResult runJob (Job& job, const JobWindowOptions& options) override;
    void runDialog (const DialogRequest& request) override;
    bool openUrl (const juce::URL& url) override;

    // Called with the content of each dialog while it is "open", to act on it as a user would.
    void whileDialogIsOpen (std::function<void (juce::Component&)> action);

private:
    class JobWatcher;

    void record (Call call);
    juce::Array<juce::File> nextFiles (const juce::String& kind, const FileChooserRequest& request);

    mutable std::mutex mutex;
    std::vector<Call> calls;
    std::deque<bool> okCancelAnswers;
    std::deque<AlertReply> alertAnswers;
    std::deque<juce::Array<juce::File>> fileAnswers;
    std::function<bool (const juce::String&, double)> dismissPredicate;
    juce::String dismissJobTitle;
    juce::StringArray jobStatuses;
    std::vector<std::unique_ptr<JobWatcher>> watchers;
    std::function<void (juce::Component&)> dialogAction;
    std::atomic<bool> browserAvailable { true };

    ScopedUserInteraction installed { *this };
};
