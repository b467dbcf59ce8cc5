#pragma once

#include "app/Job.h"
#include "disc/CDItem.h"
#include "disc/DiscView.h"
#include "editor/ProjectMaster.h"
#include "editor/ProjectRules.h"
#include "editor/StudioMaster.h"
#include "upload/ClientInformation.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

class Project;

// What changed in a project, for its views.
enum ProjectChange
{
    discItems = 1,
    discTexts = 2,
    wholeDisc = 4, // another disc, or the same read back from its master
    projectState = 8, // the stage, the test CD, the kind of master, the client or the approval
    activity = 32 // a job started or ended
};

// A view of a project: told on the message thread after every change.
class ProjectListener
{
public:
    virtual ~ProjectListener() = default;
    virtual void projectChanged (Project&, int changes) = 0;
    // The check of the disc is about to ask about the MCN's check digit.
    virtual void mcnCheckDigitQuestioned() {}
};

// One change of the disc, undone as a whole: the only way to change a project's disc. It exists
// only when the project allows the change; the changes it performs go into one undo transaction
// named when the first of them is performed.
class DiscEdit
{
public:
    DiscEdit (DiscEdit&& other) noexcept;
    DiscEdit& operator= (DiscEdit&& other) noexcept;
    ~DiscEdit();

    // The disc, to change while the edit lasts.
    CDItem& disc();
    // What the undoable actions tell of their changes.
    DiscView* view();
    // Performs the action as part of this edit; the first begins its transaction.
    bool perform (juce::UndoableAction* action);
    // Names the edit's transaction, as the undo history shows it.
    void rename (const juce::String& name);

private:
    friend class Project;
    DiscEdit (Project& owner, const juce::String& name);
    void finish();

    Project* project;
    juce::String transactionName;
    bool transactionBegun = false;

    JUCE_DECLARE_NON_COPYABLE (DiscEdit)
};

// A project: the disc with its undo history, the kind of master, the client, how far the work has
// gone, the master made from it or the studio's master it is, and the job that runs for it. Its rules (ProjectRules) are kept here, by the operations themselves:
// no view can change the disc but through beginEdit(), which refuses what the stage forbids.
// Message thread only.
class Project : public JobStarter, private DiscView
{
public:
    // Whose the scratch audio file is (a CD copied in the window keeps its audio there until the
    // project is finished): the window's project owns it; a project of the command line, which runs
    // beside the window, leaves it alone.
    enum class ScratchAudio
    {
        owned,
        leftAlone
    };

    explicit Project (MasterType type = MasterType::files, ScratchAudio scratch = ScratchAudio::owned);
    ~Project() override;

    MasterType getMasterType() const { return masterType; }
    void setMasterType (MasterType type);
    ProjectStage getStage() const { return stage; }
    bool hasTestCd() const { return testCdBurned; }
    // Whether the master is kept as it is: a test CD was burned or it was delivered, or it is a
    // studio's image.
    bool isLocked() const;

    const ClientDetails& getClient() const { return client; }
    void setClient (const ClientDetails& details);
    // The client's approval, as recorded.
    const std::optional<ClientApproval>& getApproval() const { return approval; }
    void setApproval (std::optional<ClientApproval> recorded);
    // What a project file keeps besides the disc.
    ProjectState getState() const;

    ProjectMaster& getMaster() { return master; }
    const ProjectMaster& getMaster() const { return master; }
    StudioMaster& getStudioMaster() { return studio; }
    const StudioMaster& getStudioMaster() const { return studio; }

    const CDItem& getDisc() const { return disc; }
    // The disc as a whole, for the operations that replace it (a new, opened or copied project, a
    // master read back after its export); they call discReplaced() afterwards. Edits go through
    // beginEdit().
    CDItem& getDiscToReplace() { return disc; }
    // The disc is another one now: its undo history goes, and cells typed for the old one are stale.
    void discReplaced();
    // An empty disc, for a project started anew.
    void clearDisc();
    // A copy of the disc given.
    void showDisc (const CDItem& shown);
    // The disc was replaced as a whole through getDiscToReplace(): the views show it.
    void discShown() { tell (wholeDisc); }

