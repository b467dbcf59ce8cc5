#include "editor/MainCommands.h"

#include "app/AboutDialog.h"
#include "app/InstructionsView.h"
#include "app/UserInteraction.h"
#include "editor/MasterApproval.h"
#include "editor/MasterExports.h"
#include "editor/PreflightWindow.h"
#include "editor/Project.h"
#include "editor/ProjectDocument.h"
#include "editor/ProjectSteps.h"
#include "playback/PreviewController.h"

MainCommands::MainCommands (juce::ApplicationCommandManager* commandsShown, juce::Component& mainScreen,
                            Project& edited, PreviewController& previewController, ProjectSteps& projectSteps,
                            MasterExports& masterExports, MasterApproval& masterApproval,
                            ProjectDocument& projectDocument, PreflightWindow& preflightWindow)
    : commandManager (commandsShown), screen (mainScreen), project (edited), preview (previewController),
      steps (projectSteps), exports (masterExports), approval (masterApproval), document (projectDocument),
      preflight (preflightWindow)
{
}

juce::StringArray MainCommands::getMenuBarNames() { return { "File", "Tools", "Edit", "Help" }; }

juce::PopupMenu MainCommands::getMenuForIndex (int index, const juce::String&)
{
    juce::PopupMenu menu;
    if (commandManager == nullptr)
        return menu;

    switch (index)
    {
        case 0:
        {
            menu.addCommandItem (commandManager, newProjectCommand);
            menu.addCommandItem (commandManager, openProjectCommand);
            juce::PopupMenu recent;
            document.getRecentProjects().createPopupMenuItems (recent, recentProjectBaseId, false, true);
            menu.addSubMenu ("Open Recent", recent, recent.getNumItems() > 0 && ! preview.isTimerRunning());
            menu.addSeparator();
            menu.addCommandItem (commandManager, saveProjectCommand);
            menu.addCommandItem (commandManager, saveProjectAsCommand);
            menu.addSeparator();
            menu.addCommandItem (commandManager, editAgainCommand);
            menu.addCommandItem (commandManager, keepMasterCommand);
            menu.addSeparator();
            menu.addCommandItem (commandManager, exportApprovalPageCommand);
            menu.addCommandItem (commandManager, recordApprovalCommand);
            menu.addSeparator();
            menu.addCommandItem (commandManager, juce::StandardApplicationCommandIDs::quit);
            break;
        }
        case 1:
            menu.addCommandItem (commandManager, audioSettingsCommand);
            menu.addSeparator();
            menu.addCommandItem (commandManager, openDDPImageCommand);
            menu.addCommandItem (commandManager, exportCueWavCommand);
            menu.addCommandItem (commandManager, pqSheetCommand);
            menu.addCommandItem (commandManager, preflightCommand);
            break;
        case 2:
            menu.addCommandItem (commandManager, undoCommand);
            menu.addCommandItem (commandManager, redoCommand);
            menu.addSeparator();
            menu.addCommandItem (commandManager, cdTextCommand);
            break;
        case 3:
            menu.addCommandItem (commandManager, instructionsCommand);
            menu.addCommandItem (commandManager, aboutCommand);
            break;
        default:
            break;
    }
    return menu;
}

void MainCommands::menuItemSelected (int itemId, int)
{
    if (itemId >= recentProjectBaseId && itemId < recentProjectBaseId + document.getRecentProjects().getNumFiles())
        document.openRecent (itemId - recentProjectBaseId);
}

juce::ApplicationCommandTarget* MainCommands::getNextCommandTarget() { return nullptr; }

void MainCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ audioSettingsCommand, instructionsCommand, aboutCommand, undoCommand, redoCommand,
                         openDDPImageCommand, exportCueWavCommand, pqSheetCommand, newProjectCommand,
                         openProjectCommand, saveProjectCommand, saveProjectAsCommand, keepMasterCommand,
                         preflightCommand, exportApprovalPageCommand, recordApprovalCommand, cdTextCommand,
                         editAgainCommand });
}

void MainCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const bool idle = ! preview.isTimerRunning(); // every command waits while the preview plays
    const auto command = juce::ModifierKeys::commandModifier;

    switch (id)
    {
        case audioSettingsCommand:
            info.setInfo ("Audio Settings", "Change audio settings", "General", 0);
            info.setActive (idle);
            break;
        case instructionsCommand:
            info.setInfo ("Instructions", "Show the instructions", "General", 0);
            info.setActive (idle);
            break;
        case aboutCommand:
            info.setInfo ("About", "Show about box", "General", 0);
            info.setActive (idle);
            break;
        case openDDPImageCommand:
            info.setInfo ("Open DDP Image...", "Open a DDP image folder as the master", "General", 0);
            info.setActive (idle && project.isAllowed (ProjectOperation::loadMaster));
            break;
        case exportCueWavCommand:
            info.setInfo ("Export CUE/WAV...", "Write the disc as a CUE sheet with WAV files", "General", 0);
            info.setActive (idle && exports.hasMaster());
            break;
        case pqSheetCommand:
            info.setInfo ("PQ Sheet...", "Show the PQ sheet of the master and save it as PDF", "General", 0);
            info.setActive (idle && exports.hasMaster());
            break;
        case cdTextCommand:
            info.setInfo ("CD-Text...", "Edit every CD-Text field of the disc and its tracks", "General", 0);
            info.setActive (idle && showCDText != nullptr);
            break;
        case preflightCommand:
            info.setInfo ("Preflight...", "Check the master against the plant's rules and measure its audio", "General",
                          0);
            info.setActive (idle && exports.hasMaster());
            break;
        case undoCommand:
            info.setInfo ("Undo", "Undoes the last operation.", "General", 0);
            info.setActive (idle && project.canUndo());
            info.addDefaultKeypress ('z', command);
            break;
        case redoCommand:
            info.setInfo ("Redo", "Redoes the last operation.", "General", 0);
            info.setActive (idle && project.canRedo());
            info.addDefaultKeypress ('z', command | juce::ModifierKeys::shiftModifier);
            info.addDefaultKeypress ('y', command);
            break;
        case newProjectCommand:
            info.setInfo ("New", "Starts a new project.", "File", 0);
            info.setActive (idle);
            info.addDefaultKeypress ('n', command);
            break;
        case openProjectCommand:
            info.setInfo ("Open...", "Opens a saved project.", "File", 0);
            info.setActive (idle);
            info.addDefaultKeypress ('o', command);
            break;
        case saveProjectCommand:
            info.setInfo ("Save", "Saves the project.", "File", 0);
            info.addDefaultKeypress ('s', command);
            break;
        case saveProjectAsCommand:
            info.setInfo ("Save As...", "Saves the project under a new name.", "File", 0);
            info.addDefaultKeypress ('s', command | juce::ModifierKeys::shiftModifier);
            break;
        case editAgainCommand:
            info.setInfo ("Edit Again", "Makes a proofed master editable again.", "File", 0);
            info.setActive (idle && project.isAllowed (ProjectOperation::editAgain));
            break;
        case keepMasterCommand:
            info.setInfo ("Keep Master...", "Copies the finished master into a folder of your choice.", "File", 0);
            info.setActive (idle && document.hasMaster());
            break;
        case exportApprovalPageCommand:
            info.setInfo ("Export Approval Page...",
                          "Writes a page for the client that plays the exact master and composes the approval", "File",
                          0);
            info.setActive (idle && approval.hasMaster());
            break;
        case recordApprovalCommand:
            info.setInfo ("Record Approval...", "Records the client's approval of this master in the project", "File",
                          0);
            info.setActive (idle && approval.hasMaster());
            break;
        default:
            break;
    }
}

bool MainCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& invocation)
{
    auto& ui = UserInteraction::current();

    switch (invocation.commandID)
    {
        case audioSettingsCommand:
            preview.showAudioSettings (&screen);
            return true;
        case instructionsCommand:
            showInstructions();
            return true;
        case aboutCommand:
        {
            AboutDialog about;
            ui.runDialog ({ "About", &about, juce::Colour (0xfff0f0f0), true, false, &screen });
            return true;
        }
        case openDDPImageCommand:
            steps.openStudioMaster();
            return true;
        case exportCueWavCommand:
            exports.exportCueWav();
            return true;
        case pqSheetCommand:
            exports.showPQSheet();
            return true;
        case preflightCommand:
            preflight.show();
            return true;
        case cdTextCommand:
            showCDText();
            return true;
        case undoCommand:
            project.undo();
            return true;
        case redoCommand:
            project.redo();
            return true;
        case newProjectCommand:
            document.newProject();
            return true;
        case openProjectCommand:
            document.open();
            return true;
        case saveProjectCommand:
            document.save();
            return true;
        case saveProjectAsCommand:
            document.saveAs();
            return true;
        case editAgainCommand:
            steps.editAgain();
            return true;
        case keepMasterCommand:
            document.keepMaster();
            return true;
        case exportApprovalPageCommand:
            approval.exportPage();
            return true;
        case recordApprovalCommand:
            approval.record();
            return true;
        default:
            return false;
    }
}

void MainCommands::showInstructions()
{
    InstructionsView instructions;
    UserInteraction::current().runDialog (
        { "Instructions", &instructions, juce::Colour (0xfff0f0f0), true, true, &screen });
}
