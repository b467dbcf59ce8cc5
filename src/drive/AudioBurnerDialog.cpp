#include "drive/AudioBurnerDialog.h"

#include "app/UserInteraction.h"
#include "drive/ReadBackCheck.h"
#include "drive/TestCDAudioFile.h"
#include "drive/TestCDLayout.h"
#include "drive/TestCDReport.h"
#include "formats/ISOfile.h"

namespace
{
constexpr int pollMs = 5000;
constexpr juce::uint32 fieldsUpdateMs = 100;
const juce::String audioFileName = "_tempaudio.wav";

void error (const juce::String& text) { UserInteraction::current().showError (text); }

juce::String formatSpan (juce::RelativeTime span)
{
    return juce::String::formatted ("%02d:%02d:%02d", (int) span.inHours() % 24, (int) span.inMinutes() % 60,
                                    (int) span.inSeconds() % 60);
}

void styleField (juce::TextEditor& field, const juce::String& text)
{
    field.setReadOnly (true);
    field.setText (text, false);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::black.withAlpha (0.5f));
}
} // namespace

AudioBurnerDialog::AudioBurnerDialog (CDItem* discToBurn, std::unique_ptr<DiscEngine> discEngine)
    : juce::Thread ("Export in progress"), disc (discToBurn),
      picker (DrivePicker::Purpose::burn, std::move (discEngine)), burnCDText (disc->hasCDText()),
      temporaryFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("Tavlo test CD", "", false))
{
    const std::pair<juce::Label*, const char*> labels[] = {
        { &deviceLabel, "Device" },           { &statusLabel, "Status" }, { &progressLabel, "Progress" },
        { &speedLabel, "Write Speed" },       { &bufferLabel, "Buffer" }, { &elapsedLabel, "Elapsed Time" },
        { &remainingLabel, "Remaining Time" }
    };
    for (auto [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setEditable (false);
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }

    deviceSelector.setEditableText (false);
    deviceSelector.setJustificationType (juce::Justification::centredLeft);
    deviceSelector.setTextWhenNoChoicesAvailable ("(no choices)");
    deviceSelector.addListener (this);
    addAndMakeVisible (deviceSelector);

    for (auto* button : { &ejectButton, &closeButton, &startButton, &exitButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }
    startButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff00863e));
    startButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00863e));

    styleField (statusField, {});
    styleField (speedField, "0.0 x");
    styleField (elapsedField, "00:00:00");
    styleField (remainingField, "00:00:00");
    for (auto* field : { &statusField, &speedField, &elapsedField, &remainingField })
        addAndMakeVisible (field);

    addAndMakeVisible (progressBar);
    addAndMakeVisible (bufferBar);
    setSize (430, 344);
    addChangeListener (this);
    setBusy (true);
    exitButton.setEnabled (true);

    if (picker.getProblem().isNotEmpty())
        error (picker.getProblem());
    else
        listDevices();

    burned = false;
}

AudioBurnerDialog::~AudioBurnerDialog()
{
    stopTimer();
    // The burn never waits for this thread (see burnEnded), so it stops at its next check.
    quitting = true;
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    removeChangeListener (this);

    audioDisc.reset();
    dataDisc.reset();

    cleanTempFiles();
    temporaryFolder.deleteRecursively();
}

void AudioBurnerDialog::listDevices()
{
    const auto names = picker.getDriveNames();
    for (int i = 0; i < names.size(); ++i)
        deviceSelector.addItem (names[i], picker.getDriveNumbers()[i]);

    if (deviceSelector.getNumItems() > 0)
    {
        deviceSelector.setSelectedId (picker.getSelectedNumber(), juce::dontSendNotification);
        UpdateDeviceInformation();
        startTimer (pollMs);
    }
}

//==================================================================================================
void AudioBurnerDialog::UpdateDeviceInformation()
{
    const auto state = picker.UpdateDeviceInformation();
    setText (state.status, false);
    if (! state.hasDevice)
        return;

    setBusy (false);
    startButton.setEnabled (state.canStart);
}

void AudioBurnerDialog::setBusy (bool busy)
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &progressBar, &bufferBar, &deviceSelector, &startButton, &ejectButton, &closeButton, &exitButton })
        control->setEnabled (! busy);
    exitButton.setEnabled (true);
}

void AudioBurnerDialog::setText (const juce::String& text, bool)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (lock.lockWasGained())
        statusField.setText (text, false);
}

//==================================================================================================
void AudioBurnerDialog::comboBoxChanged (juce::ComboBox*)
{
    picker.selectDevice (deviceSelector.getSelectedId());
    UpdateDeviceInformation();
}

