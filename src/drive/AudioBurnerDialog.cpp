#include "drive/AudioBurnerDialog.h"

namespace
{
constexpr int pollMs = 5000;

void styleField (juce::TextEditor& field, const juce::String& text)
{
    field.setReadOnly (true);
    field.setText (text, false);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::black.withAlpha (0.5f));
}
} // namespace

AudioBurnerDialog::AudioBurnerDialog (BurnJob& burnJob, JobStarter& jobStarter, std::unique_ptr<DiscEngine> discEngine)
    : job (burnJob), starter (jobStarter), picker (DrivePicker::Purpose::burn, std::move (discEngine))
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
    setBusy (true);
    job.addListener (this);

    if (picker.getProblem().isNotEmpty())
        UserInteraction::current().showError (picker.getProblem());
    else
        listDevices();
}

AudioBurnerDialog::~AudioBurnerDialog()
{
    stopTimer();
    job.removeListener (this);
    // The drive is lent to the burn: it stays until the burn has ended.
    if (job.isRunning())
    {
        job.abandon();
        job.waitUntilEnded();
    }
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

void AudioBurnerDialog::setText (const juce::String& text, bool) { statusField.setText (text, false); }

//==================================================================================================
void AudioBurnerDialog::comboBoxChanged (juce::ComboBox*)
{
    picker.selectDevice (deviceSelector.getSelectedId());
    UpdateDeviceInformation();
}

void AudioBurnerDialog::buttonClicked (juce::Button* button)
{
    if (button == &startButton)
        startBurn();
    else if (button == &exitButton && job.isRunning())
        job.cancel();
    else if (button == &exitButton)
        hideWindow();
    else if (button == &ejectButton || button == &closeButton)
        picker.eject (button == &ejectButton);
}

void AudioBurnerDialog::startBurn()
{
    auto* device = picker.getDevice();
    if (device == nullptr)
        return;

    stopTimer();
    setBusy (true);
    progress = bufferFill = 0.0;
    job.setDrive (*device, picker.getSpeed());
    if (! starter.startJob (job))
    {
        startTimer (pollMs);
        UpdateDeviceInformation();
    }
}

void AudioBurnerDialog::hideWindow()
{
    windowClosed = true;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible (false);
}

//==================================================================================================
void AudioBurnerDialog::jobProgressed (Job&)
{
    const auto snapshot = job.getSnapshot();
    statusField.setText (snapshot.status, false);
    progress = snapshot.progress;
    bufferFill = job.getBufferFill();
    speedField.setText (job.getSpeedText(), false);
    elapsedField.setText (Job::formatTime (snapshot.elapsed), false);
    remainingField.setText (snapshot.remainingSeconds >= 0
                                ? Job::formatTime (juce::RelativeTime (snapshot.remainingSeconds))
                                : juce::String ("00:00:00"),
                            false);
}

// A good burn closes the window; after a failure it stays for another try.
void AudioBurnerDialog::jobEnded (Job&)
{
    progress = bufferFill = 0.0;
    if (job.wasAbandoned())
    {
        hideWindow();
        return;
    }

    job.report (UserInteraction::current());
    startTimer (pollMs);
    UpdateDeviceInformation();
    if (job.wasBurned())
        hideWindow();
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
