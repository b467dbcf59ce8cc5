#pragma once

#include "drive/BurnJob.h"
#include "drive/DrivePicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "Burn CD" window: the drive to burn on, and the burn's progress, buffer, speed and times as
// its job reports them. Start lends the drive to the job and starts it through its starter; Exit
// stops a running burn, or closes the window when none runs.
class AudioBurnerDialog : public juce::Component,
                          public juce::ComboBox::Listener,
                          public juce::Button::Listener,
                          public juce::Timer,
                          private Job::Listener
{
public:
    AudioBurnerDialog (BurnJob& job, JobStarter& starter, std::unique_ptr<DiscEngine> engine = DiscEngine::create());
    ~AudioBurnerDialog() override;

    // Whether the window may close now: not while a burn runs.
    bool canCloseWindow() const { return ! job.isRunning(); }
    // Whether the dialog has asked its window to close.
    bool hasClosedWindow() const { return windowClosed; }

    // The folder of the program's own that holds the burn's temporary files.
    juce::File getTemporaryFolder() const { return job.getTemporaryFolder(); }

    void UpdateDeviceInformation();
    void setText (const juce::String& text, bool);

    void timerCallback() override { UpdateDeviceInformation(); }
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The controls, for the window and for tests that act as a user.
    juce::ComboBox deviceSelector;
    juce::TextButton ejectButton { "Eject", "Eject" }, closeButton { "Close", "Close" };
    juce::TextButton startButton { "Start", "Start burning" }, exitButton { "Exit", "Exit this dialog" };
    juce::TextEditor statusField, speedField, elapsedField, remainingField;

private:
    void jobProgressed (Job&) override;
    void jobEnded (Job&) override;

    void listDevices();
    void startBurn();
    void setBusy (bool busy);
    void hideWindow();

    BurnJob& job;
    JobStarter& starter;
    DrivePicker picker;
    double progress = 0.0, bufferFill = 0.0;
    bool windowClosed = false;

    juce::Label deviceLabel, statusLabel, progressLabel, speedLabel, bufferLabel, elapsedLabel, remainingLabel;
    juce::ProgressBar progressBar { progress }, bufferBar { bufferFill };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioBurnerDialog)
};

// The modal window around the dialog; its close button (and the escape key) do nothing while a
// burn runs.
class AudioBurnerDialogWindow : public juce::DialogWindow
{
public:
    AudioBurnerDialogWindow (const juce::String& title, juce::Colour background, AudioBurnerDialog& dialog);
    void closeButtonPressed() override;

protected:
    bool escapeKeyPressed() override;

private:
    AudioBurnerDialog& dialog;
};
