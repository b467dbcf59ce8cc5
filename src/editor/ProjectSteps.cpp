#include "editor/ProjectSteps.h"

#include "app/StoredSettings.h"
#include "drive/AudioBurnerDialog.h"
#include "drive/RipperDialog.h"
#include "editor/MasterApproval.h"
#include "editor/MasterPreflight.h"
#include "editor/PreflightWindow.h"
#include "editor/ProjectDocument.h"
#include "editor/ProjectEdits.h"
#include "formats/DDPCipher.h"
#include "playback/PreviewController.h"
#include "upload/ClientInformation.h"

namespace
{
constexpr juce::uint32 stepGreen = 0xff00863e;
}

ProjectSteps::ProjectSteps (Parts stepParts, const juce::Font& linkFont)
    : parts (stepParts), project (parts.project), document (parts.document),
      upload (parts.project.getMaster().getCipher(), parts.project)
{
    createControls (linkFont);
}

ProjectSteps::~ProjectSteps() = default;

void ProjectSteps::createControls (const juce::Font& linkFont)
{
    const auto makeStep = [this] (juce::TextButton& button, juce::Label& label, const char* text, const char* step)
    {
        button.setButtonText (text);
        button.setTooltip (text);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (stepGreen));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (stepGreen));
        button.addListener (this);
        label.setText (step, juce::dontSendNotification);
        label.attachToComponent (&button, true);
    };

    makeStep (startButton, startLabel, "Start", "Step 1");
    makeStep (burnButton, burnLabel, "Burn Test CD", "Step 2");
    makeStep (uploadButton, uploadLabel, "Upload", "Step 3");
    burnButton.setEnabled (false);
    uploadButton.setEnabled (false);

    multiDiscToggle.setButtonText ("Multi-disc");
    multiDiscToggle.setTooltip ("This disc is part of a multi-disc set");
    multiDiscToggle.setToggleState (false, juce::dontSendNotification);
    multiDiscToggle.setEnabled (false);

    // The link's target is no address but a hint, shown as its tooltip: a click opens nothing and
    // only reaches buttonClicked.
    recommendLink.setButtonText ("STRONGLY RECOMMENDED");
    recommendLink.setURL ({});
    recommendLink.setTooltip ("Click for more information");
    recommendLink.setFont (linkFont, false, juce::Justification::centredLeft);
    recommendLink.addListener (this);
}

void ProjectSteps::showMasterType (MasterType masterType)
{
    startButton.setButtonText (masterType == MasterType::ddpImage  ? "Open DDP Image"
                               : masterType == MasterType::audioCD ? "Copy CD"
                                                                   : "Load Files");
    startButton.setTooltip (startButton.getButtonText());
}

void ProjectSteps::buttonClicked (juce::Button* button)
{
    if (button == &startButton)
        stepOne();
    else if (button == &burnButton)
        stepTwo();
    else if (button == &uploadButton)
        stepThree();
    else if (button == &recommendLink)
        showBubbleMessage (
            &recommendLink,
            "It is strongly recommended to burn a test CD and listening it through completely before uploading the master.\n\nThis is the best way to detect any errors and ensures an error free transfer to the factory.");
}

void ProjectSteps::showBubbleMessage (juce::Component* target, const juce::String& text)
{
    auto& screen = parts.screen;
    bubble = std::make_unique<juce::BubbleMessageComponent> (150);

    if (juce::Desktop::canUseSemiTransparentWindows())
    {
        bubble->setAlwaysOnTop (true);
        bubble->addToDesktop (0);
    }
    else
    {
        screen.addChildComponent (*bubble);
    }

    // Centred above or below a target near the right edge, the bubble would reach past the
    // window: it opens to the target's left, and is kept inside the screen whatever its size.
    bubble->setAllowedPlacement (juce::BubbleComponent::left);

    juce::AttributedString message;
    message.append (text);
    message.setJustification (juce::Justification::centred);
    bubble->showAt (target, message, 0, true, false);

    const auto inside = bubble->isOnDesktop() ? screen.getScreenBounds() : screen.getLocalBounds();
    bubble->setBounds (bubble->getBounds().constrainedWithin (inside));
}

