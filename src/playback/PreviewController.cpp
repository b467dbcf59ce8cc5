#include "playback/PreviewController.h"

#include "app/StoredSettings.h"
#include "app/UserInteraction.h"
#include "disc/DummyAudioFormat.h"
#include "disc/RawAudioFormat.h"
#include "disc/SampleLayout.h"

namespace
{
constexpr int readAheadSamples = 32768;
}

PreviewController::PreviewController (CDItem& discToPlay, PreviewView& selection) : disc (discToPlay), view (selection)
{
    createControls();
}

// Stopped before the screen's parts go, so that no rebuild, timer or device callback reaches them.
PreviewController::~PreviewController()
{
    playlistRebuild.cancelPendingUpdate();
    stopTimer();

    if (playerAttached)
        deviceManager.removeAudioCallback (&audioSourcePlayer);
    audioSourcePlayer.setSource (nullptr);
    transport.releaseResources();
    previewThread.stopThread (2000);
}

void PreviewController::createControls()
{
    totalLengthLabel.setText ("00:00:00", juce::dontSendNotification);
    totalLengthLabel.setEditable (false);
    totalLengthCaption.setText ("Total Length", juce::dontSendNotification);
    totalLengthCaption.attachToComponent (&totalLengthLabel, true);

    positionLabel.setFont (juce::Font (36.0f));
    positionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff545454));
    positionLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xffc0c0c0));
    positionLabel.setColour (juce::Label::outlineColourId, juce::Colours::grey);
    positionLabel.setJustificationType (juce::Justification::centred);
    positionLabel.setEditable (false);

    previousButton.setRepeatSpeed (250, 200, 100);
    previousButton.addShortcut (juce::KeyPress (juce::KeyPress::leftKey));
    playButton.setClickingTogglesState (true);
    playButton.addShortcut (juce::KeyPress (juce::KeyPress::spaceKey));
    nextButton.setRepeatSpeed (250, 200, 100);
    nextButton.addShortcut (juce::KeyPress (juce::KeyPress::rightKey));

    for (auto* button : { &previousButton, &playButton, &nextButton })
        button->addListener (this);
}

void PreviewController::start()
{
    previewThread.startThread();

    const auto state = juce::parseXML (StoredSettings::getInstance()->getProps().getValue ("audioDeviceState"));
    const auto error = deviceManager.initialise (0, 2, state.get(), true);

    if (error.isNotEmpty())
        UserInteraction::current().showWarning ("Couldn't open an output device!\n\n" + error);

    // Attached even without a device, so that one chosen later in the audio settings plays.
    audioSourcePlayer.setSource (&transport);
    deviceManager.addAudioCallback (&audioSourcePlayer);
    playerAttached = true;

    registerFormatsWithRaw (formatManager);
}

// The selector sizes itself to its controls; the dialog keeps its own size.
void PreviewController::showAudioSettings (juce::Component* over)
{
    juce::Component holder;
    juce::AudioDeviceSelectorComponent selector (deviceManager, 0, 0, 2, 2, false, false, true, false);
    holder.setSize (500, 450);
    holder.addAndMakeVisible (selector);
    selector.setBounds (holder.getLocalBounds());
    UserInteraction::current().runDialog ({ "Audio Settings", &holder, juce::Colour (0xfff0f0f0), true, false, over });

    auto& settings = StoredSettings::getInstance()->getProps();
    const auto state = deviceManager.createStateXml();
    settings.setValue ("audioDeviceState", state != nullptr ? state->toString() : juce::String());
    settings.saveIfNeeded();
}

bool PreviewController::hasOutput()
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return true;

    AlertRequest request;
    request.icon = MessageIcon::warning;
    request.title = "Warning!";
    request.message = "No audio output device is available.";
    request.buttons = { { "Audio Settings", 1, AlertButton::Key::none }, { "OK", 0, AlertButton::Key::returnKey } };
    if (UserInteraction::current().runAlert (request).result == 1)
        showAudioSettings (playButton.getParentComponent());

    return deviceManager.getCurrentAudioDevice() != nullptr;
}

//==================================================================================================
bool PreviewController::hasAudio() const { return ! disc.items.isEmpty(); }

