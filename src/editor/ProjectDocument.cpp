/*
 * Ties the project to a file on disk, to the settings' list of recent projects and to a recovery
 * file. Edits of the disc reach projectChanged, which calls changed(): the title gets its unsaved
 * mark and a timer starts whose callback writes a copy of the kept disc and the project's state to
 * the recovery file. Opening runs read, then show, which restores the project, sets the file and
 * removes the recovery file. Saving writes the kept disc and removes the recovery file. At
 * start-up, readStartProject must run before showStartProject, and startProject holds what was
 * read in between.
 */
#include "editor/ProjectDocument.h"

#include "app/StoredSettings.h"
#include "formats/DDPReader.h"
#include "formats/MasterCopy.h"

namespace
{
// Edits come in bursts (a typed cell, a dragged row): the recovery file is written once after them.
constexpr int recoveryDelayMs = 500;

const char* const recentProjectsKey = "recentprojects";
constexpr int recentProjectsKept = 8;

juce::String displayName (const juce::File& file) { return file.getFileNameWithoutExtension(); }

bool isAudioFile (const juce::File& file)
{
    // The wildcards of the pattern list are stripped so that hasFileExtension can match the
    // extensions that remain.
    return file.hasFileExtension (juce::String (CDItem::audioFilePatterns).removeCharacters ("*"));
}
} // namespace

ProjectDocument::ProjectDocument (Project& projectKept) : project (projectKept)
{
    recentProjects.setMaxNumberOfItems (recentProjectsKept);
    // An empty stored value leaves the list empty; it never holds more than recentProjectsKept
    // entries.
    recentProjects.restoreFromString (StoredSettings::getInstance()->getProps().getValue (recentProjectsKey));
    project.addListener (this);
}

ProjectDocument::~ProjectDocument()
{
    // The listener goes first so that no change during destruction restarts the timer; removing
    // the recovery file marks the close as clean.
    project.removeListener (this);
    stopTimer();
    recovery.remove();
}

// The edits of the disc; the steps tell of the changes of the project's state.
void ProjectDocument::projectChanged (Project&, int changes)
{
    // Only disc edits mark the document here; changes of state reach changed() from the steps that
    // make them.
    if ((changes & (discItems | discTexts)) != 0)
        changed();
}

std::optional<int> ProjectDocument::readStartProject (const juce::File& projectFile)
{
    // A recovery the user accepts wins over the project file given. That file is read only when
    // nothing was recovered, and it joins the recent list only when it was read.
    startProject = offerRecovery();
    if (startProject == nullptr && projectFile != juce::File())
        if ((startProject = read (projectFile, projectFile)) != nullptr)
            rememberRecent (projectFile);

    // The master type as an int; nullopt when neither a recovery nor a project file was read.
    return startProject != nullptr ? std::optional<int> (startProject->state.masterType) : std::nullopt;
}

void ProjectDocument::showStartProject()
{
    if (startProject == nullptr)
        return;

    // Copied before the reset destroys startProject. show() clears the unsaved mark and the
    // recovery file, so changed() marks recovered work unsaved again and schedules its recovery
    // file anew.
    const auto recovered = startProject->recovered;
    show (*startProject);
    startProject.reset();
    if (recovered)
        changed();
}

std::unique_ptr<ProjectDocument::Opened> ProjectDocument::offerRecovery()
{
    const auto saved = recovery.getFile();
    if (! saved.existsAsFile())
        return nullptr;

    // The time alone for a file written today; otherwise the day, abbreviated month and year are
    // appended.
    const auto time = saved.getLastModificationTime();
    const auto today = juce::Time::getCurrentTime().formatted ("%Y%m%d") == time.formatted ("%Y%m%d");
    const auto when = time.formatted ("%H:%M") + (today ? juce::String() : time.formatted (" on %d %b %Y"));

    if (UserInteraction::current().askOkCancel (
            MessageIcon::question, "Restore Project",
            "The program was not closed properly.\n\nWould you like to restore the project you were working on at "
                + when + "?",
            juce::translate ("Yes"), juce::translate ("No")))
        if (auto opened = read (saved, RecoveryFile::projectFileOf (saved)))
        {
            opened->recovered = true;
            return opened;
        }

    // Reached when the user declines or the file cannot be read, so the same recovery is not
    // offered again.
    recovery.remove();
    return nullptr;
}

