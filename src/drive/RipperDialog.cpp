#include "drive/RipperDialog.h"

#include "drive/CopiedDisc.h"

namespace
{
constexpr int width = 430, height = 284;
constexpr int pollIntervalMs = 5000;
constexpr juce::uint32 timesIntervalMs = 100;
const juce::Colour startColour (0xff00863e);

// "%02d:%02d:%02d" of a time span, hours modulo 24.
juce::String clockText (juce::int64 milliseconds)
{
    const auto seconds = milliseconds / 1000;
    return juce::String::formatted ("%02d:%02d:%02d", (int) (seconds / 3600 % 24), (int) (seconds / 60 % 60),
                                    (int) (seconds % 60));
}
} // namespace

RipperDialog::RipperDialog (CDItem* discToFill, juce::String folder)
    : juce::Thread ("Import in progress"), disc (discToFill), targetFolder (std::move (folder))
{
    addLabel (deviceLabel, "Device", { 24, 16, 64, 24 });
    addAndMakeVisible (driveSelector);
    driveSelector.setBounds (24, 40, 382, 24);
    driveSelector.setEditableText (false);
    driveSelector.setTextWhenNoChoicesAvailable ("(no choices)");
    driveSelector.addListener (this);
    addButton (ejectButton, "Eject", "Eject", { 256, 68, 75, 24 });
    addButton (closeButton, "Close", "Close", { 331, 68, 75, 24 });
    addLabel (statusLabel, "Status", { 24, 76, 64, 24 });
    addField (statusLine, {}, { 24, 100, 382, 24 });
    addLabel (progressLabel, "Progress", { 24, 136, 150, 24 });
    addAndMakeVisible (progressBar);
    progressBar.setBounds (24, 160, 382, 24);
    addLabel (elapsedLabel, "Elapsed Time", { 24, 196, 104, 24 });
    addField (elapsedField, "00:00:00", { 120, 196, 70, 24 });
    addLabel (remainingLabel, "Remaining Time", { 224, 196, 120, 24 });
    addField (remainingField, "00:00:00", { 336, 196, 70, 24 });
    addButton (startButton, "Start", "Start reading", { 24, 236, 150, 24 });
    startButton.setColour (juce::TextButton::buttonColourId, startColour);
    startButton.setColour (juce::TextButton::buttonOnColourId, startColour);
    addButton (exitButton, "Exit", "Exit this dialog", { 256, 236, 150, 24 });
    setSize (width, height);
    addChangeListener (this);

    for (juce::Component* control :
         { (juce::Component*) &progressBar, (juce::Component*) &driveSelector, (juce::Component*) &startButton,
           (juce::Component*) &ejectButton, (juce::Component*) &closeButton })
        control->setEnabled (false);

    if (picker.getProblem().isNotEmpty())
        UserInteraction::current().showError (picker.getProblem());

    const auto names = picker.getDriveNames();
    for (int i = 0; i < names.size(); ++i)
        driveSelector.addItem (names[i], picker.getDriveNumbers()[i]);

    if (driveSelector.getNumItems() > 0)
    {
        driveSelector.setSelectedId (picker.getSelectedNumber(), juce::dontSendNotification);
        UpdateDeviceInformation();
        startTimer (pollIntervalMs);
    }
    ripped = false;
}

RipperDialog::~RipperDialog()
{
    stopTimer();
    // The copy never waits for this thread, so it stops at its next check.
    quitting = true;
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    removeChangeListener (this);
}

//==================================================================================================
void RipperDialog::addLabel (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setBounds (bounds);
    addAndMakeVisible (label);
}

void RipperDialog::addField (juce::TextEditor& field, const juce::String& text, juce::Rectangle<int> bounds)
{
    field.setText (text, false);
    field.setReadOnly (true);
    field.setCaretVisible (false);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::black.withAlpha (0.5f));
    field.setBounds (bounds);
    addAndMakeVisible (field);
}

void RipperDialog::addButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                              juce::Rectangle<int> bounds)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.setBounds (bounds);
    button.addListener (this);
    addAndMakeVisible (button);
}

void RipperDialog::paint (juce::Graphics& g)
{
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xfff0f0f0), 0.0f, 0.0f, juce::Colour (0xffb7b7b7), 0.0f, 20.0f, false));
    g.fillAll();
}

void RipperDialog::resized() {}

//==================================================================================================
void RipperDialog::setText (juce::String text, bool)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (lock.lockWasGained())
        statusLine.setText (text, false);
}

void RipperDialog::UpdateDeviceInformation()
{
    const juce::ScopedTryLock tryLock (deviceLock);
    if (! tryLock.isLocked() || ! idle)
        return;

    const auto state = picker.UpdateDeviceInformation();
    setText (state.status, false);
    if (! state.hasDevice)
        return;

    startButton.setEnabled (state.canStart);
    for (juce::Component* control :
         { (juce::Component*) &ejectButton, (juce::Component*) &closeButton, (juce::Component*) &exitButton,
           (juce::Component*) &driveSelector, (juce::Component*) &progressBar })
        control->setEnabled (true);
}

