/*
 * Holds the disc being mastered with its undo history, client details, approval, master type and
 * stage, plus the job or work that is running. Changes go to the listeners through tell, with a
 * bitmask saying what changed. Edits go through a DiscEdit from beginEdit: its first performed
 * action opens one undo transaction, and when it finishes it calls edited, which sends a finished
 * master back to editing. ProjectRules decides from the current situation which operations are
 * refused. The stage moves from editing to finished, to test CD burned and to delivered, and
 * editAgain returns it to editing.
 */
#include "editor/Project.h"

#include "editor/DiscCheck.h"

#include <utility>

//==================================================================================================
DiscEdit::DiscEdit (Project& owner, const juce::String& name) : project (&owner), transactionName (name) {}

// The moved-from edit is left with no project, so its destructor does nothing.
DiscEdit::DiscEdit (DiscEdit&& other) noexcept
    : project (std::exchange (other.project, nullptr)), transactionName (other.transactionName),
      transactionBegun (other.transactionBegun)
{
}

DiscEdit& DiscEdit::operator= (DiscEdit&& other) noexcept
{
    // Finishes this edit's own transaction before taking over the other one.
    finish();
    project = std::exchange (other.project, nullptr);
    transactionName = other.transactionName;
    transactionBegun = other.transactionBegun;
    return *this;
}

DiscEdit::~DiscEdit() { finish(); }

void DiscEdit::finish()
{
    // An edit that performed no action leaves the stage alone.
    if (project != nullptr && transactionBegun)
        project->edited();
    project = nullptr;
}

CDItem& DiscEdit::disc() { return project->disc; }

DiscView* DiscEdit::view() { return project; }

bool DiscEdit::perform (juce::UndoableAction* action)
{
    // Only the first perform opens the transaction, so all of an edit's actions undo together.
    if (! std::exchange (transactionBegun, true))
        project->undoManager.beginNewTransaction (transactionName);
    return project->undoManager.perform (action);
}

void DiscEdit::rename (const juce::String& name)
{
    transactionName = name;
    // Before any action, the name is only stored and is used when the transaction opens.
    if (transactionBegun)
        project->undoManager.setCurrentTransactionName (name);
}

//==================================================================================================
Project::Project (MasterType type, ScratchAudio scratch) : masterType (type), scratchAudio (scratch) {}

Project::~Project()
{
    // Asserts that no job is still running when the project goes.
    jassert (runningJob == nullptr);
    discardScratchAudio();
}

void Project::discardScratchAudio() const
{
    // A scratch file the project does not own is left in place.
    if (scratchAudio == ScratchAudio::owned)
        getScratchAudioFile().deleteFile();
}

juce::File Project::getTemporaryFolder() { return juce::File::getSpecialLocation (juce::File::tempDirectory); }

juce::File Project::getScratchAudioFile() { return getTemporaryFolder().getChildFile ("audio.wav"); }

void Project::setMasterType (MasterType type)
{
    masterType = type;
    tell (projectState);
}

bool Project::isLocked() const
{
    // A studio's image, or a master with a test CD burned or delivered, cannot be edited.
    return masterType == MasterType::ddpImage || stage == ProjectStage::testCdBurned
           || stage == ProjectStage::delivered;
}

void Project::setClient (const ClientDetails& details)
{
    client = details;
    tell (projectState);
}

void Project::setApproval (std::optional<ClientApproval> recorded)
{
    approval = std::move (recorded);
    tell (projectState);
}

ProjectState Project::getState() const
{
    return {
        (int) masterType, client.jobNumber, client.serverNumber, client.emailAddress, testCdBurned, stage, approval
    };
}

void Project::discReplaced()
{
    // Marks the disc as replaced and drops its undo history, so undo cannot reach back into the
    // disc that came before.
    ++generation;
    undoManager.clearUndoHistory();
}

void Project::clearDisc()
{
    disc.reset();
    discardScratchAudio();
    discReplaced();
    tell (wholeDisc);
}

void Project::showDisc (const CDItem& shown)
{
    // Unlike clearDisc, this keeps the undo history and the generation.
    disc.copyContentsFrom (shown);
    tell (wholeDisc);
}

//==================================================================================================
// A studio's image and the master made before belong to the project being replaced: they go.
void Project::newProject()
{
    client = {};
    startAnew();
}

void Project::startAnew()
{
    // The studio and master go before the disc is cleared.
    studio.close();
    master.discard();
    clearDisc();
    approval.reset();
    restoreStage (ProjectStage::editing, false);
}

void Project::restore (const CDItem& opened, const ProjectState& state)
{
    studio.close();
    master.discard();
    clearDisc();
    // Copied after clearDisc, so the opened disc starts with no undo history and a new generation.
    disc.copyContentsFrom (opened);
    masterType = static_cast<MasterType> (state.masterType);
    client = { state.jobNumber, state.serverNumber, state.emailAddress };
    approval = state.approval;
    stage = state.stage;
    testCdBurned = state.testCdBurned;

    // A studio's image is where its audio is read from, wherever the user found it again.
    if (masterType == MasterType::ddpImage)
        for (const auto* item : disc.items)
            if (item->fileName.isNotEmpty())
            {
                studio.resume (juce::File (item->folder));
                break;
            }

    tell (wholeDisc | projectState);
}

bool Project::openStudioMaster (const juce::File& folder)
{
    // An empty folder lets the user choose one instead.
    const auto opened = folder == juce::File() ? studio.choose() : studio.open (folder);
    if (opened)
    {
        // A new project: the master exported for the one it replaced goes, and its steps start over.
        master.discard();
        restoreStage (ProjectStage::editing, false);
    }
    return opened;
}

