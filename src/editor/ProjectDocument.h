#pragma once

#include "editor/Project.h"
#include "formats/RecoveryFile.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <optional>

// The work on the main screen as a document: the project file it was opened from or saved to,
// whether it changed since, the File commands (new, open, save, save as) with the question before
// changed work would be replaced or closed, and the recovery file that every change is written to
// shortly after it was made. Its callers stop the preview before the project is replaced.
class ProjectDocument : private ProjectListener, private juce::Timer
{
public:
    explicit ProjectDocument (Project& project);
    ~ProjectDocument() override; // a clean close: the recovery file goes

    // Called whenever the file or the mark of unsaved changes changes (the window's title).
    std::function<void()> onTitleChanged;

    // At start-up, before the screen's table is made: offers the work that a crash left behind,
    // else reads the project file given to the program (if any). The master type of what was read.
    std::optional<int> readStartProject (const juce::File& projectFile);

    // Once the screen is built: puts what readStartProject read into the project.
    void showStartProject();

    // An edit of the disc or of the project's state.
    void changed();
    bool hasChanged() const { return changedSinceSave; }
    // Counts every change: equal counts mean that nothing changed in between.
    int getChangeCount() const { return changeCount; }
    const juce::File& getFile() const { return file; }

    // The application's name, then the project's name with a mark while it has unsaved changes.
    juce::String getWindowTitle (const juce::String& appName) const;

    void newProject();
    void open(); // asks for the file
    bool open (const juce::File& projectFile);

    // The projects opened or saved last, newest first, kept in the settings ("recentprojects").
    juce::RecentlyOpenedFilesList& getRecentProjects() { return recentProjects; }
    void openRecent (int index);
    bool save();
    bool saveAs();

    // Copies the last master exported into a folder of the user's (MasterCopy).
    bool hasMaster() const;
    void keepMaster();

    // What was dropped on the screen: the first project file or DDP image folder, else the audio
    // files (those inside dropped folders too). Any other file is named in a message.
    struct DroppedFiles
    {
        juce::File projectFile, ddpFolder;
        juce::Array<juce::File> audioFiles;
    };
    static DroppedFiles classifyDropped (const juce::StringArray& paths,
                                         UserInteraction& ui = UserInteraction::current());

    // The disc was replaced by a new one (a copied CD, a studio's image): the work belongs to no file yet.
    void startedAnew();

    // Before changed work is replaced or closed: "Save", "Don't Save" or "Cancel". True to go on.
    bool saveChangesIfWanted();

private:
    void projectChanged (Project&, int changes) override;
    // The disc of the sources, not of the temporary master the table may show (it goes at exit).
    const CDItem& discToKeep() const;
    struct Opened
    {
        CDItem disc;
        ProjectState state;
        juce::File file;
        bool recovered = false;
    };

    std::unique_ptr<Opened> read (const juce::File& from, const juce::File& projectFile);
    void show (Opened& opened);
    bool load (const juce::File& from, const juce::File& projectFile);
    std::unique_ptr<Opened> offerRecovery();
    void setFile (const juce::File& newFile, bool changedSinceSaved);
    bool saveTo (const juce::File& target);
    void warnIfKeptAudioIsTemporary();
    void rememberRecent (const juce::File& projectFile);
    void timerCallback() override;

    Project& project;
    juce::File file;
    bool changedSinceSave = false;
    int changeCount = 0;
    RecoveryFile recovery { RecoveryFile::defaultLocation() };
    std::unique_ptr<Opened> startProject;
    juce::RecentlyOpenedFilesList recentProjects;

    JUCE_DECLARE_NON_COPYABLE (ProjectDocument)
};