void RipperDialog::timerCallback() { UpdateDeviceInformation(); }

void RipperDialog::comboBoxChanged (juce::ComboBox*)
{
    const juce::ScopedLock lock (deviceLock);
    picker.selectDevice (driveSelector.getSelectedId());
}

void RipperDialog::buttonClicked (juce::Button* button)
{
    const juce::ScopedLock lock (deviceLock);

    if (button == &startButton)
    {
        idle = false;
        device = picker.getDevice();
        stopTimer();
        if (onBusyChanged != nullptr)
            onBusyChanged (true);
        startThread();
    }
    else if (button == &exitButton)
    {
        if (idle)
        {
            if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
                window->setVisible (false);
        }
        else if (isThreadRunning())
        {
            signalThreadShouldExit();
        }
    }
    else if (button == &ejectButton || button == &closeButton)
    {
        picker.eject (button == &ejectButton);
    }
}

void RipperDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    waitForThreadToExit (100);
    if (! idle)
        return;

    if (onBusyChanged != nullptr)
        onBusyChanged (false);
    if (! quitting)
        takeCopy();
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible (false);
}

//==================================================================================================
void RipperDialog::setBusy (bool busy)
{
    const juce::MessageManagerLock lock (this);
    if (! lock.lockWasGained())
        return;

    for (juce::Component* control :
         { (juce::Component*) &progressBar, (juce::Component*) &driveSelector, (juce::Component*) &startButton,
           (juce::Component*) &ejectButton, (juce::Component*) &closeButton })
        control->setEnabled (! busy);
}

void RipperDialog::run()
{
    progress = 0.0;
    stopTimer();
    setBusy (true);

    if (device != nullptr)
        doRip();

    startTimer (pollIntervalMs);
    progress = 0.0;
    idle = true;
    sendChangeMessage();
}

void RipperDialog::stopForQuit()
{
    quitting = true;
    if (idle)
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->setVisible (false);
    }
    else
    {
        signalThreadShouldExit();
    }
}

// Quitting, the copy says no more: no one is there to read it.
UserInteraction& RipperDialog::interaction() const { return quitting ? silent : UserInteraction::current(); }

void RipperDialog::OnRead (int, int, int, unsigned) { showTimes(); }

bool RipperDialog::OnContinueReading() { return ! threadShouldExit(); }

void RipperDialog::showTimes()
{
    // The bar follows progress by itself; the times are text worth refreshing a few times a second,
    // and the message thread need not be asked for its lock after every read.
    const auto now = juce::Time::getMillisecondCounter();
    if (now - timesShown < timesIntervalMs && progress < 1.0)
        return;
    timesShown = now;

    const juce::MessageManagerLock lock (this);
    if (! lock.lockWasGained())
        return;

    const auto elapsed = (juce::Time::getCurrentTime() - operationStart).inMilliseconds();
    elapsedField.setText (clockText (elapsed), false);

    const double remaining = progress > 0.0 ? (double) elapsed * (1.0 - progress) / progress : 0.0;
    const bool plausible = progress > 0.0 && remaining < 10.0 * 3600.0 * 1000.0;
    remainingField.setText (plausible ? clockText ((juce::int64) remaining) : "00:00:00", false);
}

juce::String RipperDialog::replaceInvalidChars (juce::String text)
{
    bool replaced = false;
    auto result = CopiedDisc::replaceInvalidChars (text, replaced);
    charactersReplaced = charactersReplaced || replaced;
    return result;
}

void RipperDialog::checkSuccess (IDevice* drive)
{
    const int code = drive->getErrorCode();
    if (code == DeviceError::none)
        return;

    auto& ui = interaction();
    if (code == DeviceError::system)
        ui.showError (juce::String::formatted ("System Error: 0x%06x", drive->getSystemError()));
    else
        ui.showError ("Device error:\n" + drive->getErrorText (code));
}

//==================================================================================================
void RipperDialog::doRip()
{
    setText ("Reading TOC...", false);
    charactersReplaced = false;
    operationStart = juce::Time::getCurrentTime();
    device->setCallback (this);
    device->setReadSpeed (picker.getSpeed() != 0 ? picker.getSpeed() : device->getMaxReadSpeed());
    copy.reset();

    DiscAudioCopy audio (*device, juce::File (targetFolder).getChildFile (audioFileName));
    auto outcome = readDisc (audio);
    device->setCallback (nullptr);

    // Only a whole copy may stay: a part of a disc would pass for the disc.
    if (! audio.finish (outcome == Outcome::copied))
        outcome = writeFailed (audio);
    if (outcome == Outcome::failed)
        checkSuccess (device);
    else if (outcome == Outcome::stopped)
        interaction().showMessage (MessageIcon::warning, "Ready!", "User abort.", "OK");

    ripped = outcome == Outcome::copied;
}

