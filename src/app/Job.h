#pragma once

#include "app/UserInteraction.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

enum class JobResult : int
{
    notRun,
    succeeded,
    failed,
    cancelled
};

// A message a job has for its user, shown by whoever drove the job once it has ended.
struct JobMessage
{
    MessageIcon icon = MessageIcon::warning;
    juce::String title, text;
};

class Job;

// Who decides whether a job may start now, and hears of its end before anyone else. The project
// is one; direct() starts any job at once.
class JobStarter
{
public:
    virtual ~JobStarter() = default;

    // Starts the job; false, after telling the user why, when it may not run now.
    virtual bool startJob (Job& job) = 0;
    virtual void jobEnded (Job&) {}

    static JobStarter& direct();
};

// A long piece of work (an export, a verification, a burn, a delivery) on a thread of its own. It
// never touches a component: its status, progress and end reach listeners on the message thread,
// and what it has to tell the user is collected and shown by its driver after the end. Stopping
// it is always a request that the work honours; a job's thread is never killed.
class Job : private juce::AsyncUpdater
{
public:
    // Called on the message thread.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void jobProgressed (Job&) {} // coalesced: status, progress and figures
        virtual void jobEnded (Job&) {} // once per run, after the work has returned
    };

    // Called on the job's thread at every change, for drivers that must see each one.
    class Watcher
    {
    public:
        virtual ~Watcher() = default;
        virtual void statusChanged (Job&, const juce::String& status) = 0;
        virtual void progressChanged (Job&, double progress) = 0;
    };

    // The activity is a sentence that says what is going on ("The master is being written."); the
    // quit question defaults to it followed by " Stop it and quit?".
    Job (const juce::String& threadName, const juce::String& activity, const juce::String& quitQuestion = {});
    ~Job() override;

    // Starts the work; false when it is already running. The starter hears of the end first; the
    // asker answers the job's questions.
    bool start (JobStarter* starter = nullptr, UserInteraction* asker = UserInteraction::installed());
    // Asks the work to stop and returns at once.
    void cancel();
    // Stops the work for quitting: nothing it has to say is shown any more.
    void abandon();

    // From start() until every listener has heard of the end.
    bool isRunning() const { return runningNow; }
    // Waits for the end to have been reported; on the message thread the messages are dispatched
    // meanwhile. False when the time ran out first (a negative timeout waits for ever).
    bool waitUntilEnded (int timeoutMs = -1);

    JobResult getResult() const { return jobResult; }
    bool wasAbandoned() const { return abandonedNow; }

    struct Snapshot
    {
        juce::String status;
        double progress = 0.0; // 0..1, or -1 while the job cannot tell
        juce::RelativeTime elapsed;
        double remainingSeconds = -1.0; // -1 while unknown
    };
    Snapshot getSnapshot() const;

    // "hh:mm:ss", the hours counted modulo 24 as the windows always showed them.
    static juce::String formatTime (juce::RelativeTime time);
    // The time left after that much time for that progress: none before any progress, nor beyond
    // ten hours, where the estimate says nothing.
    static double estimateRemainingSeconds (juce::RelativeTime elapsed, double progress);

    std::vector<JobMessage> getMessages() const;
    // Shows the messages in order, unless the job was abandoned.
    void showMessages (UserInteraction& ui) const;

    const juce::String& getActivity() const { return activitySentence; }
    juce::String getQuitQuestion() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    // At most one; set it before start() to see every change.
    void setWatcher (Watcher* watcher);

protected:
    // The work, on the job's own thread.
    virtual JobResult work (JobProgress& progress) = 0;

    bool shouldStop() const { return stopWanted; }
    // The elapsed time and the estimate count from now.
    void restartClock();

    void note (JobMessage message);
    void noteError (const juce::String& text);
    void noteWarning (const juce::String& text);

    // Asks the user through the interaction given at start(); false when the job is stopping.
    bool ask (const juce::String& question);
    // The same with a box of its own: true for the first button.
    bool ask (MessageIcon icon, const juce::String& title, const juce::String& question, const juce::String& yes,
              const juce::String& no);

private:
    class Worker;
    class Progress;

    void runWork();
    void setStatus (const juce::String& text);
    void setProgress (double value);
    void handleAsyncUpdate() override;
    void reportEnd();

    const juce::String activitySentence, quitQuestionText;
    std::unique_ptr<Worker> jobThread;
    JobStarter* jobStarter = nullptr;
    UserInteraction* jobAsker = nullptr;

    std::atomic<bool> runningNow { false }, workReturned { false }, stopWanted { false }, abandonedNow { false };
    std::atomic<JobResult> jobResult { JobResult::notRun };
    juce::WaitableEvent endReported { true };

    mutable juce::CriticalSection jobLock; // everything below
    juce::String currentStatus;
    double currentProgress = 0.0;
    juce::Time jobClockStart;
    std::vector<JobMessage> jobMessages;
    Watcher* jobWatcher = nullptr;

    juce::ListenerList<Listener> jobListeners;

    JUCE_DECLARE_NON_COPYABLE (Job)
};

// Starts the job through the starter and shows it through the interaction until it has ended.
// notRun when the starter refused it.
JobResult runJob (JobStarter& starter, Job& job, const JobWindowOptions& options,
                  UserInteraction& ui = UserInteraction::current());