void AudioBurnerDialog::buttonClicked (juce::Button* button)
{
    if (button == &startButton)
    {
        stopTimer();
        idle = false;
        operationStart = juce::Time::getCurrentTime();
        if (onBusyChanged != nullptr)
            onBusyChanged (true);
        startThread();
    }
    else if (button == &exitButton)
    {
        if (idle)
            hideWindow();
        else
            signalThreadShouldExit();
    }
    else if (button == &ejectButton || button == &closeButton)
    {
        picker.eject (button == &ejectButton);
    }
}

void AudioBurnerDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    waitForThreadToExit (100);
    if (idle)
        hideWindow();
}

void AudioBurnerDialog::hideWindow()
{
    windowClosed = true;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible (false);
}

//==================================================================================================
void AudioBurnerDialog::run()
{
    progress = bufferFill = 0.0;
    {
        const juce::MessageManagerLock lock (this);
        if (lock.lockWasGained())
            setBusy (true);
    }

    const auto succeeded = device() != nullptr && doBurn();
    if (succeeded)
        TestCDReport::show (readBack, device()->getLastDiscTakenOut());

    // The message thread hears of the end when it gets to it: waiting for it here could wait for
    // ever while it waits for this thread.
    juce::MessageManager::callAsync (
        [dialog = juce::Component::SafePointer<AudioBurnerDialog> (this), succeeded]
        {
            if (dialog != nullptr)
                dialog->burnEnded (succeeded);
        });
}

void AudioBurnerDialog::burnEnded (bool succeeded)
{
    progress = bufferFill = 0.0;
    idle = true;
    if (onBusyChanged != nullptr)
        onBusyChanged (false);

    if (quitting)
    {
        hideWindow();
        return;
    }

    startTimer (pollMs);
    UpdateDeviceInformation();

    // Idle first: the dialog closes itself on this message only when the burn has ended.
    if (succeeded)
        sendChangeMessage();
}

void AudioBurnerDialog::stopForQuit()
{
    quitting = true;
    if (idle)
        hideWindow();
    else
        signalThreadShouldExit();
}

void AudioBurnerDialog::report (const juce::String& text) const
{
    if (! quitting)
        error (text);
}

bool AudioBurnerDialog::doBurn()
{
    if (! prepared && ! prepare())
    {
        audioDisc.reset();
        return false;
    }

    return burnAudio() && (disc->dataItems.isEmpty() || (prepareDataSession() && burnDataSession())) && finishBurn();
}

// Steps that run once per dialog: the temporary audio file, the writer, the session.
bool AudioBurnerDialog::prepare()
{
    if (! cleanTempFiles())
    {
        report ("Error deleting old temporary file(s).");
        return false;
    }

    audioDisc = std::make_unique<IAudioCD>();
    setText ("Writing temporary files", false);

    if (! renderAudio())
        return false;

    if (! audioDisc->defaultPluginsLoaded())
    {
        report ("One or more of the default plugins cannot be loaded.");
        return false;
    }

    audioDisc->setDevice (device());
    audioDisc->setSettings (0, 0);
    audioDisc->setCallback (this);
    if (! audioDisc->setWriteMethod (WriteMethod::sessionAtOnce))
    {
        report ("SAO recording mode not supported by drive.");
        return false;
    }

    session = CreateAudioSession();
    audioDisc->setSession (session);
    prepared = true;
    return true;
}

bool AudioBurnerDialog::renderAudio()
{
    const auto target = temporaryFile (audioFileName);
    if (! temporaryFolder.createDirectory())
    {
        report ("Error creating temporary file(s).");
        return false;
    }

    const auto result = TestCDAudioFile::render (
        *disc, target, [this] (double done) { progress = done; }, [this] { return threadShouldExit(); });

    audioDisc->addAudioInput (target);
    progress = -1.0;

    switch (result)
    {
        case TestCDAudioFile::Result::written:
            return true;
        case TestCDAudioFile::Result::stopped:
            if (! quitting)
                UserInteraction::current().showMessage (MessageIcon::warning, "Ready!", "User abort.", "OK");
            break;
        case TestCDAudioFile::Result::sourceFailed:
            // Already reported; burning without it would make a test CD shorter than the master.
            break;
        case TestCDAudioFile::Result::writeFailed:
        default:
            report ("Error creating temporary file(s).");
            break;
    }

    cleanTempFiles();
    return false;
}