bool PreviewController::preparePlaylist()
{
    playlistRebuild.cancelPendingUpdate();
    clearPlaylist();
    const auto complete = addPlaylistSources();
    keepTransportOnSelection();
    return complete;
}

// The player de-emphasises every item of a track recorded with pre-emphasis, as a CD player does;
// the audio itself, and every image made of it, stays as it is.
bool PreviewController::addPlaylistSources()
{
    bool deEmphasis = false;
    const auto addSilence = [this, &deEmphasis] (juce::int64 samples)
    {
        if (samples <= 0)
            return;

        DummyAudioFormat silence;
        auto* reader = silence.createReaderFor (nullptr, false);
        reader->lengthInSamples = samples;
        transport.addSource (new posSource { new juce::AudioFormatReaderSource (reader, true), 0, samples, deEmphasis },
                             readAheadSamples, &previewThread, reader->sampleRate, 1.0);
    };

    int carry = 0;
    const auto finalRow = disc.getItemSize() - 1;

    for (int row = 0; row <= finalRow && hasAudio(); ++row)
    {
        const auto& item = *disc.getItem (row);
        const auto samples = SampleLayout::layoutItem (item, carry);
        const auto* trackStart = disc.getTrackStart (item.trackNumber);
        deEmphasis = trackStart != nullptr && trackStart->preEmphasis;

        addSilence (samples.silenceBefore);

        if (item.isSilence())
        {
            addSilence (samples.count);
        }
        else
        {
            const juce::File file (item.getFullPath());
            if (! file.existsAsFile())
            {
                UserInteraction::current().showError ("File " + item.getFullPath() + " does not exist.");
                return false;
            }

            if (auto reader = createSourceReader (file.createInputStream(), item.rawImage, formatManager))
            {
                const auto rate = reader->sampleRate;
                transport.addSource (new posSource { new juce::AudioFormatReaderSource (reader.release(), true),
                                                     samples.sourceStart, samples.sourceStart + samples.count,
                                                     deEmphasis },
                                     readAheadSamples, &previewThread, rate, 1.0);
            }
        }

        if (row == finalRow)
            addSilence (SampleLayout::paddingAfterLastItem (carry));
    }

    return true;
}

// Playback ends with a fade-out before the records go; without it the transport would still count
// as playing with nothing to play.
void PreviewController::clearPlaylist()
{
    transport.stop();
    transport.deleteSources();
}

// A new playlist starts at the disc's start, but the selection decides where playback begins.
void PreviewController::keepTransportOnSelection()
{
    if (updatePositionNeeded())
        moveTransportTo (disc.getItem (view.selectedRow())->startTime.getTimeInFrames() / 75.0);

    if (! isTimerRunning())
        updateRowAndTime();
}

// Disc times are whole frames, but f ÷ 75 seconds is seldom exact in binary: a time computed from
// frames may fall a hair short of its first sample, and a position read back a hair short of its
// frame. Both conversions allow for that rounding, far below a sample.
int PreviewController::positionInFrames() const
{
    return (int) std::floor (transport.getCurrentPosition() * 75.0 + 1.0e-6);
}

void PreviewController::moveTransportTo (double seconds) { transport.setPosition (seconds + 1.0e-9); }

// The item that plays at the frame: the first whose span reaches beyond it, else the last.
int PreviewController::rowAtFrame (int frame) const
{
    const auto last = disc.getItemSize() - 1;
    for (int row = 0; row < last; ++row)
        if (disc.getItem (row)->getEndFrame() > frame)
            return row;

    return last;
}

int PreviewController::updateRowAndTime()
{
    if (! hasAudio())
    {
        positionLabel.setText ("00:00", juce::dontSendNotification);
        positionSlider.setValue (0.0);
        return 0;
    }

    const auto a = positionInFrames();
    auto b = view.selectedRow();

    if (transport.isPlaying())
    {
        const auto playingRow = rowAtFrame (a);
        if (b != playingRow)
            view.selectRow (playingRow, false);
        b = playingRow;
    }
    else if (b < 0 || b >= disc.getItemSize())
    {
        b = rowAtFrame (a); // no audio row selected: the item at the position
    }

    const auto& item = *disc.getItem (b);
    const auto rel = a - (item.startTime.getTimeInFrames() + item.indexOffset);
    positionLabel.setText (CDDuration (std::abs (rel)).toString().substring (0, 5), juce::dontSendNotification);

    const auto span = item.indexOffset + item.duration.getTimeInFrames();
    positionSlider.setValue (span > 0 ? (double) rel / span : 0.0);
    return rel;
}