    // The project as a whole: a new one of the same kind of master, or one opened or recovered.
    void newProject();
    // Another disc for the same client (a CD about to be copied): the master made before, the
    // studio's image, the approval and the stage go.
    void startAnew();
    void restore (const CDItem& opened, const ProjectState& state);
    // Opens a studio's DDP image (the one the user chooses when no folder is given) as the master
    // of a project started anew; false when none was opened.
    bool openStudioMaster (const juce::File& folder = {});
    // DiscCheck of the disc; the listeners hear of a questioned MCN check digit first.
    int checkDisc (UserInteraction& ui = UserInteraction::current());
    // Checks the disc and makes the master (ProjectMaster::finish).
    bool finishProject (UserInteraction& ui = UserInteraction::current()) { return master.finish (ui); }
    // A studio's image goes out only when its checksums allow; a master of this program is checked
    // when it is finished.
    bool mayDeliverMaster();

    // Where the masters are made, and the scratch audio that goes with the project.
    static juce::File getTemporaryFolder();
    static juce::File getScratchAudioFile();
    // Changes whenever the disc is replaced.
    juce::uint32 getGeneration() const { return generation; }

    // Rules.
    ProjectSituation getSituation() const;
    juce::String refusal (ProjectOperation operation) const;
    bool isAllowed (ProjectOperation operation) const { return refusal (operation).isEmpty(); }
    // Whether the operation is allowed once the preview has stopped, as the steps stop it.
    bool allowsOnceStopped (ProjectOperation operation) const;
    // Whether the operation is allowed now; if not the user is told why.
    bool check (ProjectOperation operation, UserInteraction& ui = UserInteraction::current()) const;

    // Edits.
    std::optional<DiscEdit> beginEdit (const juce::String& transactionName,
                                       UserInteraction& ui = UserInteraction::current());
    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();
    void clearUndoHistory() { undoManager.clearUndoHistory(); }
    juce::StringArray getUndoDescriptions() const { return undoManager.getUndoDescriptions(); }
    void setPreviewPlaying (bool playing);

    // Stages. A project read from a file or started anew takes the stage it was in.
    void restoreStage (ProjectStage newStage, bool testCd);
    // The master was made and checked.
    void recordFinished();
    // A test CD was burned from the master: it is locked until the user edits it again.
    bool recordTestCd();
    // The plant has the master and has been told.
    void recordDelivery();
    // Asks, and makes a master locked by its test CD editable again; the test CD no longer counts,
    // the table holds the disc as made from its sources again, and the master made from it goes.
    bool editAgain (UserInteraction& ui = UserInteraction::current());

    // Jobs: one at a time, none while quitting.
    bool startJob (Job& job) override;
    void jobEnded (Job& job) override;
    Job* getRunningJob() const { return runningJob; }

    // Work that runs on a thread of its own outside a job (a drive window's burn or copy): for the
    // rules and for quitting it counts as a running job. stop() asks it to end for quitting.
    struct Work
    {
        juce::String activity, quitQuestion;
        std::function<void()> stop;
    };
    void workStarted (Work work);
    void workEnded();

    // What quitting now would stop, as the question to the user; empty while nothing runs.
    juce::String getQuitQuestion() const;
    // Stops what runs without a word more from it; from now on every operation is refused.
    void stopForQuit();
    bool isQuitting() const { return quitting; }

    void addListener (ProjectListener* listener) { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (ProjectListener* listener) { listeners.removeAllInstancesOf (listener); }

private:
    friend class DiscEdit;
    friend class ProjectMaster;
    void itemsChanged() override;
    void discTextsChanged() override;
    void edited();
    void tell (int changes);
    void discardScratchAudio() const;

    CDItem disc;
    juce::UndoManager undoManager { 30000, 30 };
    MasterType masterType;
    const ScratchAudio scratchAudio;
    ClientDetails client;
    std::optional<ClientApproval> approval;
    ProjectStage stage = ProjectStage::editing;
    bool testCdBurned = false;
    bool previewPlaying = false;
    bool quitting = false;
    Job* runningJob = nullptr;
    std::optional<Work> runningWork;
    juce::uint32 generation = 0;
    juce::Array<ProjectListener*> listeners;
    ProjectMaster master { *this };
    StudioMaster studio { *this };

    JUCE_DECLARE_NON_COPYABLE (Project)
};
