#pragma once

#include "disc/CDItem.h"
#include "formats/MasterMeasurements.h"

#include <juce_events/juce_events.h>

#include <atomic>

// Measures the master on a thread of its own, never holding up the message thread: every change of
// the table restarts it on a copy of the disc, dropping the measurement under way. Each start is a
// new generation; listeners hear, on the message thread, only of the latest one, so the figures of
// an older table never reach them.
class BackgroundAnalysis : private juce::Thread
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void analysisProgressed (int generation, double share) = 0;
        virtual void analysisFinished (const MasterMeasurements& measurements) = 0;
        // A source of the track could not be read as far as its rows need.
        virtual void analysisFailed (int generation, int track) = 0;
    };

    BackgroundAnalysis();
    ~BackgroundAnalysis() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // Message thread. Measures a copy of the disc, which must be numbered; returns its generation.
    int restart (const CDItem& disc);

    // Drops the measurement under way: nothing more is heard of it.
    void cancel() { ++generation; }

    int getGeneration() const { return generation; }

private:
    struct Job
    {
        int generation = 0;
        std::unique_ptr<CDItem> disc;
    };

    void run() override;
    void measure (Job& job);
    void deliver (int jobGeneration, std::function<void (Listener&)> call);

    std::atomic<int> generation { 0 };
    juce::CriticalSection jobLock;
    std::unique_ptr<Job> pending;
    juce::WaitableEvent wake;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BackgroundAnalysis)
    const juce::WeakReference<BackgroundAnalysis> self { this }; // made here, copied by the thread
    JUCE_DECLARE_NON_COPYABLE (BackgroundAnalysis)
};
