#include "app/Job.h"

#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
// Sets two statuses and a progress, then waits until it is released or asked to stop.
class LatchJob : public Job
{
public:
    explicit LatchJob (JobResult outcome = JobResult::succeeded)
        : Job ("latch job", "The latch is being held."), result (outcome)
    {
    }

    ~LatchJob() override { waitUntilEnded(); }

    juce::WaitableEvent release;
    std::atomic<bool> sawStop { false };

private:
    JobResult work (JobProgress& progress) override
    {
        progress.setStatusMessage ("one");
        progress.setProgress (0.5);
        progress.setStatusMessage ("two");
        while (! release.wait (1))
            if (shouldStop())
            {
                sawStop = true;
                noteWarning ("User abort.");
                return JobResult::failed;
            }
        noteError ("Something to say.");
        return result;
    }

    const JobResult result;
};

struct Recorder : public JobStarter, public Job::Listener, public Job::Watcher
{
    bool startJob (Job& job) override { return job.start (this); }
    void jobEnded (Job& job) override
    {
        events.add (juce::String ("starter heard the end") + (job.isRunning() ? "" : " too late"));
    }
    void statusChanged (Job&, const juce::String& status) override { statuses.add (status); }
    void progressChanged (Job&, double progress) override { statuses.add (juce::String (progress)); }

    struct EndListener : public Job::Listener
    {
        explicit EndListener (Recorder& r) : recorder (r) {}
        void jobEnded (Job&) override
        {
            recorder.events.add (
                juce::String ("listener heard the end")
                + (juce::MessageManager::getInstance()->isThisTheMessageThread() ? "" : " off thread"));
        }
        Recorder& recorder;
    } listener { *this };

    juce::StringArray events, statuses;
};

TEST (Job, EachRunReportsEveryChangeAndItsEndOnceInOrder)
{
    Recorder recorder;
    LatchJob job;
    job.addListener (&recorder.listener);
    job.setWatcher (&recorder);

    for (int run = 0; run < 2; ++run)
    {
        recorder.events.clear();
        recorder.statuses.clear();
        job.release.signal();
        ASSERT_TRUE (recorder.startJob (job)) << "run " << run;
        EXPECT_TRUE (job.waitUntilEnded());
        EXPECT_FALSE (job.isRunning());
        EXPECT_EQ (job.getResult(), JobResult::succeeded);
        EXPECT_EQ (recorder.statuses, juce::StringArray ({ "one", "0.5", "two" }));
        EXPECT_EQ (recorder.events, juce::StringArray ({ "starter heard the end", "listener heard the end" }));
        EXPECT_EQ (job.getSnapshot().status, "two");
    }
    job.removeListener (&recorder.listener);
}

TEST (Job, StoppingEndsTheWorkAsCancelledAndAbandoningSilencesIt)
{
    struct Case
    {
        bool abandon;
        juce::StringArray shown;
    };
    for (const auto& c : { Case { false, { "Warning!: User abort." } }, Case { true, {} } })
    {
        ScriptedUserInteraction ui;
        LatchJob job;
        ASSERT_TRUE (job.start (&JobStarter::direct()));
        EXPECT_FALSE (job.start (&JobStarter::direct())) << "one run at a time";
        EXPECT_FALSE (job.waitUntilEnded (20)) << "the job waits for its latch";

        if (c.abandon)
            job.abandon();
        else
            job.cancel();
        EXPECT_TRUE (job.waitUntilEnded (10000));
        EXPECT_TRUE (job.sawStop);
        EXPECT_EQ (job.getResult(), JobResult::cancelled);
        EXPECT_EQ (job.wasAbandoned(), c.abandon);

        job.showMessages (ui);
        EXPECT_EQ (ui.getSummaries(), c.shown);
    }
}

TEST (Job, MessagesAreShownInOrderAfterTheEndByTheDriver)
{
    ScriptedUserInteraction ui;
    LatchJob job (JobResult::failed);
    job.release.signal();
    JobWindowOptions window;
    window.title = "Please wait...";
    EXPECT_EQ (runJob (JobStarter::direct(), job, window, ui), JobResult::failed);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray()) << "nothing is shown before the driver asks";
    job.showMessages (ui);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ({ "Error!: Something to say." }));
    EXPECT_EQ (ui.getCalls ("job")[0].title, "Please wait...");
}

TEST (Job, AThreadThatIsNotTheMessageThreadWaitsForTheReportedEnd)
{
    LatchJob job;
    ASSERT_TRUE (job.start (&JobStarter::direct()));

    std::atomic<bool> waited { false };
    juce::Thread::launch ([&] { waited = job.waitUntilEnded (10000); });
    juce::Thread::sleep (20);
    job.release.signal();
    while (job.isRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    for (int i = 0; i < 1000 && ! waited; ++i)
        juce::Thread::sleep (5);
    EXPECT_TRUE (waited);
}

TEST (Job, TimeLeftIsEstimatedFromTheProgressUpToTenHours)
{
    struct Case
    {
        double elapsedSeconds, progress, remaining;
        juce::String shown;
    };
    for (const auto& c : { Case { 30.0, 0.0, -1.0, "00:00:30" }, Case { 70.0, 0.5, 70.0, "00:01:10" },
                           Case { 3600.0, 0.25, 10800.0, "01:00:00" }, Case { 7200.0, 0.1, -1.0, "02:00:00" },
                           Case { 90000.0, 0.9, 10000.0, "01:00:00" } })
    {
        EXPECT_NEAR (Job::estimateRemainingSeconds (juce::RelativeTime (c.elapsedSeconds), c.progress), c.remaining,
                     1e-6)
            << c.elapsedSeconds << " s at " << c.progress;
        EXPECT_EQ (Job::formatTime (juce::RelativeTime (c.elapsedSeconds)), c.shown);
    }
}

TEST (Job, TheQuitQuestionFollowsTheActivityUnlessGiven)
{
    LatchJob job;
    EXPECT_EQ (job.getQuitQuestion(), "The latch is being held. Stop it and quit?");

    struct Upload : public Job
    {
        Upload() : Job ("upload", "The master is being uploaded.", "Stop the upload and quit?") {}
        JobResult work (JobProgress&) override { return JobResult::succeeded; }
    } upload;
    EXPECT_EQ (upload.getQuitQuestion(), "Stop the upload and quit?");
}
} // namespace
