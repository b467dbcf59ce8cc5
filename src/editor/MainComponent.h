#pragma once

#include "editor/DiscFields.h"
#include "editor/MainCommands.h"
#include "editor/MasterApproval.h"
#include "editor/MasterExports.h"
#include "editor/MasterPreflight.h"
#include "editor/PreflightWindow.h"
#include "editor/Project.h"
#include "editor/ProjectDocument.h"
#include "editor/ProjectSteps.h"
#include "playback/PreviewController.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

class CustomGridModel;
class MainWindow;

// The one screen of the application and the root of its parts. It owns the project (the disc, its
// undo history, its stage and its master) with its document, and the views of it: the preview, the
// track table, the disc fields, the three steps and the menu commands. It places them, shows the
// project's changes and routes what is dropped on it.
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

    void refreshTable();
    void setHeader (bool);
    void updateCDTextDisplay (bool clear) { discFields.show (clear); }
    // The CD-Text window, modal over the screen; read-only while the table is.
    void showCDText();
    // Selects the table's row at the finding's track and time.
    void selectFinding (const Finding& finding);

    // What quitting now would stop (a burn, a copy, an upload), as the question to the user; empty
    // while nothing runs.
    juce::String getQuitQuestion() const;
    // Stops it for quitting; the windows waiting for it close as it ends.
    void stopForQuit();

    void projectChanged (Project&, int changes) override;
    void mcnCheckDigitQuestioned() override { discFields.selectMcnCheckDigit(); }

    // PreviewView: the table's selection.
    int selectedRow() const override;
    void selectRow (int row, bool deselectOthers) override;
    void playStateChanged() override;

    // Project files, DDP image folders and audio files (or folders of them) dropped on the screen.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // The parts a user sees and tests drive.
    Project& getProject() { return project; }
    const CDItem& getDisc() const { return project.getDisc(); }
    CustomGridModel& getTableModel() { return *tableModel; }
    PreviewController& getPreview() { return preview; }
    ProjectSteps& getSteps() { return steps; }
    MasterExports& getExports() { return exports; }
    MasterApproval& getApproval() { return approval; }
    MainCommands& getCommands() { return commands; }
    MasterPreflight& getPreflight() { return preflight; }
    PreflightWindow& getPreflightWindow() { return preflightWindow; }
    ProjectDocument& getDocument() { return document; }
    MultipleAudioTransportSource& getTransport() { return preview.getTransport(); }
    juce::AudioDeviceManager& getDeviceManager() { return preview.getDeviceManager(); }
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

private:
    int askMasterType();
    void createScreenLabels();
    void addControls();
    void showWholeDisc();
    // New figures of the preflight: the table's loudness columns show them.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Declared first, so that it goes last: every part shows it.
    Project project;
    // Before the table and the fields, so that it goes after them: they ask it whether the preview
    // plays until they are gone.
    PreviewController preview { project.getDiscToReplace(), *this };
    ProjectDocument document { project };

    MainWindow* mainWindow;

    DiscFields discFields { project, [this] { setHeader (false); } };
    juce::Label poweredByLabel;
    juce::HyperlinkButton makerLink;
    std::unique_ptr<CustomGridModel> tableModel;
    juce::Label previewHintLabel;

    juce::String appName;
    MasterPreflight preflight { project.getDisc() };
    PreflightWindow preflightWindow { preflight, *this, [this] (const Finding& f) { selectFinding (f); } };
    MasterApproval approval { project, preview, document };
    ProjectSteps steps { { project, document, preview, *this, preflight, preflightWindow, approval, *this },
                         poweredByLabel.getFont() };
    MasterExports exports { project, preflight, preflightWindow, preview, approval, *this };
    MainCommands commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
