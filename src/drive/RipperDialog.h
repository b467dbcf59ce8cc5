#pragma once

#include "drive/CopyJob.h"
#include "drive/DrivePicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "Copy CD" dialog, a view of a copy job: the drive to read, its status, the job's progress and
// times. Start hands the chosen drive to the job and starts it through the starter; Exit stops a
// running copy. The dialog closes after every run; its owner then asks the job whether it copied.
class RipperDialog : public juce::Component,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener,
                     public juce::Timer,
                     private Job::Listener
{
public:
    RipperDialog (CopyJob& job, DrivePicker& picker, JobStarter& starter);
    ~RipperDialog() override;

    // What the drive's disc allows, asked afresh (every five seconds while idle).
    void UpdateDeviceInformation();
    bool isIdle() const { return ! job.isRunning(); }
    CopyJob& getJob() { return job; }

    void timerCallback() override { UpdateDeviceInformation(); }
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    // The parts a user sees and tests drive.
    juce::ComboBox& getDriveSelector() { return driveSelector; }
    juce::TextButton& getStartButton() { return startButton; }
    juce::TextButton& getExitButton() { return exitButton; }
    juce::TextButton& getEjectButton() { return ejectButton; }
    juce::TextButton& getCloseButton() { return closeButton; }
    juce::String getStatusText() const { return statusLine.getText(); }
    juce::String getElapsedText() const { return elapsedField.getText(); }
    juce::String getRemainingText() const { return remainingField.getText(); }
    double getProgress() const { return progress; }

private:
    void jobProgressed (Job&) override;
    void jobEnded (Job&) override;
    void start();
    void setBusy (bool busy);
    void hideWindow();
    void addLabel (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds);
    void addField (juce::TextEditor& field, const juce::String& text, juce::Rectangle<int> bounds);
    void addButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                    juce::Rectangle<int> bounds);

    CopyJob& job;
    DrivePicker& picker;
    JobStarter& starter;
    double progress = 0.0;

    juce::Label deviceLabel, statusLabel, progressLabel, elapsedLabel, remainingLabel;
    juce::ComboBox driveSelector;
    juce::TextButton ejectButton, closeButton, startButton, exitButton;
    juce::TextEditor statusLine, elapsedField, remainingField;
    juce::ProgressBar progressBar { progress };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RipperDialog)
};

// The window of the dialog: its close button (and Escape) hides it only while the dialog is idle.
class RipperDialogWindow : public juce::DialogWindow
{
public:
    RipperDialogWindow (const juce::String& title, juce::Colour background, RipperDialog& dialog);
    void closeButtonPressed() override;

private:
    RipperDialog& dialog;
};
