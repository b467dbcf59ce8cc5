#pragma once

#include "disc/CDItem.h"
#include "playback/MultipleAudioTransportSource.h"
#include "playback/PositionLabel.h"
#include "playback/PreviewView.h"
#include "playback/TransportButton.h"
#include "playback/TransportSlider.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The gapless preview of the disc: builds the playlist from the disc's items, drives the transport
// from the three transport buttons and the position slider, and lets the selection, the position
// label and the slider follow the playback every 40 ms. It owns the audio output chain and the
// transport widgets; the screen places the widgets.
class PreviewController : public juce::Timer, public juce::Button::Listener
{
public:
    PreviewController (CDItem& disc, PreviewView& view);
    ~PreviewController() override;

    // Starts the read-ahead thread and opens the audio output (a warning when none opens).
    void start();

    // The output device chooser ("Audio Settings") over the component; the choice is stored in the
    // settings at once.
    void showAudioSettings (juce::Component* over);

    bool preparePlaylist();
    // One edit may change several lists and undo replays all of its actions: the playlist is built
    // once after them.
    void rebuildPlaylistSoon() { playlistRebuild.triggerAsyncUpdate(); }

    void startPlayback();
    void setPosition (double seconds);
    void settrackPosition (double fraction);
    bool updatePositionNeeded();
    int updateRowAndTime();
    // Shows the transport position in the table, the label and the slider, and remembers the row.
    void showPosition();
    void setTotalLength (CDDuration duration);

    // A step button stops the preview and remembers where it was.
    void stopForStep();
    // An empty project: nothing to play, no time shown.
    void reset();

    void timerCallback() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

    MultipleAudioTransportSource& getTransport() { return transport; }
    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }
    TransportButton& getPlayButton() { return playButton; }
    TransportButton& getPreviousButton() { return previousButton; }
    TransportButton& getNextButton() { return nextButton; }
    TransportSlider& getPositionSlider() { return positionSlider; }
    juce::Label& getTotalLengthLabel() { return totalLengthLabel; }
    juce::Label& getPositionLabel() { return positionLabel; }
    double getLastPosition() const { return lastPosition; }

private:
    void createControls();
    bool hasAudio() const;
    bool addPlaylistSources();
    void clearPlaylist();
    void keepTransportOnSelection();
    int positionInFrames() const;
    void moveTransportTo (double seconds);
    int rowAtFrame (int frame) const;

    void playClicked();
    // Without an output device nothing would play and the transport would only seem to: the user
    // is told, and may choose a device.
    bool hasOutput();
    void previousClicked (bool isScan);
    void nextClicked (bool isScan);
    void scan (bool forward);
    void skipTo (int row);
    bool isHeld (const juce::Button& skipButton) const;

    CDItem& disc;
    PreviewView& view;

    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer audioSourcePlayer;
    MultipleAudioTransportSource transport;
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread previewThread { "audio file preview" };
    bool playerAttached = false;

    juce::Label totalLengthLabel, totalLengthCaption;
    PositionLabel positionLabel { "positionLabel", "00:00" };
    TransportSlider positionSlider { this };
    TransportButton previousButton { "previousButton", TransportButton::previous,
                                     "Previous track or scan backward when held" };
    TransportButton playButton { "playButton", TransportButton::play, "Play selected index" };
    TransportButton nextButton { "nextButton", TransportButton::next, "Next track or scan forward when held" };

    int lastRow = -1; // the row the preview last settled on
    double lastPosition = -1.0; // where a step button stopped the preview; -1 in a new project

    // Click versus scan on the previous and next buttons: when the one last pressed went down. The
    // time stays after the release, for the callback that comes with it.
    const juce::Button* pressedSkipButton = nullptr;
    juce::uint32 skipPressTime = 0;

    // Runs a function once on the message thread after any number of requests in one turn of the
    // message loop.
    class CoalescedCall : public juce::AsyncUpdater
    {
    public:
        explicit CoalescedCall (std::function<void()> functionToCall) : function (std::move (functionToCall)) {}
        void handleAsyncUpdate() override { function(); }

    private:
        std::function<void()> function;
    };

    // Last member, so that no rebuild comes while the others go.
    CoalescedCall playlistRebuild { [this] { preparePlaylist(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewController)
};
