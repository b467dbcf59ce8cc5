#include "editor/MainComponent.h"

#include "app/ApplicationInfo.h"
#include "app/Branding.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "app/UserInteraction.h"
#include "editor/CDTextView.h"
#include "editor/CustomGrid.h"
#include "editor/CustomGridModel.h"

namespace
{
int textWidth (const juce::Font& font, const juce::String& text) { return font.getStringWidth (text); }

juce::ApplicationCommandManager* commandManagerOf (MainWindow* window)
{
    return window != nullptr ? &window->getCommandManager() : nullptr;
}
} // namespace

//==================================================================================================
MainComponent::MainComponent (MainWindow* window, const juce::File& projectToOpen)
    : mainWindow (window),
      commands (commandManagerOf (window), *this, project, preview, steps, exports, approval, document, preflightWindow)
{
    project.addListener (this);
    preflight.addChangeListener (this);
    document.onTitleChanged = [this] { setHeader (false); };
    commands.showCDText = [this] { showCDText(); };
    discFields.getCDTextButton().onClick = [this] { showCDText(); };
    createScreenLabels();
    addControls();

    // The table's columns follow the master type: known from the work read, else asked.
    const auto readType = document.readStartProject (projectToOpen);
    project.setMasterType (static_cast<MasterType> (readType.has_value() ? *readType : askMasterType()));

    tableModel = std::make_unique<CustomGridModel> (project, preview, preflight);
    addAndMakeVisible (*tableModel);

    preview.start();

    appName = ApplicationInfo::name();
    setHeader (false);

    const auto layout = StoredSettings::getInstance()->getProps().getValue ("defaulttablelayout");
    if (layout.isNotEmpty())
        tableModel->getGrid().getHeader().restoreFromString (layout);

    project.clearDisc();
    steps.showProjectState();
    document.showStartProject();

    setWantsKeyboardFocus (true);
    setSize (921, 610);
}

MainComponent::~MainComponent()
{
    project.removeListener (this);
    preflight.removeChangeListener (this);
    StoredSettings::getInstance()->getProps().setValue ("defaulttablelayout",
                                                        tableModel->getGrid().getHeader().toString());

    tableModel.reset();
    removeAllChildren();
}

void MainComponent::createScreenLabels()
{
    poweredByLabel.setText ("Powered by", juce::dontSendNotification);
    poweredByLabel.setEditable (false);
    makerLink.setButtonText (Branding::makerName);
    makerLink.setURL (juce::URL (Branding::makerWebSite));
    makerLink.setFont (poweredByLabel.getFont(), false, juce::Justification::centredLeft);

    previewHintLabel.setText ("preview your master here", juce::dontSendNotification);
    previewHintLabel.setEditable (false);
}

// In the order that stacks them and leads the keyboard focus through them.
void MainComponent::addControls()
{
    addAndMakeVisible (discFields);
    addAndMakeVisible (preview.getTotalLengthLabel());
    addAndMakeVisible (preview.getPositionLabel());
    addAndMakeVisible (preview.getPositionSlider());
    addAndMakeVisible (poweredByLabel);
    addChildComponent (makerLink);
    makerLink.setVisible (poweredByLabel.getText().isNotEmpty());

    for (auto* button : { &preview.getPreviousButton(), &preview.getPlayButton(), &preview.getNextButton() })
        addAndMakeVisible (button);

    for (juce::Component* step : { &steps.getStartButton(), &steps.getBurnButton(), &steps.getUploadButton() })
        addAndMakeVisible (step);
    addAndMakeVisible (steps.getMultiDiscToggle());
    addAndMakeVisible (steps.getRecommendLink());
    addAndMakeVisible (previewHintLabel);
}

// A saved project knows its own master type: "Open Project..." opens one instead of answering.
int MainComponent::askMasterType()
{
    constexpr int openProject = 3;

    AlertRequest request;
    request.icon = MessageIcon::question;
    request.title = "Master Type";
    request.note = AlertNote { "Please specify what type of master you want to use as source.", 0, 72 };
    request.buttons = { { "Audio CD (Physical Disc)", 1, AlertButton::Key::none },
                        { "Individual Files (Wav, Aiff or Flac)", 0, AlertButton::Key::none },
                        { "DDP image", (int) MasterType::ddpImage, AlertButton::Key::none },
                        { "Open Project...", openProject, AlertButton::Key::none } };

    auto& ui = UserInteraction::current();
    for (;;)
    {
        const auto answer = ui.runAlert (request).result;
        if (answer != openProject)
            return answer;

        const auto chosen = ui.chooseFilesToOpen ({ "Open a project...", "*" + ProjectFile::fileExtension, false, {} });
        if (! chosen.isEmpty())
            if (const auto readType = document.readStartProject (chosen.getFirst()))
                return *readType;
    }
}

void MainComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xfff0f0f0), 0.0f, juce::Colour (0xffb7b7b7), 20.0f));
    g.fillAll();

    const auto b = tableModel->getBounds();
    g.setColour (juce::Colour (0xff999999));
    g.fillRect (b.getX() + 1, b.getY() + 1, 1, b.getHeight() - 2);
    g.fillRect (b.getX() + 1, b.getY() + 1, b.getWidth() - 2, 1);
    g.setColour (juce::Colours::white);
    g.fillRect (b.getX() + 2, b.getBottom() - 2, b.getWidth() - 3, 1);
    g.fillRect (b.getRight() - 2, b.getY() + 2, 1, b.getHeight() - 3);
}

