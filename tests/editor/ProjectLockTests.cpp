#include "editor/ProjectSteps.h"
#include "formats/ProjectFile.h"

#include "cli/TavloProcess.h"
#include "support/MainScreenFixture.h"

namespace
{
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

const juce::String burnedRefusal { "Error!: A test CD has been burned from this master, so it can not be changed. To "
                                   "change it, choose \"Edit Again\" in the File menu." };
const juce::String editAgainQuestion { "Change the master again?\n\nThe test CD burned from it will no longer count as "
                                       "proofed: burn and listen to a new test CD before you upload the master." };

// A project's stage is a rule of the project: whatever a view shows, an edit of a locked master is
// refused where it changes the disc.
class ProjectLock : public ShownMainScreenFixture
{
protected:
    void command (int id)
    {
        screen->getCommands().perform (Invocation (id));
        TestHelpers::pumpMessages (30);
    }

    bool commandActive (int id)
    {
        juce::ApplicationCommandInfo info (id);
        screen->getCommands().getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // A project of two tracks saved by an earlier run in the stage given.
    void writeProject (ProjectStage stage, bool testCd)
    {
        CDItem saved;
        DiscFixtures::addFiles (saved, { DiscFixtures::makeWav (folder.get(), "a.wav", 588 * 400, 1),
                                         DiscFixtures::makeWav (folder.get(), "b.wav", 588 * 500, 2) });
        saved.title = "Album";
        saved.getTrackStart (1)->title = "Song";
        ASSERT_TRUE (ProjectFile::save (projectFile, saved, { 0, "AB12345", 2, "a@b.example", testCd, stage }));
        savedBytes = projectFile.loadFileAsString();
    }

    void openProject()
    {
        ui.answerFiles ({ projectFile });
        command (MainCommands::openProjectCommand);
    }

    // The disc as a user sees it: the disc's texts and every row's numbers, length, file and texts.
    juce::StringArray shown()
    {
        juce::StringArray rows { disc().title, disc().performer, disc().mcn };
        for (const auto* i : disc().items)
            rows.add (juce::String (i->trackNumber) + "." + juce::String (i->indexNumber) + " "
                      + juce::String (i->duration.getTimeInFrames()) + " " + i->fileName + " " + i->title + " "
                      + i->isrc);
        return rows;
    }

    const juce::File projectFile = folder / "locked.tavlo";
    juce::String savedBytes;
};
} // namespace

// The cell editor, a drop, the context menu, Load Files, the disc fields, undo and the command line
// beside the window: none changes a project reopened after its test CD, and a cell typed for the
// project before commits into neither.
TEST_F (ProjectLock, AReopenedLockedProjectTakesNoEditFromAnyView)
{
    writeProject (ProjectStage::testCdBurned, true);
    auto& s = openShown();
    loadFiles (makeFiles ({ 300, 300, 300 }));

    // A title typed into the open project, whose cell still has the focus when the locked one opens.
    auto* typed = cell (1, CustomGridModel::titleColumn);
    focus (*typed);
    typed->selectAll();
    typed->insertTextAtCaret ("Typed before");
    ui.answerAlert (2); // "Don't Save"
    openProject();
    focus (s);
    TestHelpers::pumpMessages (10);

    const auto reopened = shown();
    ASSERT_EQ (reopened[0], "Album");
    EXPECT_EQ (s.getProject().getStage(), ProjectStage::testCdBurned);
    EXPECT_FALSE (reopened.joinIntoString ("|").contains ("Typed before"));
    ui.clear();

    // A cell built before the lock was shown takes a text: leaving it commits nothing.
    edit (1, CustomGridModel::titleColumn, "Late title"); // track 1's title
    drop ({ 3, 4 }, 0);
    cell (1, CustomGridModel::trackColumn)->performMenuItem (TableEditor::addIndexPointItem);
    cell (1, CustomGridModel::trackColumn)->performMenuItem (TableEditor::deleteIndexItem);
    s.getSteps().stepOne (makeFiles ({ 200 }));
    s.getAlbumTitleEditor().setText ("Late album", false);
    focus (s.getAlbumTitleEditor());
    focus (s);
    TestHelpers::pumpMessages (10);
    juce::StringArray refusals;
    for (int i = 0; i < 6; ++i)
        refusals.add (burnedRefusal);
    EXPECT_EQ (ui.getSummaries(), refusals);

    EXPECT_EQ (shown(), reopened);
    EXPECT_EQ (s.getAlbumTitleEditor().getText(), "Album");
    EXPECT_FALSE (s.getProject().undo());
    EXPECT_FALSE (commandActive (MainCommands::undoCommand));
    EXPECT_FALSE (s.getStartButton().isEnabled());
    EXPECT_FALSE (s.getBurnButton().isEnabled());
    EXPECT_TRUE (s.getAlbumTitleEditor().isReadOnly());
    EXPECT_FALSE (s.getDocument().hasChanged());
    command (MainCommands::saveProjectCommand);
    EXPECT_EQ (projectFile.loadFileAsString(), savedBytes);

    const auto home = folder / "home";
    ASSERT_TRUE (home.createDirectory().wasOk());
    const auto typedInAScript =
        TavloProcess::run ({ "set", projectFile.getFullPathName(), "disc.title=Late album" }, home);
    EXPECT_EQ (typedInAScript.exitCode, 1);
    EXPECT_EQ (typedInAScript.err, "error:" + burnedRefusal.fromFirstOccurrenceOf ("Error!:", false, false) + "\n");
    EXPECT_EQ (projectFile.loadFileAsString(), savedBytes);
}

// "Edit Again" names what is lost and, agreed to, makes the master editable again; a delivered
// master stays as it went to the plant.
TEST_F (ProjectLock, EditAgainUnlocksAMasterProofedByItsTestCdButNotADeliveredOne)
{
    writeProject (ProjectStage::testCdBurned, true);
    auto& s = openShown();
    openProject();
    ASSERT_TRUE (commandActive (MainCommands::editAgainCommand));

    ui.clear();
    ui.answerOkCancel (false);
    command (MainCommands::editAgainCommand);
    const auto questions = ui.getCalls ("question");
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].title, "Edit Again");
    EXPECT_EQ (questions[0].text, editAgainQuestion);
    EXPECT_EQ (questions[0].buttons, (juce::StringArray { "Edit Again", "Cancel" }));
    EXPECT_EQ (s.getProject().getStage(), ProjectStage::testCdBurned);

    ui.answerOkCancel (true);
    command (MainCommands::editAgainCommand);
    EXPECT_EQ (s.getProject().getStage(), ProjectStage::editing);
    EXPECT_FALSE (s.getProject().hasTestCd());
    EXPECT_FALSE (commandActive (MainCommands::editAgainCommand));
    EXPECT_TRUE (s.getStartButton().isEnabled());
    EXPECT_TRUE (s.getBurnButton().isEnabled());
    EXPECT_TRUE (s.getRecommendLink().isEnabled());
    EXPECT_FALSE (s.getAlbumTitleEditor().isReadOnly());
    EXPECT_TRUE (s.getDocument().hasChanged());

    // The table and undo work again.
    const auto row = 1 + disc().items.indexOf (disc().getTrackStart (1)); // the pregap is row 0
    edit (row, CustomGridModel::titleColumn, "New title");
    EXPECT_EQ (disc().getTrackStart (1)->title, "New title");
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Change CD text title data" }));
    EXPECT_TRUE (s.getProject().undo());
    EXPECT_EQ (disc().getTrackStart (1)->title, "Song");
    EXPECT_EQ (ui.getCalls ("message").size(), 0u);

    // Saved, the project keeps that it can be changed.
    command (MainCommands::saveProjectCommand);
    CDItem reread;
    ProjectState state;
    ASSERT_TRUE (ProjectFile::open (projectFile, reread, state));
    EXPECT_EQ (state.stage, ProjectStage::editing);
    EXPECT_FALSE (state.testCdBurned);

    // A delivered master is not made editable again.
    writeProject (ProjectStage::delivered, true);
    openProject();
    EXPECT_FALSE (commandActive (MainCommands::editAgainCommand));
    ui.clear();
    EXPECT_FALSE (s.getProject().editAgain());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ({ "Error!: This master has been delivered to the plant, so it can "
                                                       "not be changed. To deliver a corrected master, start a new "
                                                       "project." }));
    EXPECT_EQ (s.getProject().getStage(), ProjectStage::delivered);
}

