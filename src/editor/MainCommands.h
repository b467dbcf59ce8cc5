#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PreviewController;

// The menu bar of the main screen and the commands behind it: "Tools" (audio settings), "Edit"
// (undo, redo) and "Help" (instructions, about). Every command waits while the preview plays.
class MainCommands : public juce::MenuBarModel, public juce::ApplicationCommandTarget
{
public:
    enum CommandIDs
    {
        audioSettingsCommand = 0x2000,
        instructionsCommand = 0x2001,
        aboutCommand = 0x2002,
        undoCommand = 0x2003,
        redoCommand = 0x2004
    };

    // The menus show the commands of the manager; without one (a screen without a window) they
    // stay empty. Dialogs open centred on the screen.
    MainCommands (juce::ApplicationCommandManager* commandsShown, juce::Component& screen,
                  juce::UndoManager& undoManager, PreviewController& preview);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int, int) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo&) override;

private:
    void showAudioSettings();

    juce::ApplicationCommandManager* commandManager;
    juce::Component& screen;
    juce::UndoManager& undoManager;
    PreviewController& preview;

    JUCE_DECLARE_NON_COPYABLE (MainCommands)
};