void ProjectDocument::changed()
{
    ++changeCount;
    // Keeps the current file but sets the unsaved mark, which refreshes the title.
    setFile (file, true);
    // The timer is not restarted while it runs, so the delay counts from the first change of a
    // burst. Edits at 0, 200 and 400 ms give one write at 500 ms that holds all three.
    if (! isTimerRunning())
        startTimer (recoveryDelayMs);
}

void ProjectDocument::timerCallback()
{
    stopTimer();
    // The recovery file receives a copy of its own, so later edits of the project's disc do not
    // touch what it writes.
    auto snapshot = std::make_unique<CDItem>();
    snapshot->copyContentsFrom (discToKeep());
    recovery.write (std::move (snapshot), project.getState(), file);
}

juce::String ProjectDocument::getWindowTitle (const juce::String& appName) const
{
    // Untitled and unchanged shows the bare name; an unsaved new project shows "<app> - Untitled
    // *".
    if (file == juce::File() && ! changedSinceSave)
        return appName;

    return appName + " - " + (file == juce::File() ? juce::String ("Untitled") : displayName (file))
           + (changedSinceSave ? " *" : "");
}

void ProjectDocument::setFile (const juce::File& newFile, bool changedSinceSaved)
{
    file = newFile;
    changedSinceSave = changedSinceSaved;
    if (onTitleChanged != nullptr)
        onTitleChanged();
}

//==================================================================================================
const CDItem& ProjectDocument::discToKeep() const
{
    const auto* made = project.getMaster().getDiscAsMade();
    // When the master keeps the disc as made, that disc is saved and recovered instead of the
    // table's.
    return made != nullptr ? *made : project.getDisc();
}

std::unique_ptr<ProjectDocument::Opened> ProjectDocument::read (const juce::File& from, const juce::File& projectFile)
{
    auto opened = std::make_unique<Opened>();
    opened->file = projectFile;
    // When the file cannot be opened, the partly filled Opened is destroyed and nullptr returned.
    return ProjectFile::open (from, opened->disc, opened->state) ? std::move (opened) : nullptr;
}

void ProjectDocument::show (Opened& opened)
{
    project.restore (opened.disc, opened.state);
    setFile (opened.file, false);
    // The opened work now belongs to its file, so the old recovery no longer applies.
    recovery.remove();
}

bool ProjectDocument::load (const juce::File& from, const juce::File& projectFile)
{
    const auto opened = read (from, projectFile);
    if (opened == nullptr)
        return false;

    show (*opened);
    rememberRecent (projectFile);
    return true;
}

void ProjectDocument::rememberRecent (const juce::File& projectFile)
{
    recentProjects.addFile (projectFile);
    // Entries whose files have gone are dropped before the list is stored.
    recentProjects.removeNonExistentFiles();
    StoredSettings::getInstance()->getProps().setValue (recentProjectsKey, recentProjects.toString());
}

void ProjectDocument::openRecent (int index)
{
    // An index out of range gives an empty File, and nothing is opened.
    if (const auto chosen = recentProjects.getFile (index); chosen != juce::File())
        open (chosen);
}

//==================================================================================================
bool ProjectDocument::saveChangesIfWanted()
{
    if (! changedSinceSave)
        return true;

    AlertRequest question;
    question.icon = MessageIcon::question;
    question.title = "Save Changes";
    question.message = "Do you want to save the changes to the project \""
                       + (file == juce::File() ? juce::String ("Untitled") : displayName (file))
                       + "\"?\n\nYour changes will be lost if you don't save them.";
    question.buttons = { { "Save", 1, AlertButton::Key::returnKey },
                         { "Don't Save", 2, AlertButton::Key::none },
                         { "Cancel", 0, AlertButton::Key::escapeKey } };

    // 1 saves, 2 discards and any other result, Escape's 0 included, cancels. A failed or
    // cancelled save also returns false, so the caller stops.
    switch (UserInteraction::current().runAlert (question).result)
    {
        case 1:
            return save();
        case 2:
            return true;
        default:
            return false;
    }
}

void ProjectDocument::newProject()
{
    if (! saveChangesIfWanted())
        return;

    project.newProject();
    // The new project has no file, pending recovery write or recovery file.
    startedAnew();
}

