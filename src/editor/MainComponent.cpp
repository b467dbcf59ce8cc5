#include "editor/MainComponent.h"

#include "app/ApplicationInfo.h"
#include "app/Branding.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"
#include "app/UserInteraction.h"
#include "disc/UndoableActions.h"
#include "drive/AudioBurnerDialog.h"
#include "drive/RipperDialog.h"
#include "editor/CDTextView.h"
#include "editor/CustomGrid.h"
#include "editor/CustomGridModel.h"
#include "editor/DiscCheck.h"
#include "editor/DiscIntake.h"
#include "formats/DDPCipher.h"

namespace
{
// Files sorted by name, compared in lower case.
template <typename ElementType>
struct FileNameElementComparator
{
    static int compareElements (const ElementType& a, const ElementType& b)
    {
        return a.getFileName().toLowerCase().compare (b.getFileName().toLowerCase());
    }
};

juce::String scratchAudioName() { return "audio.wav"; }

int textWidth (const juce::Font& font, const juce::String& text) { return font.getStringWidth (text); }

juce::ApplicationCommandManager* commandManagerOf (MainWindow* window)
{
    return window != nullptr ? &window->getCommandManager() : nullptr;
}
} // namespace

juce::File MainComponent::getTemporaryFolder() { return juce::File::getSpecialLocation (juce::File::tempDirectory); }

