#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MasterApproval;
class MasterExports;
class PreflightWindow;
class Project;
class PreviewController;
class ProjectDocument;
class ProjectSteps;

// The menu bar of the main screen and the commands behind it: "File" (new, open, the recent
// projects, save, save as, edit a proofed master again, keep the master, the client's approval page
// and approval, quit), "Tools" (audio settings, opening a DDP image, the CUE/WAV export, the PQ sheet
// and the preflight), "Edit" (undo, redo, the CD-Text window) and "Help" (instructions, about). Every
// command but saving waits while the preview plays.
class MainCommands : public juce::MenuBarModel, public juce::ApplicationCommandTarget
{
public:
    enum CommandIDs
    {
        audioSettingsCommand = 0x2000,
        instructionsCommand = 0x2001,
        aboutCommand = 0x2002,
        undoCommand = 0x2003,
        redoCommand = 0x2004,
        openDDPImageCommand = 0x2005,
        exportCueWavCommand = 0x2006,
        pqSheetCommand = 0x2007,
        newProjectCommand = 0x2008,
        openProjectCommand = 0x2009,
        saveProjectCommand = 0x200a,
        saveProjectAsCommand = 0x200b,
        keepMasterCommand = 0x200c,
        preflightCommand = 0x200d,
        exportApprovalPageCommand = 0x200e,
        recordApprovalCommand = 0x200f,
        cdTextCommand = 0x2010,
        editAgainCommand = 0x2011
    };

    // Opens the CD-Text window; set by the screen.
    std::function<void()> showCDText;

    // The items of the "Open Recent" menu: this id plus the project's place in the list.
    static constexpr int recentProjectBaseId = 0x5000;

    // The menus show the commands of the manager; without one (a screen without a window) they
    // stay empty. Dialogs open centred on the screen.
    MainCommands (juce::ApplicationCommandManager* commandsShown, juce::Component& screen, Project& project,
                  PreviewController& preview, ProjectSteps& steps, MasterExports& exports, MasterApproval& approval,
                  ProjectDocument& document, PreflightWindow& preflight);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int, int) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override;

private:
    void showInstructions();

    juce::ApplicationCommandManager* commandManager;
    juce::Component& screen;
    Project& project;
    PreviewController& preview;
    ProjectSteps& steps;
    MasterExports& exports;
    MasterApproval& approval;
    ProjectDocument& document;
    PreflightWindow& preflight;

    JUCE_DECLARE_NON_COPYABLE (MainCommands)
};
