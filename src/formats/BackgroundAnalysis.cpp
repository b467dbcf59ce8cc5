/*
 * Runs MasterAnalysis on a worker thread, always on the latest disc copy given to restart, and
 * posts progress, results and read failures to listeners on the message thread. restart and cancel
 * both bump an atomic generation. An analysis under way stops once the generation moves past its
 * own, and each posted call is dropped unless its generation is still the current one.
 */
#include "formats/BackgroundAnalysis.h"

#include "formats/MasterAnalysis.h"

namespace
{
constexpr int stopTimeoutMs = 10000;
}

BackgroundAnalysis::BackgroundAnalysis() : juce::Thread ("master analysis") { startThread (Priority::low); }

BackgroundAnalysis::~BackgroundAnalysis()
{
    // cancel drops callbacks already posted. The signal wakes a thread waiting for work so that it
    // sees the exit flag.
    cancel();
    signalThreadShouldExit();
    wake.signal();
    stopThread (stopTimeoutMs);
}

int BackgroundAnalysis::restart (const CDItem& disc)
{
    auto copy = std::make_unique<CDItem>();
    copy->copyContentsFrom (disc);

    // Bumped before the job is stored, so a measurement under way notices and stops.
    const auto next = ++generation;
    {
        const juce::ScopedLock sl (jobLock);
        // Replaces any job the thread has not yet taken, so only the newest disc is measured.
        pending = std::make_unique<Job> (Job { next, std::move (copy) });
    }
    wake.signal();
    return next;
}

void BackgroundAnalysis::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<Job> job;
        {
            const juce::ScopedLock sl (jobLock);
            job = std::move (pending);
        }

        // If restart signalled before the wait began, the event stays signalled and the wait
        // returns at once.
        if (job != nullptr)
            measure (*job);
        else
            wake.wait (-1);
    }
}

void BackgroundAnalysis::measure (Job& job)
{
    const auto jobGeneration = job.generation;
    auto result = MasterAnalysis::analyse (
        *job.disc,
        [this, jobGeneration] (double share) {
            deliver (jobGeneration,
                     [jobGeneration, share] (Listener& l) { l.analysisProgressed (jobGeneration, share); });
        },
        [this, jobGeneration] { return generation != jobGeneration || threadShouldExit(); });

    if (result.outcome == MasterAnalysis::Outcome::measured)
    {
        result.measurements.generation = jobGeneration;
        // Shared so that the copyable std::function can hold the figures without copying them.
        auto measurements = std::make_shared<const MasterMeasurements> (std::move (result.measurements));
        deliver (jobGeneration, [measurements] (Listener& l) { l.analysisFinished (*measurements); });
    }
    else if (result.outcome == MasterAnalysis::Outcome::unreadable)
    {
        deliver (jobGeneration, [jobGeneration, track = result.unreadableTrack] (Listener& l)
                 { l.analysisFailed (jobGeneration, track); });
    }
}

void BackgroundAnalysis::deliver (int jobGeneration, std::function<void (Listener&)> call)
{
    // Checked again on the message thread: a restart may have come after the figures were made.
    juce::MessageManager::callAsync (
        [target = self, jobGeneration, call = std::move (call)]
        {
            // The weak reference is null once the analysis is destroyed, so a late callback does
            // nothing.
            if (auto* analysis = target.get(); analysis != nullptr && analysis->generation == jobGeneration)
                analysis->listeners.call ([&call] (Listener& l) { call (l); });
        });
}