// Edit Again after a test CD of this run: the table holds the customer's files again instead of the
// master made from them, which goes.
TEST_F (ProjectLock, EditAgainPutsTheSourcesBackAndRemovesTheMasterMade)
{
    auto& s = openShown();
    loadFiles (makeFiles ({ 400, 500 }));
    const auto sources = shown();
    ASSERT_TRUE (s.getProject().finishProject());
    EXPECT_EQ (s.getProject().getStage(), ProjectStage::finished);
    const auto master = s.getProject().getMaster().getExportFolder();
    ASSERT_TRUE (master.isDirectory());
    EXPECT_EQ (disc().items[1]->fileName, "IMAGE.DAT");
    ASSERT_TRUE (s.getProject().recordTestCd()); // as the burn step records a burned test CD
    EXPECT_TRUE (s.getProject().isLocked());

    ui.clear();
    ui.answerOkCancel (true);
    command (MainCommands::editAgainCommand);
    EXPECT_EQ (shown(), sources);
    EXPECT_FALSE (master.exists());
    EXPECT_EQ (s.getProject().getMaster().getDiscAsMade(), nullptr);
    EXPECT_TRUE (undoNames().isEmpty());
    EXPECT_TRUE (s.getStartButton().isEnabled());
    EXPECT_EQ (ui.getCalls ("message").size(), 0u);
}

// Opening the burn window and leaving it with Exit burns nothing and leaves step 1 as it was.
TEST_F (ProjectLock, ExitInTheBurnWindowLeavesLoadFilesAvailable)
{
    auto& s = openShown();
    loadFiles (makeFiles ({ 400 }));
    ui.clear();
    goOnAtPreflight();
    click (s.getBurnButton());
    EXPECT_EQ (ui.getCalls ("dialog").back().title, "Burn CD");
    EXPECT_FALSE (s.getProject().hasTestCd());
    EXPECT_TRUE (s.getStartButton().isEnabled());
    EXPECT_TRUE (s.getBurnButton().isEnabled());
    EXPECT_FALSE (s.getProject().isLocked());
}
