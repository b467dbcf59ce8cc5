#pragma once

#include "disc/CDItem.h"
#include "editor/DiscFields.h"
#include "editor/MainCommands.h"
#include "editor/MasterApproval.h"
#include "editor/MasterExports.h"
#include "editor/MasterPreflight.h"
#include "editor/PreflightWindow.h"
#include "editor/Project.h"
#include "editor/ProjectDocument.h"
#include "editor/ProjectSteps.h"
#include "editor/StudioMaster.h"
#include "playback/PreviewController.h"
#include "upload/ClientInformation.h"
#include "upload/MasterUpload.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

class CustomGridModel;
class MainWindow;

// The one screen of the application and the root of its parts. It owns the project (the disc, its
// undo history and its stage), the run's cipher and the export folder, and the parts that do the
// work: the preview, the track table, the disc fields, the three steps and the menu commands. It
// places them, shows the project's changes and keeps the project operations that the steps and the
// table call.
class MainComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::FileDragAndDropTarget,
                      public ProjectListener,
                      public PreviewView,
                      private juce::ChangeListener
{
public:
    // Starts with the work a crash left behind when the user wants it back, else with the project
    // file given (if any), else asks for the master type of a new project.
    explicit MainComponent (MainWindow* window, const juce::File& projectToOpen = {});
    ~MainComponent() override;

    //==============================================================================================
    // Project operations.
    void newProject();
    void clearProject();
    bool finishProject();
    // Adds the files, or those chosen in a file chooser when none are given.
    bool importTrack (int row, juce::Array<juce::File> files = {});
    bool importAudioDisc (juce::File folder);
    bool exportAudioDisc();
    bool importDDP (juce::File folder);
    bool exportDDP (juce::File folder);
    void deleteIndex (int row);
    void deleteTrack (int row);
    void addPause (int row, CDDuration length);
    void refreshTable();
    void setHeader (bool);
    void showBubbleMessage (juce::Component* target, const juce::String& text);
    int checkDisc();
    bool getFTPproperties();
    // Step 3's transfer of the master in folder, then the notice to the plant (the number is unused).
    bool exportFTP (juce::File folder, int);
    bool startRemoteActivity();
    // The notice after a master arrived, offered again while it fails.
    bool tellThePlant() { return upload->tellThePlant (client); }
    MasterUpload& getUpload() { return *upload; }
    // Sends a set of files as they are (a studio's image) into the job's folder on the plant's server.
    bool deliverFileSet (const DeliverySet& set) { return upload->deliverOrRunStage (set, ftpDirectory); }
    // Puts a text file beside the delivered master on the plant's server.
    bool deliverBesideMaster (const juce::String& name, const juce::String& text)
    {
        return upload->deliverBeside (ftpDirectory, name, text);
    }
    // What quitting now would stop (a burn, a copy, an upload), as the question to the user; empty
    // while nothing runs.
    juce::String getQuitQuestion() const;
    // Stops it for quitting; the windows waiting for it close as it ends.
    void stopForQuit();

    // The master exported before belongs to the project being replaced: it goes.
    void discardExport();
    // Puts a copy of the disc given in the table.
    void showDisc (const CDItem& shown);
    // After "Edit Again": the table holds the disc as made from its sources again, and the master
    // made from it goes.
    void reopenDiscAsMade();
    // Selects the table's row at the finding's track and time.
    void selectFinding (const Finding& finding);

    void projectChanged (Project&, int changes) override;

    // PreviewView: the table's selection.
    int selectedRow() const override;
    void selectRow (int row, bool deselectOthers) override;
    void playStateChanged() override;

    //==============================================================================================
    // Disc fields.
    void updateCDTextDisplay (bool clear) { discFields.show (clear); }
    // The CD-Text window, modal over the screen; read-only while the table is.
    void showCDText();

    //==============================================================================================
    // Preview.
    bool preparePlaylist() { return preview.preparePlaylist(); }
    void startPlayback() { preview.startPlayback(); }
    void setPosition (double seconds) { preview.setPosition (seconds); }
    void settrackPosition (double fraction) { preview.settrackPosition (fraction); }
    bool updatePositionNeeded() { return preview.updatePositionNeeded(); }
    int updateRowAndTime() { return preview.updateRowAndTime(); }
    void setTotalLength (CDDuration duration) { preview.setTotalLength (duration); }

    // Project files, DDP image folders and audio files (or folders of them) dropped on the screen.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

    //==============================================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // The parts a user sees and tests drive.
    Project& getProject() { return project; }
    const CDItem& getDisc() const { return project.getDisc(); }
    CustomGridModel& getTableModel() { return *tableModel; }
    PreviewController& getPreview() { return preview; }
    ProjectSteps& getSteps() { return steps; }
    StudioMaster& getStudioMaster() { return studio; }
    MasterExports& getExports() { return exports; }
    MasterApproval& getApproval() { return approval; }
    MainCommands& getCommands() { return commands; }
    MasterPreflight& getPreflight() { return preflight; }
    PreflightWindow& getPreflightWindow() { return preflightWindow; }
    ProjectDocument& getDocument() { return document; }
    MultipleAudioTransportSource& getTransport() { return preview.getTransport(); }
    juce::AudioDeviceManager& getDeviceManager() { return preview.getDeviceManager(); }
    juce::BlowFish& getCipher() { return *cipher; }
    juce::TextButton& getStartButton() { return steps.getStartButton(); }
    juce::TextButton& getBurnButton() { return steps.getBurnButton(); }
    juce::TextButton& getUploadButton() { return steps.getUploadButton(); }
    TransportButton& getPlayButton() { return preview.getPlayButton(); }
    TransportButton& getPreviousButton() { return preview.getPreviousButton(); }
    TransportButton& getNextButton() { return preview.getNextButton(); }
    TransportSlider& getPositionSlider() { return preview.getPositionSlider(); }
    juce::ToggleButton& getMultiDiscToggle() { return steps.getMultiDiscToggle(); }
    juce::HyperlinkButton& getRecommendLink() { return steps.getRecommendLink(); }
    DiscFields& getDiscFields() { return discFields; }
    juce::TextEditor& getAlbumTitleEditor() { return discFields.getAlbumTitleEditor(); }
    juce::TextEditor& getAlbumPerformerEditor() { return discFields.getAlbumPerformerEditor(); }
    juce::TextEditor& getMcnEditor() { return discFields.getMcnEditor(); }
    juce::Label& getTotalLengthLabel() { return preview.getTotalLengthLabel(); }
    juce::Label& getPositionLabel() { return preview.getPositionLabel(); }
    const juce::File& getExportFolder() const { return exportFolder; }
    // The disc as made from its sources when the table shows the master exported from it and has
    // not been edited since; else nothing. The exported master lives in a temporary folder, so
    // this is what a project keeps.
    const CDItem* getDiscAsMade() const { return discAsMade.get(); }
    ClientDetails& getClientDetails() { return client; }
    juce::BubbleMessageComponent* getBubble() const { return bubble.get(); }

    juce::String ftpHost, ftpPort, ftpUser, ftpPassword, ftpDirectory, remoteActivityUrl;

    static juce::File getTemporaryFolder();
    static const char* const audioFilePatterns;

private:
    int askMasterType();
    void createScreenLabels();
    void addControls();
    // Shows a drive dialog in its window, modally over the screen.
    void runDriveDialog (juce::Component& dialog, juce::DialogWindow& window, const juce::String& title);
    // Tells the project of a drive window's work (its busy state) while it runs.
    std::function<void (bool busy)> reportWork (const juce::String& activity, std::function<void()> stop);
    // New figures of the preflight: the table's loudness columns show them.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Declared first, so that it goes last: every part shows it.
    Project project;
    // The disc as a whole, for the operations that replace it; edits go through the project.
    CDItem& disc = project.getDiscToReplace();
    // Before the table and the fields, so that it goes after them: they ask it whether the preview
    // plays until they are gone.
    PreviewController preview { disc, *this };

    MainWindow* mainWindow;
    ClientDetails client;

    DiscFields discFields { project, [this] { setHeader (false); } };
    juce::Label poweredByLabel;
    juce::HyperlinkButton makerLink;
    std::unique_ptr<CustomGridModel> tableModel;
    ProjectSteps steps { *this, poweredByLabel.getFont() };
    juce::Label previewHintLabel;

    juce::String appName;
    MasterPreflight preflight { disc };
    PreflightWindow preflightWindow { preflight, *this, [this] (const Finding& f) { selectFinding (f); } };
    StudioMaster studio { *this };
    MasterExports exports { *this };
    MasterApproval approval { *this };
    ProjectDocument document { *this };
    MainCommands commands;
    juce::File exportFolder;
    std::unique_ptr<CDItem> discAsMade;
    std::unique_ptr<juce::BlowFish> cipher;
    std::unique_ptr<MasterUpload> upload;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