bool AudioBurnerDialog::burnAudio()
{
    if (device()->supportsCDText() && burnCDText)
    {
        auto text = std::make_unique<ICDText>();
        SetCDText (text.get());
        audioDisc->setCDText (std::move (text));
    }
    else
    {
        audioDisc->setCDText (nullptr);
    }

    audioDisc->setCloseDisc (disc->dataItems.isEmpty());
    device()->setWriteSpeed (picker.getSpeed() != 0 ? picker.getSpeed() : device()->getMaxWriteSpeed());
    operationStart = juce::Time::getCurrentTime();

    if (! audioDisc->write())
    {
        checkAudioSuccess (audioDisc.get(), device());
        return false;
    }

    if (threadShouldExit())
    {
        report ("User abort.");
        return false;
    }

    return true;
}

bool AudioBurnerDialog::prepareDataSession()
{
    if (dataDisc != nullptr)
        return true;

    const IndexItem* image = nullptr;
    for (const auto* item : disc->dataItems)
        if (image == nullptr && item->indexNumber == 1)
            image = item;
    if (image == nullptr)
    {
        report ("Image file for data session not found.");
        return false;
    }

    const auto source = image->folder + "/" + image->fileName;
    const auto target = temporaryFile ("_tempiso" + juce::String::formatted ("%02d", image->trackNumber) + "_data.iso");
    setText ("Writing " + target.getFileName() + "...", false);
    progress = -1.0;

    const auto startAddress = device()->getNextWritableAddress();
    const auto wanted = (long long) startAddress * DiscUnits::dataSectorBytes;
    const auto displacement = ISOfile (source).getISOoffset();

    // A copy that failed, or could not be moved to where its session starts, is no image to burn.
    target.deleteFile();
    if (startAddress < 0
        || ! ISOfile (source).writeISO (target.getFullPathName(),
                                        (long long) image->fileOffset.getTimeInFrames() * DiscUnits::dataSectorBytes)
        || (displacement != wanted && ! ISOfile (target.getFullPathName()).modifyISOoffset (displacement - wanted)))
    {
        target.deleteFile();
        report ("Error creating temporary file(s).");
        return false;
    }

    isoImagePath = target.getFullPathName();

    dataDisc = std::make_unique<IDataDisc>();
    dataDisc->setDevice (device());
    dataDisc->setSettings (0, 1);
    dataDisc->setCallback (this);
    dataDisc->setSessionStartAddress (startAddress);
    if (! dataDisc->setWriteMethod (WriteMethod::trackAtOnce))
    {
        report ("TAO recording mode not supported by drive.");
        return false;
    }

    return true;
}

bool AudioBurnerDialog::burnDataSession()
{
    if (isoImagePath.isEmpty() || ! juce::File (isoImagePath).existsAsFile())
    {
        report ("Image file for data session not found.");
        return false;
    }

    if (! dataDisc->writeImage (juce::File (isoImagePath)))
    {
        checkDataSuccess (dataDisc.get(), device());
        return false;
    }

    return true;
}

bool AudioBurnerDialog::finishBurn()
{
    if (! verify())
        return false;

    device()->eject (true);
    burned = true;
    return true;
}

bool AudioBurnerDialog::verify()
{
    setText ("Reading back the test CD...", false);
    readBack = ReadBackCheck::compare (*device(), temporaryFile (audioFileName), session,
                                       [this] (double done)
                                       {
                                           progress = done;
                                           return ! threadShouldExit();
                                       });

    if (threadShouldExit())
    {
        report ("User abort.");
        return false;
    }

    // A disc that could not be read back was written all the same: the closing box says so.
    setText (readBack.text, false);
    if (readBack.kind != ReadBackCheck::Outcome::Kind::differs)
        return true;

    report (readBack.text);
    return false;
}

//==================================================================================================
CDSession AudioBurnerDialog::CreateAudioSession() { return TestCDLayout::createAudioSession (*disc); }

void AudioBurnerDialog::SetCDText (ICDText* text) { TestCDLayout::setCDText (*text, *disc); }

bool AudioBurnerDialog::cleanTempFiles()
{
    setText ("Deleting temporary files", false);

    for (const auto& file : temporaryFolder.findChildFiles (juce::File::findFiles, false, "_temp*"))
        if (! file.deleteFile())
            return false;

    return true;
}

// The write's own drive tells the engine's failure text what it knows.
void AudioBurnerDialog::checkAudioSuccess (IAudioCD* audio, IDevice*)
{
    if (audio->getErrorCode() != EngineError::none)
        report (audio->getFailureText());
}

void AudioBurnerDialog::checkDataSuccess (IDataDisc* data, IDevice*)
{
    if (data->getErrorCode() != EngineError::none)
        report (data->getFailureText());
}

juce::String AudioBurnerDialog::TranslateAudioCDStatus (EAudioCDStatus status)
{
    switch (status)
    {
        case audioCDInitializing:
            return "Initializing...";
        case audioCDInitializingDecoder:
            return "Initializing audio decoder...";
        case audioCDInitializingDevice:
            return "Initializing device...";
        case audioCDDecoding:
            return "Decoding audio...";
        case audioCDWriting:
            return "Writing...";
        case audioCDWritingLeadOut:
            return "Writing lead-out...";
        default:
            return "unexpected status";
    }
}