void PreviewController::showPosition()
{
    updateRowAndTime();
    lastRow = view.selectedRow();
}

void PreviewController::timerCallback()
{
    showPosition();

    if (transport.isPlaying())
    {
        playButton.setTooltip ("Pause playback of selected index");
        if (! playButton.getToggleState())
            playButton.setToggleState (true, juce::dontSendNotification);
    }
    else
    {
        playButton.setTooltip ("Play selected index");
        playButton.setToggleState (false, juce::dontSendNotification);
        stopTimer();
    }

    playButton.repaint();
}

void PreviewController::startPlayback()
{
    if (! hasAudio() || view.selectedRow() >= disc.getItemSize() || transport.isPlaying())
        return;

    startTimer (40);
    transport.start();
}

void PreviewController::setPosition (double seconds)
{
    const auto row = view.selectedRow();
    if (! hasAudio() || row >= disc.getItemSize())
        return;

    const bool wasPlaying = transport.isPlaying();
    if (wasPlaying)
        transport.stop();

    if (seconds < 0.0)
        seconds = row <= 0 ? 0.0 : disc.getItem (row)->startTime.getTimeInFrames() / 75.0;

    moveTransportTo (seconds);
    if (wasPlaying)
        startPlayback();

    if (! isTimerRunning())
        showPosition();
}

void PreviewController::settrackPosition (double fraction)
{
    const auto row = view.selectedRow();
    if (! hasAudio() || row < 0 || row >= disc.getItemSize())
        return;

    const bool wasPlaying = transport.isPlaying();
    if (wasPlaying)
        transport.stop();

    const auto& item = *disc.getItem (row);
    const auto start = item.startTime.getTimeInFrames();
    const auto span = item.indexOffset + item.duration.getTimeInFrames();

    double frames = start + span * fraction;
    if (fraction >= 1.0)
        frames = span < 2 ? start : start + span - 1; // the item's last frame

    moveTransportTo (frames / 75.0);
    if (wasPlaying && fraction < 1.0)
        startPlayback();

    if (! isTimerRunning())
        showPosition();
}

bool PreviewController::updatePositionNeeded()
{
    const auto row = view.selectedRow();
    if (! hasAudio() || row < 0 || row >= disc.getItemSize())
        return false;

    const auto a = positionInFrames();
    const auto& item = *disc.getItem (row);
    return a < item.startTime.getTimeInFrames() || a >= item.getEndFrame();
}

void PreviewController::setTotalLength (CDDuration duration)
{
    totalLengthLabel.setText (duration.toString(), juce::dontSendNotification);
}

void PreviewController::playClicked()
{
    if (! hasAudio() || (! transport.isPlaying() && ! hasOutput()))
    {
        transport.stop();
        playButton.setToggleState (false, juce::dontSendNotification);
        return;
    }

    if (view.selectedRow() < 0)
    {
        int first = 0;
        if (disc.getItemSize() >= 2)
        {
            first = 1;
            for (int row = 1; row < disc.getItemSize(); ++row)
                if (disc.getItem (row)->indexNumber == 1)
                {
                    first = row;
                    break;
                }
        }
        view.selectRow (first, true);
    }

    if (transport.isPlaying())
    {
        transport.stop();
    }
    else if (const auto row = view.selectedRow(); row >= 0 && row < disc.getItemSize())
    {
        lastRow = row;

        if (transport.getTotalLength() == 0)
            preparePlaylist(); // the audio device stopped or changed, which empties the transport
        else if (positionInFrames() >= disc.getItem (disc.getItemSize() - 1)->getEndFrame())
            setPosition (-1.0); // played to the end: the selected item starts over

        startPlayback();
    }
    else
    {
        playButton.setToggleState (false, juce::dontSendNotification);
    }

    view.playStateChanged();
}