int Project::checkDisc (UserInteraction& ui)
{
    return DiscCheck::check (disc, ui,
                             [this]
                             {
                                 // Tells each listener that the MCN check digit was questioned.
                                 for (auto* listener : listeners)
                                     listener->mcnCheckDigitQuestioned();
                             });
}

bool Project::mayDeliverMaster() { return masterType != MasterType::ddpImage || studio.mayDeliver(); }

ProjectSituation Project::getSituation() const
{
    // A running job takes precedence over running work for the activity text.
    const auto activity = runningJob != nullptr     ? runningJob->getActivity()
                          : runningWork.has_value() ? runningWork->activity
                                                    : juce::String();
    return { stage, masterType, testCdBurned, previewPlaying, activity };
}

juce::String Project::refusal (ProjectOperation operation) const
{
    return ProjectRules::refusal (operation, getSituation());
}

bool Project::allowsOnceStopped (ProjectOperation operation) const
{
    auto situation = getSituation();
    // Asks as if the preview had stopped, so an operation refused only for playback counts as
    // allowed.
    situation.previewPlaying = false;
    return ProjectRules::refusal (operation, situation).isEmpty();
}

bool Project::check (ProjectOperation operation, UserInteraction& ui) const
{
    // While quitting, every operation is refused without a message.
    if (quitting)
        return false;
    const auto why = refusal (operation);
    if (why.isNotEmpty())
        ui.showError (why);
    return why.isEmpty();
}

std::optional<DiscEdit> Project::beginEdit (const juce::String& transactionName, UserInteraction& ui)
{
    if (! check (ProjectOperation::editDisc, ui))
        return std::nullopt;
    return DiscEdit (*this, transactionName);
}

// Undo and redo are edits too; their commands are inactive while the rules refuse them.
bool Project::canUndo() const { return isAllowed (ProjectOperation::editDisc) && undoManager.canUndo(); }

bool Project::canRedo() const { return isAllowed (ProjectOperation::editDisc) && undoManager.canRedo(); }

bool Project::undo()
{
    // The undo manager is asked only when the rules allow editing.
    if (! canUndo() || ! undoManager.undo())
        return false;
    edited();
    return true;
}

bool Project::redo()
{
    if (! canRedo() || ! undoManager.redo())
        return false;
    edited();
    return true;
}

void Project::setPreviewPlaying (bool playing)
{
    // Tells only when the state actually changes.
    if (std::exchange (previewPlaying, playing) != playing)
        tell (activity);
}

//==================================================================================================
void Project::restoreStage (ProjectStage newStage, bool testCd)
{
    stage = newStage;
    testCdBurned = testCd;
    tell (projectState);
}

void Project::recordFinished()
{
    // Only an editing project becomes finished; a later stage is left as it is.
    if (stage == ProjectStage::editing)
        restoreStage (ProjectStage::finished, testCdBurned);
}

bool Project::recordTestCd()
{
    if (! isAllowed (ProjectOperation::burnTestCd))
        return false;
    // A delivered project stays delivered and only records the test CD.
    restoreStage (stage == ProjectStage::delivered ? stage : ProjectStage::testCdBurned, true);
    return true;
}

void Project::recordDelivery() { restoreStage (ProjectStage::delivered, testCdBurned); }

bool Project::editAgain (UserInteraction& ui)
{
    if (! check (ProjectOperation::editAgain, ui)
        || ! ui.askOkCancel (MessageIcon::question, "Edit Again",
                             "Change the master again?\n\nThe test CD burned from it will no longer count as proofed: "
                             "burn and listen to a new test CD before you upload the master.",
                             "Edit Again", "Cancel"))
        return false;

    // The stage is reset before the master's sources are restored.
    restoreStage (ProjectStage::editing, false);
    master.restoreSources();
    return true;
}

//==================================================================================================
bool Project::startJob (Job& job)
{
    // With a job or work already running, the replaceProject rule decides whether a new job may
    // start.
    if (quitting || ((runningJob != nullptr || runningWork.has_value()) && ! check (ProjectOperation::replaceProject)))
        return false;
    if (! job.start (this))
        return false;
    runningJob = &job;
    tell (activity);
    return true;
}

void Project::jobEnded (Job& job)
{
    // A job that ended after another one replaced it does not clear the current job.
    if (runningJob == &job)
        runningJob = nullptr;
    tell (activity);
}

void Project::workStarted (Work work)
{
    runningWork = std::move (work);
    tell (activity);
}

void Project::workEnded()
{
    runningWork.reset();
    tell (activity);
}

juce::String Project::getQuitQuestion() const
{
    if (runningJob != nullptr)
        return runningJob->getQuitQuestion();
    return runningWork.has_value() ? runningWork->quitQuestion : juce::String();
}

void Project::stopForQuit()
{
    quitting = true;
    // A running job is abandoned, and running work is stopped when it provides a stop function.
    if (runningJob != nullptr)
        runningJob->abandon();
    if (runningWork.has_value() && runningWork->stop != nullptr)
        runningWork->stop();
}

//==================================================================================================
// The undoable actions report here, when they are performed, undone or redone.
void Project::itemsChanged()
{
    // Each undoable change, including an undo or redo, tells the master that the disc changed.
    master.discEdited();
    tell (discItems);
}

void Project::discTextsChanged()
{
    master.discEdited();
    tell (discTexts);
}

// A finished master that is changed must be made again.
void Project::edited()
{
    // A master that has reached the test CD stage keeps its stage.
    if (stage == ProjectStage::finished)
        restoreStage (ProjectStage::editing, testCdBurned);
}

void Project::tell (int changes)
{
    // A listener may go while it is told: each is told only while it listens.
    const auto toldNow = listeners;
    for (auto* listener : toldNow)
        if (listeners.contains (listener))
            listener->projectChanged (*this, changes);
}