//==================================================================================================
MainComponent::MainComponent (MainWindow* window, const juce::File& projectToOpen)
    : mainWindow (window),
      commands (commandManagerOf (window), *this, project, preview, steps, exports, approval, document, preflightWindow)
{
    project.addListener (this);
    preflight.addChangeListener (this);
    commands.showCDText = [this] { showCDText(); };
    discFields.getCDTextButton().onClick = [this] { showCDText(); };
    createScreenLabels();
    addControls();

    // The table's columns follow the master type: known from the work read, else asked.
    const auto readType = document.readStartProject (projectToOpen);
    project.setMasterType (static_cast<MasterType> (readType.has_value() ? *readType : askMasterType()));
    steps.showMasterType (project.getMasterType());

    tableModel = std::make_unique<CustomGridModel> (this, &disc);
    addAndMakeVisible (*tableModel);

    preview.start();

    appName = ApplicationInfo::name();
    setHeader (false);

    const auto layout = StoredSettings::getInstance()->getProps().getValue ("defaulttablelayout");
    if (layout.isNotEmpty())
        tableModel->getGrid().getHeader().restoreFromString (layout);

    newProject();

    client = {};
    ftpHost = ftpPort = ftpUser = ftpPassword = ftpDirectory = {};
    remoteActivityUrl = PlantServer::fromSettings().remoteActivityUrl;

    cipher = DDPCipher::makeRunCipher();
    upload = std::make_unique<MasterUpload> (*cipher);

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

    discardExport();
    getTemporaryFolder().getChildFile (scratchAudioName()).deleteFile();

    bubble.reset();
    cipher.reset();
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

//==================================================================================================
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

    if ((changes & discItems) != 0)
    {
        discAsMade.reset();
        document.changed();
        refreshTable();
        preview.rebuildPlaylistSoon();
    }

    if ((changes & discTexts) != 0)
    {
        discAsMade.reset();
        document.changed();
        updateCDTextDisplay (false);
        preflight.textsChanged();
    }

    // The cells, fields and steps follow what the project allows now.
    if ((changes & (projectState | activity)) != 0)
    {
        steps.showProjectState();
        tableModel->updateContent();
    }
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

void MainComponent::showBubbleMessage (juce::Component* target, const juce::String& text)
{
    bubble = std::make_unique<juce::BubbleMessageComponent> (150);

    if (juce::Desktop::canUseSemiTransparentWindows())
    {
        bubble->setAlwaysOnTop (true);
        bubble->addToDesktop (0);
    }
    else
    {
        addChildComponent (*bubble);
    }

    // Centred above or below a target near the right edge, the bubble would reach past the
    // window: it opens to the target's left, and is kept inside the screen whatever its size.
    bubble->setAllowedPlacement (juce::BubbleComponent::left);

    juce::AttributedString message;
    message.append (text);
    message.setJustification (juce::Justification::centred);
    bubble->showAt (target, message, 0, true, false);

    const auto inside = bubble->isOnDesktop() ? getScreenBounds() : getLocalBounds();
    bubble->setBounds (bubble->getBounds().constrainedWithin (inside));
}

bool MainComponent::getFTPproperties()
{
    const auto server = PlantServer::fromSettings();
    ftpHost = server.serverName();
    ftpPort = juce::String (server.port);
    ftpUser = server.user;
    ftpPassword = server.password;
    ftpDirectory = client.jobNumber;
    return true;
}

bool MainComponent::exportFTP (juce::File folder, int) { return upload->exportFTP (folder, ftpDirectory); }

bool MainComponent::startRemoteActivity() { return upload->startRemoteActivity (client); }

// Every drop is taken: what cannot be opened is named in a message rather than ignored.
bool MainComponent::isInterestedInFileDrag (const juce::StringArray& files) { return ! files.isEmpty(); }

void MainComponent::filesDropped (const juce::StringArray& files, int, int) { document.openDropped (files); }

void MainComponent::showDisc (const CDItem& shown)
{
    disc.copyContentsFrom (shown);
    refreshTable();
    updateCDTextDisplay (false);
    preparePlaylist();
}

void MainComponent::reopenDiscAsMade()
{
    if (discAsMade != nullptr)
    {
        const auto made = std::move (discAsMade);
        showDisc (*made);
    }
    discardExport();
    project.discReplaced();
}

void MainComponent::selectFinding (const Finding& finding)
{
    int row = -1;
    for (int i = 0; i < disc.getItemSize(); ++i)
        if (const auto* item = disc.getItem (i); item->trackNumber == finding.track)
            if (row < 0 || item->startTime.getTimeInFrames() <= finding.frame)
                row = i;

    if (row >= 0)
        selectRow (row, true);
}

juce::String MainComponent::getQuitQuestion() const
{
    if (upload->isTransferring())
        return "Stop the upload and quit?";
    return project.getQuitQuestion();
}

void MainComponent::stopForQuit()
{
    if (upload->isTransferring())
        upload->stopTransfer();
    project.stopForQuit();
}

void MainComponent::discardExport()
{
    if (exportFolder.isDirectory())
        exportFolder.deleteRecursively();
    exportFolder = juce::File();
    discAsMade.reset();
}

//==================================================================================================
void MainComponent::clearProject() { disc.reset(); }

void MainComponent::newProject()
{
    clearProject();
    tableModel->updateContent();
    preflight.tableChanged();
    updateCDTextDisplay (true);
    preview.reset();
    getTemporaryFolder().getChildFile (scratchAudioName()).deleteFile();
    project.discReplaced();
}

int MainComponent::checkDisc()
{
    return DiscCheck::check (disc, UserInteraction::current(), [this] { discFields.selectMcnCheckDigit(); });
}

bool MainComponent::exportDDP (juce::File folder)
{
    return disc.exportDDP (folder.getFullPathName(), disc.hasCDText(), cipher.get());
}

bool MainComponent::importDDP (juce::File folder)
{
    newProject();
    const auto read = disc.importDDP (folder, cipher.get());
    if (! read)
        clearProject();

    refreshTable();
    setHeader (false);
    updateCDTextDisplay (false);
    preparePlaylist();
    return read;
}

bool MainComponent::finishProject()
{
    // A locked project sends the master made before (a studio's image is its own); one reopened in
    // a later run has none yet and is exported again, unchanged as it is locked.
    if (project.isLocked() && (exportFolder.isDirectory() || studio.isOpen()))
        return true;

    if (checkDisc() == 0)
        return false;

    auto& ui = UserInteraction::current();
    const auto temporary = getTemporaryFolder();

    // Room for the audio and data images and the small files, estimated from the disc's length.
    juce::int64 needed = (juce::int64) disc.discEnd->startTime.getTimeInFrames() * 2352 + (1 << 20);
    for (const auto* item : disc.dataItems)
        needed += (juce::int64) item->duration.getTimeInFrames() * 2048;

    if (temporary.getBytesFreeOnVolume() < needed)
    {
        ui.showError ("There is not enough free space in " + temporary.getFullPathName()
                      + " to write the master: " + juce::String (needed / (1 << 20) + 1) + " MB are needed.");
        return false;
    }

    auto folder = temporary.getChildFile (DDPCipher::makeRandomToken());
    while (folder.exists())
    {
        juce::Thread::sleep (2);
        folder = temporary.getChildFile (DDPCipher::makeRandomToken());
    }

    if (! folder.createDirectory())
    {
        ui.showError ("The folder " + folder.getFullPathName() + " for the master could not be created.");
        return false;
    }

    const auto previous = exportFolder;
    exportFolder = folder;

    auto madeFrom = std::move (discAsMade);
    if (madeFrom == nullptr)
    {
        madeFrom = std::make_unique<CDItem>();
        madeFrom->copyContentsFrom (disc);
    }

    if (! exportDDP (exportFolder) || ! importDDP (exportFolder))
    {
        // A master that failed is no master, and the table stays as the user made it.
        exportFolder.deleteRecursively();
        exportFolder = previous;
        if (disc.items.isEmpty() && ! madeFrom->items.isEmpty())
            showDisc (*madeFrom);
        return false;
    }

    disc.showSourcesOf (*madeFrom);
    refreshTable();
    discAsMade = std::move (madeFrom);

    if (previous != juce::File() && previous.isDirectory())
        previous.deleteRecursively();
    temporary.getChildFile (scratchAudioName()).deleteFile();
    project.recordFinished();
    return true;
}

const char* const MainComponent::audioFilePatterns = "*.wav;*.aif;*.aiff;*.aifc;*.flac";

bool MainComponent::importTrack (int row, juce::Array<juce::File> files)
{
    if (! project.check (ProjectOperation::addFiles))
        return false;
    auto edit = project.beginEdit ("Add file(s)");
    if (! edit)
        return false;

    const auto n = disc.getItemSize();
    auto p = n;

    if (row >= 0)
    {
        const auto track = disc.getItem (row)->trackNumber;
        if (track != disc.getItem (n - 1)->trackNumber)
            for (int i = n - 1; i >= 2; --i)
                if (disc.getItem (i - 1)->trackNumber == track)
                {
                    p = i;
                    break;
                }
    }

    if (files.isEmpty())
    {
        FileChooserRequest chooser;
        chooser.title = "Open one or more files...";
        chooser.patterns = audioFilePatterns;
        chooser.multipleFiles = true;
        files = UserInteraction::current().chooseFilesToOpen (chooser);
    }

    if (files.isEmpty())
        return false;

    FileNameElementComparator<juce::File> byName;
    files.sort (byName);

    const auto itemsBefore = disc.replaceByCopies (disc.items);
    const auto dataBefore = disc.replaceByCopies (disc.dataItems);
    const auto leadOutBefore = *disc.audioLeadOut;
    const auto leadInBefore = *disc.dataLeadIn;
    const auto rowsBefore = n + disc.dataItems.size();

    DiscIntake::addFiles (disc, files, p);

    const bool added = disc.getItemSize() + disc.dataItems.size() != rowsBefore;

    if (added)
    {
        edit->perform (new IndexItemChangeAction (disc.audioLeadOut, leadOutBefore, *disc.audioLeadOut, edit->view()));
        edit->perform (new IndexItemChangeAction (disc.dataLeadIn, leadInBefore, *disc.dataLeadIn, edit->view()));
        edit->perform (new IndexItemsChangeAction (&disc.items, itemsBefore, disc.items, edit->view()));
        edit->perform (new IndexItemsChangeAction (&disc.dataItems, dataBefore, disc.dataItems, edit->view()));
    }
    else
    {
        *disc.audioLeadOut = leadOutBefore;
        *disc.dataLeadIn = leadInBefore;
        disc.items = itemsBefore;
        disc.dataItems = dataBefore;
    }

    // Once, for the lists as they stand now (the actions above only ask for it).
    preparePlaylist();
    return added;
}

bool MainComponent::importAudioDisc (juce::File folder)
{
    // The copy starts a new project: the master of the one it replaces goes with it.
    discardExport();
    newProject();
    project.restoreStage (ProjectStage::editing, false);
    bool copied = false;
    {
        RipperDialog dialog (&disc, folder.getFullPathName());
        dialog.onBusyChanged = reportWork ("A CD is being copied.", [&dialog] { dialog.stopForQuit(); });
        RipperDialogWindow window ("Copy CD", juce::Colour (0xfff0f0f0), dialog);
        runDriveDialog (dialog, window, "Copy CD");
        copied = dialog.ripped;
    }
    refreshTable();
    setHeader (false);
    updateCDTextDisplay (false);
    preparePlaylist();
    return copied;
}

bool MainComponent::exportAudioDisc()
{
    BurnJob job (disc);
    AudioBurnerDialog dialog (job, project);
    AudioBurnerDialogWindow window ("Burn CD", juce::Colour (0xfff0f0f0), dialog);
    runDriveDialog (dialog, window, "Burn CD");
    return job.wasBurned();
}

std::function<void (bool)> MainComponent::reportWork (const juce::String& activity, std::function<void()> stop)
{
    return [this, activity, stop] (bool busy)
    {
        if (busy)
            project.workStarted ({ activity, activity + " Stop it and quit?", stop });
        else
            project.workEnded();
    };
}

void MainComponent::runDriveDialog (juce::Component& dialog, juce::DialogWindow& window, const juce::String& title)
{
    DialogRequest request;
    request.title = title;
    request.content = &dialog;
    request.centreAround = this;
    request.window = &window;
    UserInteraction::current().runDialog (request);
}

void MainComponent::deleteIndex (int row)
{
    auto& ui = UserInteraction::current();
    if (row < 1)
    {
        ui.showError ("You can not delete this index.");
        return;
    }

    auto edit = project.beginEdit ("Delete index", ui);
    if (! edit || row >= disc.getItemSize() || ! ui.askYesNo ("Are you sure you want to delete this index?"))
        return;

    const auto before = disc.replaceByCopies (disc.items);
    disc.removeIndexPoint (row);
    edit->perform (new IndexItemsChangeAction (&disc.items, before, disc.items, edit->view()));
}

void MainComponent::deleteTrack (int row)
{
    auto& ui = UserInteraction::current();
    const auto question = [] (int track)
    { return "Are you sure you want\n\nto delete track " + juce::String (track) + "?"; };

    const auto audioTrack = row < disc.getItemSize();
    auto edit = project.beginEdit (audioTrack ? "Delete audio track" : "Delete data track", ui);
    if (! edit)
        return;

    if (audioTrack)
    {
        const auto before = disc.replaceByCopies (disc.items);
        const auto track = disc.getItem (row)->trackNumber;

        if (! ui.askYesNo (question (track)))
        {
            disc.items = before;
            return;
        }

        int first = -1, count = 0;
        for (int i = 0; i < disc.items.size(); ++i)
            if (disc.items[i]->trackNumber == track)
            {
                first = first < 0 ? i : first;
                ++count;
            }

        if (first >= 0)
            disc.items.removeRange (first, count);

        edit->perform (new IndexItemsChangeAction (&disc.items, before, disc.items, edit->view()));
        return;
    }

    if (disc.dataItems.isEmpty())
        return;

    const auto before = disc.replaceByCopies (disc.dataItems);
    const auto track = disc.dataItems.getFirst()->trackNumber;

    if (! ui.askYesNo (question (track)))
    {
        disc.dataItems = before;
        return;
    }

    auto leadOut = *disc.audioLeadOut;
    leadOut.duration = CDDuration();
    auto leadIn = *disc.dataLeadIn;
    leadIn.duration = CDDuration();
    edit->perform (new IndexItemChangeAction (disc.audioLeadOut, *disc.audioLeadOut, leadOut, edit->view()));
    edit->perform (new IndexItemChangeAction (disc.dataLeadIn, *disc.dataLeadIn, leadIn, edit->view()));

    disc.dataItems.removeIf ([track] (IndexItem* item) { return item->trackNumber == track; });
    edit->perform (new IndexItemsChangeAction (&disc.dataItems, before, disc.dataItems, edit->view()));
}

void MainComponent::addPause (int row, CDDuration)
{
    if (row < 1 || row >= disc.getItemSize() || disc.getItem (row)->indexNumber != 1
        || disc.getItem (row - 1)->trackNumber == disc.getItem (row)->trackNumber)
        return;

    auto edit = project.beginEdit ("Insert pause");
    if (! edit)
        return;

    const auto before = disc.replaceByCopies (disc.items);
    auto& trackStart = *disc.getItem (row);

    // The pause is always 150 frames, and takes over the track's ISRC.
    disc.insertPause (row, trackStart.trackNumber, 150, trackStart.isrc);
    trackStart.isrc = {};
    edit->perform (new IndexItemsChangeAction (&disc.items, before, disc.items, edit->view()));
}

bool MainComponent::keyPressed (const juce::KeyPress&) { return false; }
