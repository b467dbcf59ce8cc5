#pragma once

#include "disc/CDItem.h"
#include "drive/DrivePicker.h"
#include "drive/ReadBackCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Burns the disc onto a blank CD: its audio rendered into one temporary WAV file, written at once
// with the layout of tracks, pauses and index points, ISRCs, MCN and CD-Text, then read back and
// compared with the master; a data session follows when the disc has one. The work runs on the
// dialog's own thread while the dialog shows progress, buffer, speed and times.
class AudioBurnerDialog : public juce::Component,
                          public juce::ComboBox::Listener,
                          public juce::Button::Listener,
                          public juce::Timer,
                          public juce::Thread,
                          public IAudioCDCallback,
                          public IDataDiscCallback14,
                          public juce::ChangeBroadcaster,
                          public juce::ChangeListener
{
public:
    explicit AudioBurnerDialog (CDItem* disc, std::unique_ptr<DiscEngine> engine = DiscEngine::create());
    ~AudioBurnerDialog() override;

    // Read by the main screen after the modal run.
    bool burned = false;

    // Told on the message thread when a burn starts (true) and when it has ended (false).
    std::function<void (bool busy)> onBusyChanged;

    // For quitting the program: a running burn stops at once, nothing more is said, and the window
    // closes when it has ended (at once when idle).
    void stopForQuit();

    // Whether the window may close now: not while a burn runs.
    bool canCloseWindow() const { return idle; }
    // Whether the dialog has asked its window to close.
    bool hasClosedWindow() const { return windowClosed; }

    // The folder of the program's own that holds the burn's temporary files.
    juce::File getTemporaryFolder() const { return temporaryFolder; }

    void UpdateDeviceInformation();
    bool cleanTempFiles();
    void setText (const juce::String& text, bool);
    bool doBurn();
    CDSession CreateAudioSession();
    void SetCDText (ICDText* text);
    void checkAudioSuccess (IAudioCD* audio, IDevice* drive);
    void checkDataSuccess (IDataDisc* data, IDevice* drive);
    static juce::String TranslateAudioCDStatus (EAudioCDStatus status);
    static juce::String TranslateDataDiscStatus (EDataDiscStatus status);

    void run() override;
    void timerCallback() override { UpdateDeviceInformation(); }
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void OnProgress (unsigned position, unsigned total) override;
    void OnStatus (EAudioCDStatus status) override { setText (TranslateAudioCDStatus (status), false); }
    void OnTrackStatus (int, int) override {}
    bool OnContinueBurn() override { return ! threadShouldExit(); }

    void OnProgress (unsigned long long position, unsigned long long total) override;
    void OnStatus (EDataDiscStatus status) override { setText (TranslateDataDiscStatus (status), false); }
    void OnFileStatus (int, const juce::String&, int) override {}

    // The controls, for the window and for tests that act as a user.
    juce::ComboBox deviceSelector;
    juce::TextButton ejectButton { "Eject", "Eject" }, closeButton { "Close", "Close" };
    juce::TextButton startButton { "Start", "Start burning" }, exitButton { "Exit", "Exit this dialog" };
    juce::TextEditor statusField, speedField, elapsedField, remainingField;

private:
    bool prepare();
    bool renderAudio();
    bool burnAudio();
    bool prepareDataSession();
    bool burnDataSession();
    bool verify();
    bool finishBurn();
    void listDevices();
    void setBusy (bool busy);
    void showTimes();
    void showProgress (double done, double total);
    void hideWindow();
    void burnEnded (bool succeeded);
    // Tells the user of a failure, unless the program is quitting.
    void report (const juce::String& text) const;
    juce::File temporaryFile (const juce::String& name) const { return temporaryFolder.getChildFile (name); }

    IDevice* device() const { return picker.getDevice(); }

    CDItem* const disc;
    DrivePicker picker;
    std::unique_ptr<IAudioCD> audioDisc;
    std::unique_ptr<IDataDisc> dataDisc;
    CDSession session;
    ReadBackCheck::Outcome readBack;
    bool prepared = false;

    double progress = 0.0, bufferFill = 0.0;
    juce::uint32 lastFieldsUpdate = 0; // on the burn's thread
    juce::Time operationStart;
    std::atomic<bool> idle { true }, windowClosed { false }, quitting { false };
    const bool burnCDText;
    juce::String isoImagePath;
    const juce::File temporaryFolder;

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
