#pragma once

#include "app/Job.h"
#include "cli/Console.h"

// A job's progress as the console's mode shows it. On a terminal one line is redrawn at most ten
// times a second: "Writing the DDP image  [#####-----]  52%  Writing...  00:03:10 left". Plain
// output gives "export: STATUS" for every status and "export: 40% (00:03:10 left)" at every tenth;
// --json gives status and progress events. Nothing under --quiet.
class ProgressOutput : public Job::Watcher
{
public:
    // name: the command ("export"); title: what the terminal line says it does.
    ProgressOutput (Console& console, const juce::String& name, const juce::String& title);

    // The job's thread: every status is shown.
    void statusChanged (Job&, const juce::String& status) override;
    void progressChanged (Job&, double) override {}

    // The driver's loop: the figures as they stand.
    void show (const Job::Snapshot& snapshot);
    // The end: the terminal line is finished.
    void finish();

    // The terminal line for the figures, in that many columns at most.
    static juce::String terminalLine (const juce::String& title, const Job::Snapshot& snapshot, int columns);
    // "40% (00:03:10 left)", without the time while it is unknown.
    static juce::String plainProgress (const Job::Snapshot& snapshot);

private:
    void status (const juce::String& text);

    Console& console;
    const juce::String name, title;
    juce::CriticalSection statusLock; // statuses come from the job's thread and the driver's
    juce::String lastStatus;
    double lastShown = -1.0e9; // milliseconds
    int lastStep = -1; // tenths (plain) or hundredths (json)
};