// Selecting the row moves the transport there (the table's selection handler); playback goes on
// from it.
void PreviewController::skipTo (int row)
{
    const auto from = view.selectedRow();
    view.selectRow (row, true);
    lastRow = from;

    if (transport.isPlaying() && updatePositionNeeded())
        setPosition (-1.0);
}

void PreviewController::previousClicked (bool isScan)
{
    if (isScan)
    {
        scan (false);
        return;
    }

    const auto row = view.selectedRow();
    if (! hasAudio() || row <= 0 || row >= disc.getItemSize())
        return;

    const auto start = disc.getItem (row)->startTime.getTimeInFrames() / 75.0;
    if (transport.getCurrentPosition() > start + 2.0)
    {
        setPosition (start);
        return;
    }

    if (disc.getItem (row)->trackNumber < 2)
        return;

    for (int r = row - 1; r >= 0; --r)
        if (disc.getItem (r)->indexNumber == 1)
        {
            skipTo (r);
            return;
        }
}

void PreviewController::nextClicked (bool isScan)
{
    if (isScan)
    {
        scan (true);
        return;
    }

    const auto row = view.selectedRow();
    const auto last = disc.getItemSize() - 1;
    if (! hasAudio() || row >= last
        || disc.getItem (juce::jmax (row, 0))->trackNumber >= disc.getItem (last)->trackNumber)
        return;

    for (int r = juce::jmax (row + 1, 0); r <= last; ++r)
        if (disc.getItem (r)->indexNumber == 1)
        {
            skipTo (r);
            return;
        }
}

void PreviewController::scan (bool forward)
{
    const auto row = view.selectedRow();
    if (! hasAudio() || row < 0 || row >= disc.getItemSize())
        return;

    const auto& item = *disc.getItem (row);
    const auto start = item.startTime.getTimeInFrames() / 75.0;
    const auto pos = transport.getCurrentPosition();

    if (! transport.isPlaying() && row != lastRow)
    {
        setPosition (start);
    }
    else if (forward)
    {
        const auto end = disc.getItem (disc.getItemSize() - 1)->getEndFrame();
        setPosition (pos < end / 75.0 - 1.0 ? pos + 1.0 : (end - 1) / 75.0);
    }
    else if (pos > 1.0)
    {
        setPosition (pos - 1.0);
    }
    else if (pos < 0.0)
    {
        setPosition (start);
    }

    if (! isTimerRunning())
        showPosition();
}

void PreviewController::stopForStep()
{
    if (transport.isPlaying())
    {
        lastPosition = transport.getCurrentPosition();
        transport.stop();
    }
}

void PreviewController::reset()
{
    totalLengthLabel.setText ("00:00:00", juce::dontSendNotification);
    lastPosition = -1.0;
    updateRowAndTime();
    clearPlaylist();
}

//==================================================================================================
void PreviewController::buttonClicked (juce::Button* button)
{
    if (button == &playButton)
        playClicked();
    else if (button == &previousButton || button == &nextButton)
    {
        // Within 250 ms of the press a callback is a click; the repeats of a held button, and its
        // release after them, are scan steps.
        const bool isScan = juce::Time::getMillisecondCounter() - skipPressTime > 250;
        if (! isScan && isHeld (*button))
            return; // an early repeat: the click comes with the release

        if (button == &previousButton)
            previousClicked (isScan);
        else
            nextClicked (isScan);
    }
}

void PreviewController::buttonStateChanged (juce::Button* button)
{
    if (button != &previousButton && button != &nextButton)
        return;

    const bool down = button->getState() == juce::Button::buttonDown;
    if (down && pressedSkipButton != button)
        skipPressTime = juce::Time::getMillisecondCounter();

    if (down)
        pressedSkipButton = button;
    else if (pressedSkipButton == button)
        pressedSkipButton = nullptr;
}

// Held by the user, by mouse or by its arrow key; a button that only flashes down for a click
// triggered from elsewhere is not.
bool PreviewController::isHeld (const juce::Button& skipButton) const
{
    const auto key = &skipButton == &previousButton ? juce::KeyPress::leftKey : juce::KeyPress::rightKey;
    return skipButton.isMouseButtonDown() || (skipButton.isDown() && juce::KeyPress::isKeyCurrentlyDown (key));
}
