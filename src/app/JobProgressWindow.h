#pragma once

#include "app/Job.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The modal window of a running job: its status, a bar, the time left and, when asked for, a
// Cancel button that asks the job to stop and turns into a disabled "Stopping...". Only the job's
// end closes the window, so no thread is ever left behind or killed.
class JobProgressWindow : public juce::AlertWindow, private Job::Listener
{
public:
    JobProgressWindow (Job& job, const JobWindowOptions& options);
    ~JobProgressWindow() override;

    // Shows the window until the job has ended and returns the job's result.
    JobResult run();

    juce::TextButton* getCancelButton() const { return cancelButton; }

    // The message under the title: the status, then the time left once it can be told.
    static juce::String describe (const Job::Snapshot& snapshot);

private:
    void jobProgressed (Job&) override;
    void jobEnded (Job&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void requestStop();

    Job& job;
    double progress = -1.0; // what the bar shows
    juce::TextButton* cancelButton = nullptr;
    bool ended = false;
};