RipperDialog::Outcome RipperDialog::readDisc (DiscAudioCopy& audio)
{
    auto& ui = interaction();

    SessionInformation sessions;
    if (! device->readSessionInformation (sessions))
    {
        ui.showError ("Could not read session info.");
        return Outcome::failed;
    }
    if (sessions.lastSession == 0 || sessions.lastSession >= 3)
    {
        ui.showError (sessions.lastSession == 0 ? "No session found on the disc."
                                                : "Disc contains more than 2 sessions.");
        return Outcome::refused;
    }

    const auto layout = device->readSessionLayout (sessions.firstSession);
    if (threadShouldExit())
        return Outcome::stopped;
    if (! layout)
    {
        ui.showError ("Could not read session layout.");
        return Outcome::failed;
    }
    if (layout->isDataSession)
    {
        ui.showError ("No audio session.");
        return Outcome::refused;
    }

    CopiedDisc::addSession (copy, *layout, targetFolder, audioFileName, [this] { return threadShouldExit(); });
    if (threadShouldExit())
        return Outcome::stopped;

    const auto outcome = copyAudio (audio, *layout, sessions.lastSession);
    if (outcome != Outcome::copied)
        return outcome;

    if (device->supportsCDText())
        readCDText();
    return threadShouldExit() ? Outcome::stopped : Outcome::copied;
}

// A full disk, say: not the disc's fault, so no word of its reading or of the drive.
RipperDialog::Outcome RipperDialog::writeFailed (const DiscAudioCopy& audio)
{
    interaction().showError ("Error writing data.\n" + audio.writeFailure);
    return Outcome::writeFailed;
}

RipperDialog::Outcome RipperDialog::copyAudio (DiscAudioCopy& audio, const CDSession& session, int sessions)
{
    if (! audio.createFile())
    {
        interaction().showError ("Error creating file.");
        return Outcome::failed;
    }

    setText (sessions == 2 ? "Reading audio session..." : "Reading audio...", false);
    progress = 0.0;
    operationStart = juce::Time::getCurrentTime();

    const auto result = audio.copy (
        session.getEndAddress(), [this] { return threadShouldExit(); },
        [this] (double done)
        {
            progress = done;
            showTimes();
        });

    if (result == DiscAudioCopy::Result::stopped)
        return Outcome::stopped;
    if (result == DiscAudioCopy::Result::writeFailed)
        return writeFailed (audio);
    if (result == DiscAudioCopy::Result::failed)
    {
        // Where the disc could not be read, as the table shows it (track 1 index 1 at 00:02:00).
        const auto where = CDDuration (audio.failedAddress + DiscUnits::leadInPregapBlocks).toString();
        interaction().showError ("Reading CD audio failed.\nThe audio of track "
                                 + juce::String (CopiedDisc::trackAt (session, audio.failedAddress)) + " at " + where
                                 + " could not be read exactly.");
        return Outcome::failed;
    }
    return Outcome::copied;
}

void RipperDialog::readCDText()
{
    setText ("Reading CD Text...", false);
    auto& ui = interaction();

    const auto text = device->readCDText();
    if (text == nullptr)
    {
        ui.showWarning ("No CD-Text on the disk or CD-Text unaware drive.");
        return;
    }

    CopiedDisc::addCDText (copy, *text, [this] (const juce::String& t) { return replaceInvalidChars (t); });
    if (charactersReplaced)
        ui.showWarning ("Non ISO 8859-1 character(s) found in CD text! They will be replaced by a question mark (?).");
}

void RipperDialog::takeCopy()
{
    if (! ripped)
        return;

    disc->title = copy.title;
    disc->performer = copy.performer;
    disc->songwriter = copy.songwriter;
    disc->composer = copy.composer;
    disc->arranger = copy.arranger;
    disc->message = copy.message;
    disc->identification = copy.identification;
    disc->genreCode = copy.genreCode;
    disc->languageCode = copy.languageCode;
    disc->mcn = copy.mcn;
    disc->pregapItem->isrc = copy.pregapItem->isrc;
    for (const auto* row : copy.items)
        disc->items.add (disc->createItem (*row));
}

//==================================================================================================
RipperDialogWindow::RipperDialogWindow (const juce::String& title, juce::Colour background, RipperDialog& content)
    : juce::DialogWindow (title, background, true, true), dialog (content)
{
    setUsingNativeTitleBar (true);
    setSize (430, 440);
    setContentNonOwned (&dialog, true);
}

void RipperDialogWindow::closeButtonPressed()
{
    if (dialog.idle)
        setVisible (false);
}
