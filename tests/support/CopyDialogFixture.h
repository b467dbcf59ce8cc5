#pragma once

#include "drive/RipperDialog.h"

#include "support/CueImages.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

// The "Copy CD" dialog in its window, reading disc images from an image folder of the test's own.
class CopyDialogFixture : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // Makes the dialog, chooses the drive whose entry ends with `drive`, and shows the window.
    RipperDialog& open (const juce::String& drive);

    // Clicks Start and lets the copy run until the window closes; `whileBusy` is asked between
    // messages until it returns true. A copy goes into the disc, as the main screen takes it.
    void start (const std::function<bool (RipperDialog&)>& whileBusy = {});

    // open + start for the image NAME.cue of the folder; true when the dialog says it copied.
    bool copyImage (const juce::String& name);

    // Burns the disc on the image recorder of the image folder, as the burn window does, and gives the
    // folder the recorder put the test CD in (none when it did not burn).
    juce::File burnTestCD (CDItem& master);

    // Puts the burned test CD in the recorder and copies it into the emptied disc; true when the
    // dialog says it copied.
    bool copyTestCD (const juce::File& testCD);

    // The rows of the disc as "track.index @offset +duration isrc".
    juce::StringArray rows() const;

    juce::File audioFile() const { return target.get().getChildFile ("audio.wav"); }

    // Checks the copied audio file against pattern audio of the seed, block `first` on, as JUCE's WAV
    // reader and sox read it.
    void expectAudio (int seed, int first, int blocks) const;

    TestHelpers::TempFolder images, target;
    ScriptedUserInteraction ui;
    CDItem disc;
    // Every status of the job, as it sets them.
    struct StatusLog : Job::Watcher
    {
        void statusChanged (Job&, const juce::String& status) override;
        void progressChanged (Job&, double) override {}
        juce::StringArray get() const;

        juce::CriticalSection lock;
        juce::StringArray statuses;
    } statuses;

    std::unique_ptr<CopyJob> job;
    std::unique_ptr<DrivePicker> picker;
    std::unique_ptr<RipperDialog> dialog;
    std::unique_ptr<RipperDialogWindow> window;
};