bool ProjectDocument::hasMaster() const { return project.getMaster().hasExport(); }

void ProjectDocument::keepMaster()
{
    if (hasMaster())
        MasterCopy::keep (project.getMaster().getExportFolder(), project.getMaster().getCipher(), project);
}

ProjectDocument::DroppedFiles ProjectDocument::classifyDropped (const juce::StringArray& paths, UserInteraction& ui)
{
    DroppedFiles dropped;
    juce::StringArray unknown;
    for (const auto& path : paths)
    {
        const juce::File file (path);
        // The first project file or DDP folder returns at once: audio gathered before it is
        // dropped, and unknown files named so far are not reported.
        if (file.hasFileExtension (ProjectFile::fileExtension))
        {
            dropped.projectFile = file;
            return dropped;
        }

        // A folder counts as a DDP image only when a "ddpms" file is found in it.
        if (file.isDirectory() && DDPReader::findInFolder (file, "ddpms").existsAsFile())
        {
            dropped.ddpFolder = file;
            return dropped;
        }

        // Folders are searched recursively for files that match the audio patterns.
        if (file.isDirectory())
            dropped.audioFiles.addArray (file.findChildFiles (juce::File::findFiles, true, CDItem::audioFilePatterns));
        else if (isAudioFile (file))
            dropped.audioFiles.add (file);
        else
            unknown.add (file.getFileName());
    }

    if (! unknown.isEmpty())
        ui.showError ((unknown.size() == 1 ? "The file " : "The files ") + unknown.joinIntoString (", ")
                      + " cannot be opened here: drop a project (" + ProjectFile::fileExtension
                      + "), the folder of a DDP image, or audio files (WAV, AIFF or FLAC).");
    return dropped;
}

void ProjectDocument::startedAnew()
{
    // Without this, a pending write could put the old disc into the new work's recovery file.
    stopTimer();
    recovery.remove();
    setFile ({}, false);
}

void ProjectDocument::open()
{
    if (! saveChangesIfWanted())
        return;

    const auto chosen = UserInteraction::current().chooseFilesToOpen (
        { "Open a project...", "*" + ProjectFile::fileExtension, false, file.getParentDirectory() });
    if (! chosen.isEmpty())
        load (chosen.getFirst(), chosen.getFirst());
}

bool ProjectDocument::open (const juce::File& projectFile)
{
    return saveChangesIfWanted() && load (projectFile, projectFile);
}

// An untitled project asks for a file.
bool ProjectDocument::save() { return file == juce::File() ? saveAs() : saveTo (file); }

bool ProjectDocument::saveAs()
{
    const auto proposed =
        file != juce::File() ? file : UserInteraction::proposedFile ("Untitled" + ProjectFile::fileExtension);
    auto target = UserInteraction::current().chooseFileToSave (
        { "Save the project as...", "*" + ProjectFile::fileExtension, false, proposed });
    if (target == juce::File())
        return false;

    // The project extension is forced, whatever name the user typed.
    return saveTo (target.withFileExtension (ProjectFile::fileExtension));
}

bool ProjectDocument::saveTo (const juce::File& target)
{
    // On failure the unsaved mark, the timer and the recovery file stay as they were.
    if (! ProjectFile::save (target, discToKeep(), project.getState()))
        return false;

    // Saved work needs no recovery.
    stopTimer();
    recovery.remove();
    setFile (target, false);
    rememberRecent (target);
    warnIfKeptAudioIsTemporary();
    return true;
}

// A table edited after the master was made holds the master's audio, which goes at exit.
void ProjectDocument::warnIfKeptAudioIsTemporary()
{
    const auto exported = project.getMaster().getExportFolder();
    // Warns only when a master was exported and the table no longer holds a disc as made: the
    // edited table's audio may then lie in the export folder.
    if (exported == juce::File() || project.getMaster().getDiscAsMade() != nullptr)
        return;

    for (const auto* item : project.getDisc().items)
        if (item->fileName.isNotEmpty() && juce::File (item->folder) == exported)
        {
            UserInteraction::current().showWarning (
                "The project was saved. Its audio is now the finished master in a temporary folder, which is "
                "removed when the program closes: use \"Keep Master...\" in the File menu to keep it, and point to "
                "the kept IMAGE.DAT when the project is opened again.");
            return;
        }
}