juce::String AudioBurnerDialog::TranslateDataDiscStatus (EDataDiscStatus status)
{
    switch (status)
    {
        case dataDiscBuildingImageHeader:
            return "Building image header...";
        case dataDiscWritingImageHeader:
            return "Writing image header...";
        case dataDiscWritingImage:
            return "Writing image...";
        case dataDiscCachingSmallFiles:
            return "Caching small files...";
        case dataDiscCachingNetworkFiles:
            return "Caching network files...";
        case dataDiscCachingCDROMFiles:
            return "Caching CDROM files...";
        case dataDiscWritingLeadIn:
            return "Initializing and writing lead-in...";
        case dataDiscWriting:
            return "Writing...";
        case dataDiscWritingLeadOut:
            return "Writing lead-out and flushing cache...";
        default:
            return "Unknown status...";
    }
}

//==================================================================================================
void AudioBurnerDialog::OnProgress (unsigned position, unsigned total) { showProgress (position, total); }

void AudioBurnerDialog::OnProgress (unsigned long long position, unsigned long long total)
{
    showProgress ((double) position, (double) total);
}

void AudioBurnerDialog::showProgress (double done, double total)
{
    progress = total > 0 ? done / total : 0.0;

    // The fields change a few times a second and at the end: each change waits for the message
    // thread, which would slow the recording down if it came with every chunk.
    const auto now = juce::Time::getMillisecondCounter();
    if (done < total && now - lastFieldsUpdate < fieldsUpdateMs)
        return;
    lastFieldsUpdate = now;

    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (! lock.lockWasGained() || device() == nullptr)
        return;

    const auto size = device()->getBufferSize();
    bufferFill = size > 0 ? juce::jmax (0.0, device()->getBufferFill() / (double) size) : 0.0;

    const auto factor = device()->isDVD() ? DiscUnits::dvdSpeedFactor : DiscUnits::cdSpeedFactor;
    speedField.setText (juce::String::formatted ("%.1f", device()->getCurrentSpeed() / factor) + " x", false);
    showTimes();
}

void AudioBurnerDialog::showTimes()
{
    const auto elapsed = juce::Time::getCurrentTime() - operationStart;
    elapsedField.setText (formatSpan (elapsed), false);

    const auto estimate = progress > 0 ? elapsed.inMilliseconds() * (1.0 - progress) / progress : 0.0;
    remainingField.setText (progress > 0 && estimate < 10 * 3600 * 1000.0
                                ? formatSpan (juce::RelativeTime::milliseconds ((juce::int64) estimate))
                                : juce::String ("00:00:00"),
                            false);
}

//==================================================================================================
void AudioBurnerDialog::paint (juce::Graphics& g)
{
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xfff0f0f0), 0.0f, 0.0f, juce::Colour (0xffb7b7b7), 0.0f, 20.0f, false));
    g.fillAll();
}

void AudioBurnerDialog::resized()
{
    deviceLabel.setBounds (24, 16, 64, 24);
    deviceSelector.setBounds (24, 40, 382, 24);
    ejectButton.setBounds (256, 68, 75, 24);
    closeButton.setBounds (331, 68, 75, 24);
    statusLabel.setBounds (24, 76, 64, 24);
    statusField.setBounds (24, 100, 382, 24);
    progressLabel.setBounds (24, 136, 150, 24);
    progressBar.setBounds (24, 160, 382, 24);
    speedLabel.setBounds (24, 196, 104, 24);
    speedField.setBounds (120, 196, 50, 24);
    bufferLabel.setBounds (224, 196, 86, 24);
    bufferBar.setBounds (278, 196, 128, 24);
    elapsedLabel.setBounds (24, 224, 104, 24);
    elapsedField.setBounds (120, 224, 70, 24);
    remainingLabel.setBounds (224, 224, 120, 24);
    remainingField.setBounds (336, 224, 70, 24);
    startButton.setBounds (24, 296, 150, 24);
    exitButton.setBounds (256, 296, 150, 24);
}

//==================================================================================================
AudioBurnerDialogWindow::AudioBurnerDialogWindow (const juce::String& title, juce::Colour background,
                                                  AudioBurnerDialog& content)
    : juce::DialogWindow (title, background, true, true), dialog (content)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&dialog, true);
}

void AudioBurnerDialogWindow::closeButtonPressed()
{
    if (dialog.canCloseWindow())
        setVisible (false);
}

bool AudioBurnerDialogWindow::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}