void MainComponent::resized()
{
    const auto w = getWidth(), h = getHeight(), x = getX(), y = getY();
    const auto font = poweredByLabel.getFont();
    auto& startButton = steps.getStartButton();
    auto& burnButton = steps.getBurnButton();
    auto& uploadButton = steps.getUploadButton();
    auto& previousButton = preview.getPreviousButton();
    auto& playButton = preview.getPlayButton();
    auto& nextButton = preview.getNextButton();
    auto& positionLabel = preview.getPositionLabel();
    auto& recommendLink = steps.getRecommendLink();

    startButton.setBounds (w - 150, 50 - y, 120, 26);
    burnButton.setBounds (w - 150, 100 - y, 120, 26);
    uploadButton.setBounds (w - 150, 150 - y, 120, 26);

    previousButton.setBounds (w - 150, 220 - y, 40, 26);
    playButton.setBounds (w - 110, 220 - y, 40, 26);
    nextButton.setBounds (w - 70, 220 - y, 40, 26);

    discFields.setBounds (w - 150 - DiscFields::labelRoom, 290 - y, DiscFields::labelRoom + 120, 110);
    preview.getTotalLengthLabel().setBounds (w - 100, 400 - y, 70, 24);
    steps.getMultiDiscToggle().setBounds (w - 150, 470 - y, 120, 24);

    positionLabel.setBounds (w / 2 - 60, h - 75, 120, 44);
    preview.getPositionSlider().setBounds (10, positionLabel.getY() + positionLabel.getHeight() / 2 - 12,
                                           positionLabel.getX() - 20, 24);

    const auto poweredWidth = textWidth (font, poweredByLabel.getText()) + 10;
    poweredByLabel.setBounds (10, h - 24, poweredWidth, 24);
    makerLink.setBounds (poweredByLabel.getRight(), h - 24, textWidth (font, makerLink.getButtonText()) + 10, 24);

    const auto recommendWidth = textWidth (font, recommendLink.getButtonText()) + 10;
    recommendLink.setBounds (x + w - recommendWidth, burnButton.getBottom() - 4, recommendWidth, 24);
    const auto hintWidth = textWidth (font, previewHintLabel.getText()) + 10;
    previewHintLabel.setBounds (x + w - hintWidth, playButton.getBottom() - 4, hintWidth, 24);

    tableModel->setBounds (0, 0, w - 230, h - 85);
}

//==================================================================================================
void MainComponent::setHeader (bool)
{
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->setName (document.getWindowTitle (appName));
}

void MainComponent::showCDText()
{
    CDTextView view (project);
    UserInteraction::current().runDialog ({ "CD-Text", &view, juce::Colour (0xfff0f0f0), true, true, this });
}

void MainComponent::refreshTable()
{
    tableModel->renumberItems();
    tableModel->updateContent();
    preflight.tableChanged();
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*) { tableModel->repaint(); }

void MainComponent::projectChanged (Project&, int changes)
{
    if (tableModel == nullptr)
        return; // still being built

    if ((changes & wholeDisc) != 0)
        showWholeDisc();

    if ((changes & discItems) != 0)
    {
        refreshTable();
        preview.rebuildPlaylistSoon();
    }

    if ((changes & discTexts) != 0)
    {
        updateCDTextDisplay (false);
        preflight.textsChanged();
    }

    // The cells, fields and steps follow what the project allows now.
    if ((changes & (projectState | activity)) != 0)
    {
        steps.showProjectState();
        discFields.setReadOnly (! project.isAllowed (ProjectOperation::editDisc));
        tableModel->updateContent();
    }
}

// Another disc, or the same read back from its master: the table, the fields and the preview
// start over with it.
void MainComponent::showWholeDisc()
{
    refreshTable();
    updateCDTextDisplay (false);
    if (project.getDisc().items.isEmpty())
        preview.reset();
    else
        preview.preparePlaylist();
}

int MainComponent::selectedRow() const
{
    return tableModel->getNumSelectedRows() > 0 ? tableModel->getSelectedRow() : -1;
}

void MainComponent::selectRow (int row, bool deselectOthers) { tableModel->selectRow (row, false, deselectOthers); }

void MainComponent::playStateChanged()
{
    project.setPreviewPlaying (getTransport().isPlaying());
    tableModel->updateContent();
    tableModel->repaint();
}

// Every drop is taken: what cannot be opened is named in a message rather than ignored.
bool MainComponent::isInterestedInFileDrag (const juce::StringArray& files) { return ! files.isEmpty(); }

// A project file opens, a DDP image folder opens as the master; audio files, and those inside
// dropped folders, are added as "Load Files" adds them.
void MainComponent::filesDropped (const juce::StringArray& files, int, int)
{
    const auto dropped = ProjectDocument::classifyDropped (files);
    if (dropped.projectFile != juce::File())
    {
        preview.stopForStep();
        document.open (dropped.projectFile);
    }
    else if (dropped.ddpFolder != juce::File())
        steps.openStudioMaster (dropped.ddpFolder);
    else if (! dropped.audioFiles.isEmpty() && project.getMasterType() != MasterType::files)
        UserInteraction::current().showError ("Audio files can only be added to a master of individual files.");
    else if (! dropped.audioFiles.isEmpty())
        steps.stepOne (dropped.audioFiles);
}

void MainComponent::selectFinding (const Finding& finding)
{
    const auto& disc = project.getDisc();
    int row = -1;
    for (int i = 0; i < disc.getItemSize(); ++i)
        if (const auto* item = disc.getItem (i); item->trackNumber == finding.track)
            if (row < 0 || item->startTime.getTimeInFrames() <= finding.frame)
                row = i;

    if (row >= 0)
        selectRow (row, true);
}

juce::String MainComponent::getQuitQuestion() const { return project.getQuitQuestion(); }

void MainComponent::stopForQuit() { project.stopForQuit(); }

bool MainComponent::keyPressed (const juce::KeyPress&) { return false; }
