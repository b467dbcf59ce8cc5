#include "app/Job.h"

namespace
{
class DirectStarter : public JobStarter
{
public:
    bool startJob (Job& job) override { return job.start (this); }
};

constexpr double longestEstimateSeconds = 10 * 3600.0;
} // namespace

JobStarter& JobStarter::direct()
{
    static DirectStarter starter;
    return starter;
}

//==================================================================================================
class Job::Worker : public juce::Thread
{
public:
    Worker (const juce::String& name, Job& owner) : juce::Thread (name), job (owner) {}
    void run() override { job.runWork(); }

private:
    Job& job;
};

// What the work sees of its job.
class Job::Progress : public JobProgress
{
public:
    explicit Progress (Job& owner) : job (owner) {}
    void setProgress (double value) override { job.setProgress (value); }
    void setStatusMessage (const juce::String& text) override { job.setStatus (text); }
    bool shouldExit() const override { return job.shouldStop(); }

private:
    Job& job;
};

//==================================================================================================
Job::Job (const juce::String& threadName, const juce::String& activity, const juce::String& quitQuestion)
    : activitySentence (activity), quitQuestionText (quitQuestion),
      jobThread (std::make_unique<Worker> (threadName, *this))
{
}

Job::~Job()
{
    // The owner waits for its job's end; this is only the last resort, and it still never kills.
    jassert (! runningNow);
    if (runningNow)
    {
        cancel();
        jobThread->waitForThreadToExit (-1);
    }
    cancelPendingUpdate();
}

bool Job::start (JobStarter* starter, UserInteraction* asker)
{
    if (runningNow)
        return false;

    jobThread->waitForThreadToExit (-1); // a previous run has returned already
    jobStarter = starter;
    jobAsker = asker;
    stopWanted = false;
    abandonedNow = false;
    workReturned = false;
    jobResult = JobResult::notRun;
    {
        const juce::ScopedLock sl (jobLock);
        currentStatus.clear();
        currentProgress = 0.0;
        jobMessages.clear();
        jobClockStart = juce::Time::getCurrentTime();
    }
    endReported.reset();
    runningNow = true;
    jobThread->startThread();
    return true;
}

void Job::cancel() { stopWanted = true; }

void Job::abandon()
{
    abandonedNow = true;
    cancel();
}

bool Job::waitUntilEnded (int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || ! messageManager->isThisTheMessageThread())
        return endReported.wait (timeoutMs) || ! runningNow;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (runningNow)
    {
        if (timeoutMs >= 0 && juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        messageManager->runDispatchLoopUntil (5);
    }
    return true;
}

Job::Snapshot Job::getSnapshot() const
{
    const juce::ScopedLock sl (jobLock);
    Snapshot snapshot;
    snapshot.status = currentStatus;
    snapshot.progress = currentProgress;
    snapshot.elapsed = juce::Time::getCurrentTime() - jobClockStart;
    snapshot.remainingSeconds = estimateRemainingSeconds (snapshot.elapsed, currentProgress);
    return snapshot;
}

juce::String Job::formatTime (juce::RelativeTime time)
{
    return juce::String::formatted ("%02d:%02d:%02d", (int) time.inHours() % 24, (int) time.inMinutes() % 60,
                                    (int) time.inSeconds() % 60);
}

double Job::estimateRemainingSeconds (juce::RelativeTime elapsed, double progressSoFar)
{
    if (progressSoFar <= 0.0)
        return -1.0;
    const auto estimate = elapsed.inSeconds() * (1.0 - progressSoFar) / progressSoFar;
    return estimate < longestEstimateSeconds ? estimate : -1.0;
}

std::vector<JobMessage> Job::getMessages() const
{
    const juce::ScopedLock sl (jobLock);
    return jobMessages;
}

void Job::showMessages (UserInteraction& ui) const
{
    if (abandonedNow)
        return;
    for (const auto& message : getMessages())
        ui.showMessage (message.icon, message.title, message.text, "OK");
}

juce::String Job::getQuitQuestion() const
{
    return quitQuestionText.isNotEmpty() ? quitQuestionText : activitySentence + " Stop it and quit?";
}

void Job::addListener (Listener* listener) { jobListeners.add (listener); }

void Job::removeListener (Listener* listener) { jobListeners.remove (listener); }

void Job::setWatcher (Watcher* newWatcher)
{
    const juce::ScopedLock sl (jobLock);
    jobWatcher = newWatcher;
}

void Job::restartClock()
{
    const juce::ScopedLock sl (jobLock);
    jobClockStart = juce::Time::getCurrentTime();
}

void Job::note (JobMessage message)
{
    const juce::ScopedLock sl (jobLock);
    jobMessages.push_back (std::move (message));
}

void Job::noteError (const juce::String& text) { note ({ MessageIcon::warning, "Error!", text }); }

void Job::noteWarning (const juce::String& text) { note ({ MessageIcon::warning, "Warning!", text }); }

bool Job::ask (const juce::String& question)
{
    return ask (MessageIcon::question, {}, question, juce::translate ("Yes"), juce::translate ("No"));
}

bool Job::ask (MessageIcon icon, const juce::String& title, const juce::String& question, const juce::String& yes,
               const juce::String& no)
{
    if (stopWanted || jobAsker == nullptr)
        return false;
    return jobAsker->askOkCancel (icon, title, question, yes, no) && ! stopWanted;
}

//==================================================================================================
void Job::runWork()
{
    Progress jobProgress (*this);
    auto outcome = work (jobProgress);
    if (outcome == JobResult::failed && stopWanted)
        outcome = JobResult::cancelled;
    jobResult = outcome;
    workReturned = true;
    triggerAsyncUpdate();
}

void Job::setStatus (const juce::String& text)
{
    {
        const juce::ScopedLock sl (jobLock);
        currentStatus = text;
        if (jobWatcher != nullptr)
            jobWatcher->statusChanged (*this, text);
    }
    triggerAsyncUpdate();
}

void Job::setProgress (double value)
{
    {
        const juce::ScopedLock sl (jobLock);
        currentProgress = value;
        if (jobWatcher != nullptr)
            jobWatcher->progressChanged (*this, value);
    }
    triggerAsyncUpdate();
}

void Job::handleAsyncUpdate()
{
    jobListeners.call ([this] (Listener& l) { l.jobProgressed (*this); });
    if (workReturned && runningNow)
        reportEnd();
}

void Job::reportEnd()
{
    jobThread->waitForThreadToExit (-1); // it is returning from its run() already
    if (jobStarter != nullptr)
        jobStarter->jobEnded (*this);
    jobListeners.call ([this] (Listener& l) { l.jobEnded (*this); });
    runningNow = false;
    endReported.signal();
}

//==================================================================================================
JobResult runJob (JobStarter& starter, Job& job, const JobWindowOptions& options, UserInteraction& ui)
{
    ui.jobStarting (job, options);
    if (! starter.startJob (job))
    {
        job.setWatcher (nullptr);
        return JobResult::notRun;
    }
    return ui.runJob (job, options);
}
