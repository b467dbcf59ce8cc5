#include "drive/RipperDialog.h"

namespace
{
constexpr int width = 430, height = 284;
constexpr int pollIntervalMs = 5000;
const juce::Colour startColour (0xff00863e);
} // namespace

RipperDialog::RipperDialog (CopyJob& copyJob, DrivePicker& drivePicker, JobStarter& jobStarter)
    : job (copyJob), picker (drivePicker), starter (jobStarter)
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

    setBusy (true);
    job.addListener (this);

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
}

RipperDialog::~RipperDialog()
{
    stopTimer();
    // Its owner lets a copy end before the dialog goes; should one still run, nobody is left to
    // hear of it.
    if (job.isRunning())
    {
        job.abandon();
        job.waitUntilEnded();
    }
    job.removeListener (this);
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

//==================================================================================================
void RipperDialog::UpdateDeviceInformation()
{
    if (! isIdle())
        return;

    const auto state = picker.UpdateDeviceInformation();
    statusLine.setText (state.status, false);
    if (! state.hasDevice)
        return;

    startButton.setEnabled (state.canStart);
    for (juce::Component* control :
         { (juce::Component*) &ejectButton, (juce::Component*) &closeButton, (juce::Component*) &exitButton,
           (juce::Component*) &driveSelector, (juce::Component*) &progressBar })
        control->setEnabled (true);
}

void RipperDialog::comboBoxChanged (juce::ComboBox*) { picker.selectDevice (driveSelector.getSelectedId()); }

void RipperDialog::buttonClicked (juce::Button* button)
{
    if (button == &startButton)
        start();
    else if (button == &exitButton && isIdle())
        hideWindow();
    else if (button == &exitButton)
        job.cancel();
    else if (isIdle() && (button == &ejectButton || button == &closeButton))
        picker.eject (button == &ejectButton);
}

void RipperDialog::start()
{
    auto* device = picker.getDevice();
    if (device == nullptr || ! isIdle())
        return;

    job.setDrive (*device, picker.getSpeed());
    progress = 0.0;
    if (starter.startJob (job))
    {
        stopTimer();
        setBusy (true);
    }
}

void RipperDialog::setBusy (bool busy)
{
    for (juce::Component* control :
         { (juce::Component*) &progressBar, (juce::Component*) &driveSelector, (juce::Component*) &startButton,
           (juce::Component*) &ejectButton, (juce::Component*) &closeButton })
        control->setEnabled (! busy);
}

void RipperDialog::hideWindow()
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible (false);
}

void RipperDialog::jobProgressed (Job&)
{
    const auto snapshot = job.getSnapshot();
    statusLine.setText (snapshot.status, false);
    progress = juce::jmax (0.0, snapshot.progress);
    elapsedField.setText (Job::formatTime (snapshot.elapsed), false);
    remainingField.setText (snapshot.remainingSeconds >= 0.0
                                ? Job::formatTime (juce::RelativeTime (snapshot.remainingSeconds))
                                : "00:00:00",
                            false);
}

// The dialog closes after every run, once its messages have been read.
void RipperDialog::jobEnded (Job&)
{
    jobProgressed (job);
    progress = 0.0;
    job.showMessages (UserInteraction::current());
    hideWindow();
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
    if (dialog.isIdle())
        setVisible (false);
}