//==================================================================================================
// Asks for missing client details; true once they are complete.
bool ProjectSteps::askClientDetails()
{
    auto details = project.getClient();
    if (! ClientInformation::ask (details))
        return false;
    project.setClient (details);
    return true;
}

void ProjectSteps::stepOne (const juce::Array<juce::File>& dropped)
{
    if (project.getMasterType() == MasterType::ddpImage)
    {
        openStudioMaster();
        return;
    }

    parts.preview.stopForStep();
    const bool audioCdMaster = project.getMasterType() == MasterType::audioCD;
    if (! project.check (audioCdMaster ? ProjectOperation::loadMaster : ProjectOperation::addFiles))
        return;

    // Copying a CD replaces the disc: changed work is saved first when the user wants it.
    if (audioCdMaster && ! document.saveChangesIfWanted())
        return;

    // Asking for missing client details never touches the table: files are added to it, and the
    // copy of a CD starts its own new project.
    if (audioCdMaster || ! project.getClient().isComplete())
    {
        if (! askClientDetails())
            return;
        document.changed();
    }

    if (audioCdMaster)
    {
        const auto copied = importAudioDisc();
        document.startedAnew();
        if (copied)
            document.changed();
    }
    else
    {
        auto& settings = StoredSettings::getInstance()->getProps();
        const auto seconds =
            askForSlider ("Pause", "Set the pause in seconds to add before the track(s)",
                          { 0.0, 4.0, 1.0, settings.getValue ("defaultpause", "150").getIntValue() / 75.0 });
        if (! seconds.has_value())
            return;

        settings.setValue ("defaultpause", *seconds * 75);
        // Once, for the lists as they stand after the whole edit.
        if (ProjectEdits::importTrack (project, parts.selection.selectedRow(), dropped))
            parts.preview.preparePlaylist();
    }

    showProjectState();
}

void ProjectSteps::openStudioMaster (const juce::File& folder)
{
    parts.preview.stopForStep();

    // The image replaces the disc: changed work is saved first when the user wants it.
    if (! document.saveChangesIfWanted() || ! project.check (ProjectOperation::loadMaster))
        return;

    project.setMasterType (MasterType::ddpImage);
    if (! project.getClient().isComplete() && ! askClientDetails())
        return;

    if (project.openStudioMaster (folder))
    {
        document.startedAnew();
        document.changed();
    }

    // The studio's master is final: its audio positions and codes are proofed, not edited.
    showProjectState();
}

// The copy starts a new project: the master of the one it replaces goes with it.
bool ProjectSteps::importAudioDisc()
{
    project.startAnew();
    bool copied = false;
    {
        DrivePicker picker (DrivePicker::Purpose::copy);
        CopyJob job (Project::getTemporaryFolder());
        RipperDialog dialog (job, picker, project);
        RipperDialogWindow window ("Copy CD", juce::Colour (0xfff0f0f0), dialog);
        runDriveDialog (dialog, window, "Copy CD");
        copied = job.wasCopied();
        if (copied)
            job.takeCopy (project.getDiscToReplace());
    }
    project.discShown();
    return copied;
}

bool ProjectSteps::exportAudioDisc()
{
    BurnJob job (project.getDiscToReplace());
    AudioBurnerDialog dialog (job, project);
    AudioBurnerDialogWindow window ("Burn CD", juce::Colour (0xfff0f0f0), dialog);
    runDriveDialog (dialog, window, "Burn CD");
    return job.wasBurned();
}

void ProjectSteps::runDriveDialog (juce::Component& dialog, juce::DialogWindow& window, const juce::String& title)
{
    DialogRequest request;
    request.title = title;
    request.content = &dialog;
    request.centreAround = &parts.screen;
    request.window = &window;
    UserInteraction::current().runDialog (request);
}

void ProjectSteps::stepTwo()
{
    parts.preview.stopForStep();

    if (! project.check (ProjectOperation::burnTestCd) || ! project.mayDeliverMaster()
        || ! parts.preflightWindow.allowsStep (false) || ! project.finishProject() || ! exportAudioDisc())
        return;

    project.recordTestCd();
    document.changed();
}

void ProjectSteps::editAgain()
{
    parts.preview.stopForStep();
    if (project.editAgain())
        document.changed();
}

