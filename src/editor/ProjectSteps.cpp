#include "editor/ProjectSteps.h"

#include "app/StoredSettings.h"
#include "editor/MainComponent.h"
#include "upload/ClientInformation.h"
#include "upload/MasterUpload.h"

namespace
{
constexpr juce::uint32 stepGreen = 0xff00863e;
}

ProjectSteps::ProjectSteps (MainComponent& mainScreen, const juce::Font& linkFont) : screen (mainScreen)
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
        screen.showBubbleMessage (
            &recommendLink,
            "It is strongly recommended to burn a test CD and listening it through completely before uploading the master.\n\nThis is the best way to detect any errors and ensures an error free transfer to the factory.");
}

//==================================================================================================
void ProjectSteps::stepOne (const juce::Array<juce::File>& dropped)
{
    auto& project = screen.getProject();
    if (project.getMasterType() == MasterType::ddpImage)
    {
        openStudioMaster();
        return;
    }

    screen.getPreview().stopForStep();
    bool added = false;
    const bool audioCdMaster = project.getMasterType() == MasterType::audioCD;
    if (! project.check (audioCdMaster ? ProjectOperation::loadMaster : ProjectOperation::addFiles))
        return;

    // Copying a CD replaces the disc: changed work is saved first when the user wants it.
    if (audioCdMaster && ! screen.getDocument().saveChangesIfWanted())
        return;

    // Asking for missing client details never touches the table: files are added to it, and the
    // copy of a CD starts its own new project.
    if (audioCdMaster || ! screen.getClientDetails().isComplete())
    {
        if (! ClientInformation::ask (screen.getClientDetails()))
            return;

        screen.getFTPproperties();
        screen.getDocument().changed();
    }

    if (audioCdMaster)
    {
        added = screen.importAudioDisc (MainComponent::getTemporaryFolder());
        screen.getDocument().startedAnew();
        if (added)
            screen.getDocument().changed();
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
        added = screen.importTrack (screen.selectedRow(), dropped);
    }

    showProjectState();
    afterStep();
}

void ProjectSteps::openStudioMaster (const juce::File& folder)
{
    screen.getPreview().stopForStep();

    // The image replaces the disc: changed work is saved first when the user wants it.
    if (! screen.getDocument().saveChangesIfWanted())
        return;

    auto& project = screen.getProject();
    if (! project.check (ProjectOperation::loadMaster))
        return;

    project.setMasterType (MasterType::ddpImage);
    showMasterType (MasterType::ddpImage);

    if (! screen.getClientDetails().isComplete())
    {
        if (! ClientInformation::ask (screen.getClientDetails()))
            return;
        screen.getFTPproperties();
    }

    auto& studio = screen.getStudioMaster();
    const auto opened = folder == juce::File() ? studio.choose() : studio.open (folder);
    if (opened)
    {
        // A new project: the master exported for the one it replaced goes, and its steps start over.
        screen.discardExport();
        project.restoreStage (ProjectStage::editing, false);
        screen.getDocument().startedAnew();
        screen.getDocument().changed();
    }

    // The studio's master is final: its audio positions and codes are proofed, not edited.
    showProjectState();
    afterStep();
}

void ProjectSteps::stepTwo()
{
    screen.getPreview().stopForStep();
    auto& project = screen.getProject();

    if (! project.check (ProjectOperation::burnTestCd) || ! mayDeliverMaster()
        || ! screen.getPreflightWindow().allowsStep (false) || ! screen.finishProject() || ! screen.exportAudioDisc())
        return;

    project.recordTestCd();
    afterStep();
    screen.getDocument().changed();
}

void ProjectSteps::editAgain()
{
    screen.getPreview().stopForStep();
    if (! screen.getProject().editAgain())
        return;

    screen.reopenDiscAsMade();
    afterStep();
    screen.getDocument().changed();
}

void ProjectSteps::stepThree()
{
    screen.getPreview().stopForStep();
    auto& ui = UserInteraction::current();

    if (tellThePlantAgain())
        return;

    if (! screen.getProject().check (ProjectOperation::deliver))
        return;

    if (! screen.getProject().hasTestCd()
        && ! ui.askOkCancel (
            MessageIcon::warning, "Warning!",
            "You have chosen to skip Step 2. We strongly advise you to either burn a test CD or preview your loaded master before proceeding.",
            juce::translate ("Ignore"), juce::translate ("Cancel")))
        return;

    if (! mayDeliverMaster() || ! screen.getPreflightWindow().allowsStep (true) || ! MasterUpload::acknowledge()
        || ! screen.finishProject() || ! screen.getApproval().confirmDelivery())
        return;

    if (multiDiscToggle.getToggleState()
        && ! askForSlider ("Multi-disc", "Set the current disc number", { 1.0, 100.0, 1.0, 1.0 }).has_value())
        return;

    if (! uploadMaster())
        return;

    recordDelivery();
}

void ProjectSteps::recordDelivery()
{
    untoldDelivery.reset();
    screen.getProject().recordDelivery();
    afterStep();
    screen.getDocument().changed();
}

// The master that arrived while the plant could not be told is still the project's: the plant is
// told, nothing is sent again. True when that was the step's whole work.
bool ProjectSteps::tellThePlantAgain()
{
    if (untoldDelivery != screen.getDocument().getChangeCount())
        return false;
    if (screen.tellThePlant())
        recordDelivery();
    return true;
}

// A studio's image goes out only when its checksums allow; a master of this program is checked
// when it is finished.
bool ProjectSteps::mayDeliverMaster()
{
    return screen.getProject().getMasterType() != MasterType::ddpImage || screen.getStudioMaster().mayDeliver();
}

// The master goes to the plant with its preflight report beside it, then the plant is told; a
// failure has been reported and leaves the project open. A studio's image goes as the studio made
// it.
bool ProjectSteps::uploadMaster()
{
    untoldDelivery.reset();
    const auto delivered = screen.getProject().getMasterType() == MasterType::ddpImage
                               ? screen.getStudioMaster().deliver()
                               : screen.exportFTP (screen.getExportFolder(), 0);
    if (! delivered || ! deliverPreflightReport())
        return false;
    if (screen.tellThePlant())
        return true;
    untoldDelivery = screen.getDocument().getChangeCount();
    return false;
}

// The table now plays the finished master, which is measured anew before the report is written.
bool ProjectSteps::deliverPreflightReport()
{
    if (! screen.getPreflightWindow().waitForFigures())
        return false;

    const auto job = screen.getClientDetails().jobNumber;
    return screen.deliverBesideMaster (job + "-preflight.txt",
                                       screen.getPreflight().makeReport().toText ("Preflight of " + job));
}

//==================================================================================================
void ProjectSteps::showProjectState()
{
    const auto& project = screen.getProject();
    const bool hasAudio = ! project.getDisc().items.isEmpty();
    const auto loading =
        project.getMasterType() == MasterType::files ? ProjectOperation::addFiles : ProjectOperation::loadMaster;
    startButton.setEnabled (project.allowsOnceStopped (loading)); // the steps stop the preview
    burnButton.setEnabled (hasAudio && project.isAllowed (ProjectOperation::burnTestCd));
    uploadButton.setEnabled (hasAudio && project.isAllowed (ProjectOperation::deliver));
    recommendLink.setEnabled (! project.hasTestCd());
    screen.getDiscFields().setReadOnly (! project.isAllowed (ProjectOperation::editDisc));
    multiDiscToggle.setEnabled (hasAudio && ! project.isLocked());
}

void ProjectSteps::afterStep()
{
    screen.refreshTable();
    screen.updateCDTextDisplay (false);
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
