#pragma once

#include "app/UserInteraction.h"
#include "disc/CDItem.h"
#include "drive/DiscAudioCopy.h"
#include "drive/DrivePicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "Copy CD" dialog: copies the audio CD in the chosen drive into the project in one pass, its
// table of contents as the disc's rows, the whole audio programme as one WAV file in the target
// folder, the codes and the CD-Text. The reading runs on the dialog's own thread; the dialog closes
// after every run, and the main screen then reads `ripped`.
class RipperDialog : public juce::Component,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener,
                     public juce::Timer,
                     public juce::Thread,
                     public IDeviceCallback,
                     public juce::ChangeBroadcaster,
                     public juce::ChangeListener
{
public:
    RipperDialog (CDItem* disc, juce::String targetFolder);
    ~RipperDialog() override;

    void UpdateDeviceInformation();
    void setText (juce::String text, bool unused);
    void doRip();
    void checkSuccess (IDevice* device);
    juce::String replaceInvalidChars (juce::String text);

    void run() override;
    void timerCallback() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void OnRead (int first, int last, int current, unsigned blocksRead) override;
    bool OnContinueReading() override;

    std::atomic<bool> idle { true };
    std::atomic<bool> ripped { false };

    // Told on the message thread when a copy starts (true) and when it has ended (false).
    std::function<void (bool busy)> onBusyChanged;

    // For quitting the program: a running copy stops at once, nothing more is said, the project's
    // disc is left as it was, and the window closes when the copy has ended (at once when idle).
    void stopForQuit();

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
    UserInteraction& interaction() const;

    enum class Outcome
    {
        copied,
        failed,
        refused,
        stopped,
        writeFailed // told already
    };

    Outcome readDisc (DiscAudioCopy& audio);
    Outcome copyAudio (DiscAudioCopy& audio, const CDSession& session, int sessions);
    Outcome writeFailed (const DiscAudioCopy& audio);
    void readCDText();
    void takeCopy();
    void showTimes();
    void setBusy (bool busy);
    void addLabel (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds);
    void addField (juce::TextEditor& field, const juce::String& text, juce::Rectangle<int> bounds);
    void addButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                    juce::Rectangle<int> bounds);

    CDItem* disc;
    // The copy is built here on the dialog's thread and handed to the disc on the message thread
    // once it is whole: a failed or stopped copy leaves the disc as it was.
    CDItem copy;
    juce::String targetFolder;
    juce::String audioFileName { "audio.wav" };

    DrivePicker picker { DrivePicker::Purpose::copy };
    IDevice* device = nullptr; // the drive of the copy that runs
    juce::CriticalSection deviceLock;

    double progress = 0.0;
    juce::Time operationStart;
    juce::uint32 timesShown = 0;
    bool charactersReplaced = false;
    std::atomic<bool> quitting { false };
    mutable SilentUserInteraction silent;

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