void ProjectSteps::stepThree()
{
    parts.preview.stopForStep();
    auto& ui = UserInteraction::current();

    if (tellThePlantAgain() || ! project.check (ProjectOperation::deliver))
        return;

    if (! project.hasTestCd()
        && ! ui.askOkCancel (
            MessageIcon::warning, "Warning!",
            "You have chosen to skip Step 2. We strongly advise you to either burn a test CD or preview your loaded master before proceeding.",
            juce::translate ("Ignore"), juce::translate ("Cancel")))
        return;

    if (! project.mayDeliverMaster() || ! parts.preflightWindow.allowsStep (true) || ! MasterUpload::acknowledge()
        || ! project.finishProject() || ! parts.approval.confirmDelivery())
        return;

    if (multiDiscToggle.getToggleState()
        && ! askForSlider ("Multi-disc", "Set the current disc number", { 1.0, 100.0, 1.0, 1.0 }).has_value())
        return;

    if (uploadMaster())
        recordDelivery();
}

void ProjectSteps::recordDelivery()
{
    untoldDelivery.reset();
    project.recordDelivery();
    document.changed();
}

// The master that arrived while the plant could not be told is still the project's: the plant is
// told, nothing is sent again. True when that was the step's whole work.
bool ProjectSteps::tellThePlantAgain()
{
    if (untoldDelivery != document.getChangeCount())
        return false;
    if (upload.tellThePlant (project.getClient()))
        recordDelivery();
    return true;
}

// The master goes to the plant with its preflight report beside it, then the plant is told; a
// failure has been reported and leaves the project open. A studio's image goes as the studio made
// it.
bool ProjectSteps::uploadMaster()
{
    untoldDelivery.reset();
    const auto delivered =
        project.getMasterType() == MasterType::ddpImage
            ? deliverStudioImage()
            : upload.exportFTP (project.getMaster().getExportFolder(), project.getClient().jobNumber);
    if (! delivered || ! deliverPreflightReport())
        return false;
    if (upload.tellThePlant (project.getClient()))
        return true;
    untoldDelivery = document.getChangeCount();
    return false;
}

// The studio's files as it made them, with this program's checksum file when it wrote none.
bool ProjectSteps::deliverStudioImage()
{
    const auto scratch = Project::getTemporaryFolder().getChildFile (DDPCipher::makeRandomToken());
    const auto set = scratch.createDirectory().wasOk() ? project.getStudioMaster().deliverySet (scratch) : std::nullopt;
    const auto delivered = set.has_value() && upload.deliverOrRunStage (*set, project.getClient().jobNumber);
    scratch.deleteRecursively();
    return delivered;
}

// The table now plays the finished master, which is measured anew before the report is written.
bool ProjectSteps::deliverPreflightReport()
{
    if (! parts.preflightWindow.waitForFigures())
        return false;

    const auto job = project.getClient().jobNumber;
    return upload.deliverBeside (job, job + "-preflight.txt",
                                 parts.preflight.makeReport().toText ("Preflight of " + job));
}

//==================================================================================================
void ProjectSteps::showProjectState()
{
    showMasterType (project.getMasterType());
    const bool hasAudio = ! project.getDisc().items.isEmpty();
    const auto loading =
        project.getMasterType() == MasterType::files ? ProjectOperation::addFiles : ProjectOperation::loadMaster;
    startButton.setEnabled (project.allowsOnceStopped (loading)); // the steps stop the preview
    burnButton.setEnabled (hasAudio && project.isAllowed (ProjectOperation::burnTestCd));
    uploadButton.setEnabled (hasAudio && project.isAllowed (ProjectOperation::deliver));
    recommendLink.setEnabled (! project.hasTestCd());
    multiDiscToggle.setEnabled (hasAudio && ! project.isLocked());
}

std::optional<int> ProjectSteps::askForSlider (const juce::String& title, const juce::String& message,
                                               AlertSlider slider)
{
    AlertRequest request;
    request.icon = MessageIcon::question;
    request.title = title;
    request.message = message;
    request.slider = slider;
    request.buttons = { { "Ok", 1, AlertButton::Key::none }, { "Cancel", 0, AlertButton::Key::none } };

    const auto reply = UserInteraction::current().runAlert (request);
    if (reply.result != 1)
        return std::nullopt;
    return (int) reply.sliderValue;
}
