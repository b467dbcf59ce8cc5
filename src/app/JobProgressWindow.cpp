#include "app/JobProgressWindow.h"

JobProgressWindow::JobProgressWindow (Job& jobToShow, const JobWindowOptions& options)
    : juce::AlertWindow (options.title, {}, juce::MessageBoxIconType::NoIcon), job (jobToShow)
{
    setEscapeKeyCancels (false);
    if (options.hasProgressBar)
        addProgressBarComponent (progress);

    if (options.hasCancelButton)
    {
        const auto cancelText =
            options.cancelButtonText.isNotEmpty() ? options.cancelButtonText : juce::String ("Cancel");
        addButton (cancelText, 0);
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == cancelText)
                cancelButton = button;
        cancelButton->onClick = [this] { requestStop(); };
    }

    job.addListener (this);
    jobProgressed (job);
}

JobProgressWindow::~JobProgressWindow() { job.removeListener (this); }

JobResult JobProgressWindow::run()
{
    if (! ended && job.isRunning())
        runModalLoop();
    return job.getResult();
}

juce::String JobProgressWindow::describe (const Job::Snapshot& snapshot)
{
    if (snapshot.remainingSeconds < 0.0)
        return snapshot.status;
    return snapshot.status + "\n" + Job::formatTime (juce::RelativeTime (snapshot.remainingSeconds)) + " left";
}

void JobProgressWindow::jobProgressed (Job&)
{
    const auto snapshot = job.getSnapshot();
    progress = snapshot.progress;
    setMessage (describe (snapshot));
}

void JobProgressWindow::jobEnded (Job&)
{
    ended = true;
    exitModalState (0);
}

bool JobProgressWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (cancelButton != nullptr)
            requestStop();
        return true;
    }
    return juce::AlertWindow::keyPressed (key);
}

void JobProgressWindow::requestStop()
{
    job.cancel();
    cancelButton->setButtonText ("Stopping...");
    cancelButton->setEnabled (false);
}
