/*
 * Tests the project document behind the main screen: saving and opening .tavlo files, the window
 * title, the save-changes question before work is replaced, dropped files, recent projects, the
 * recovery file, and finished masters kept with their sources. The ProjectDocumentTest fixture
 * runs commands through the screen's command manager and then pumps the message loop. table()
 * gives a snapshot of what the user sees, so the state before and after an action can be compared
 * line by line. Tests queue scripted answers on ui before the action that asks; they often reset
 * screen and build a new MainComponent to stand for a later run.
 */
#include "disc/UndoableActions.h"
#include "formats/DDPCipher.h"
#include "formats/DDPRecords.h"
#include "formats/RecoveryFile.h"

#include "support/MainScreenFixture.h"

namespace
{
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

class ProjectDocumentTest : public MainScreenFixture
{
protected:
    void command (int id)
    {
        // Pumps the message loop after the command, so work it posts runs before the test checks.
        screen->getCommands().perform (Invocation (id));
        TestHelpers::pumpMessages (30);
    }

    // What a user sees of the disc: every row's numbers, file and texts, and the disc's texts.
    juce::StringArray table()
    {
        // The disc's title, performer and MCN lead the snapshot; then each row adds "track.index
        // frames file title isrc". For example, track 1 index 1 gives "1.1 ...".
        juce::StringArray rows { disc().title, disc().performer, disc().mcn };
        for (int row = 0; row < disc().getItemSize(); ++row)
        {
            const auto& i = *disc().getItem (row);
            rows.add (juce::String (i.trackNumber) + "." + juce::String (i.indexNumber) + " "
                      + juce::String (i.duration.getTimeInFrames()) + " " + i.fileName + " " + i.title + " " + i.isrc);
        }
        return rows;
    }

    static AlertReply answer (int result)
    {
        // A reply to the save-changes alert: in these tests, 0 stands for Cancel, 1 for Save and 2
        // for Don't Save.
        AlertReply reply;
        reply.result = result;
        return reply;
    }

    // The name the save chooser is answered with; the first test answers "album" without the
    // extension and expects this file.
    juce::File projectFile = folder / "album.tavlo";
};

// The summary of the question for a project never saved; a saved project's name replaces
// "Untitled", as the drop test shows.
const juce::String saveQuestion =
    "Save Changes: Do you want to save the changes to the project \"Untitled\"?\n\nYour changes will be lost if you "
    "don't save them.";

TEST_F (ProjectDocumentTest, SavedWorkReopensWithItsStateAndTheTitleShowsChanges)
{
    auto& s = open();
    // Nothing loaded, so the title carries no project name.
    EXPECT_EQ (s.getDocument().getWindowTitle ("App"), "App");
    loadFiles (makeFiles ({ 400, 500 }));
    s.getProject().getDiscToReplace().title = "Album";
    s.getProject().getDiscToReplace().items[1]->isrc = "USS1Z9900002";
    // Loaded work with no file shows "Untitled" and the changed mark "*".
    EXPECT_EQ (s.getDocument().getWindowTitle ("App"), "App - Untitled *");

    ui.answerFiles ({ folder / "album" }); // the extension is added
    command (MainCommands::saveProjectCommand);
    ASSERT_TRUE (projectFile.existsAsFile());
    // Save on a project with no file falls through to the save-as chooser.
    EXPECT_EQ (ui.getCalls ("save").back().title, "Save the project as...");
    // After the save, the title shows the file's name without its extension and without "*".
    EXPECT_EQ (s.getDocument().getWindowTitle ("App"), "App - album");
    const auto saved = table();

    // A second screen, as in a later run.
    screen.reset();
    ui.clear();
    open();
    ui.answerFiles ({ projectFile });
    command (MainCommands::openProjectCommand);
    EXPECT_EQ (table(), saved);
    // The job number was given in lower case with "-2"; the project stores it upper-cased, and the
    // suffix becomes the server number.
    EXPECT_EQ (screen->getProject().getClient().jobNumber, "AB12345");
    EXPECT_EQ (screen->getProject().getClient().serverNumber, 2);
    EXPECT_TRUE (screen->getBurnButton().isEnabled());
    EXPECT_TRUE (screen->getUploadButton().isEnabled());
    EXPECT_EQ (screen->getAlbumTitleEditor().getText(), "Album");
    EXPECT_EQ (screen->getDocument().getWindowTitle ("App"), "App - album");
    // The undo history is not part of the saved project.
    EXPECT_FALSE (screen->getProject().canUndo());

    // Save writes to the same file without asking.
    screen->getProject().getDiscToReplace().performer = "Band";
    // changed() marks the document dirty after a direct edit to the disc.
    screen->getDocument().changed();
    command (MainCommands::saveProjectCommand);
    // The file on disk carries the new performer, so the same file was written.
    EXPECT_TRUE (projectFile.loadFileAsString().contains ("performer=\"Band\""));
    EXPECT_EQ (ui.unansweredCount(), 0);
}

TEST_F (ProjectDocumentTest, ChangedWorkIsNeverReplacedWithoutAsking)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400 }));
    const auto loaded = table();

    // Cancel keeps everything.
    ui.clear();
    // Cancel (0).
    ui.answerAlert (answer (0));
    command (MainCommands::newProjectCommand);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (saveQuestion));
    EXPECT_EQ (ui.getCalls ("alert")[0].buttons, juce::StringArray ({ "Save", "Don't Save", "Cancel" }));
    // The table is unchanged: Cancel kept the loaded work.
    EXPECT_EQ (table(), loaded);

    // Open asks the same; Save with a cancelled chooser keeps everything too.
    ui.answerAlert (answer (1));
    // Save (1), then an empty answer, which cancels the chooser, so nothing is replaced.
    ui.answerFiles ({});
    command (MainCommands::openProjectCommand);
    EXPECT_EQ (table(), loaded);

    // Don't Save starts an empty project, client details and all.
    ui.answerAlert (answer (2));
    command (MainCommands::newProjectCommand);
    EXPECT_TRUE (s.getDisc().items.isEmpty());
    // The client details are cleared along with the table.
    EXPECT_TRUE (s.getProject().getClient().jobNumber.isEmpty());
    EXPECT_FALSE (s.getBurnButton().isEnabled());
    EXPECT_EQ (s.getDocument().getWindowTitle ("App"), "App");

    // Unchanged work is replaced without a question.
    ui.clear();
    // With nothing changed since the new project, no question is asked.
    command (MainCommands::newProjectCommand);
    EXPECT_TRUE (ui.getSummaries().isEmpty());
}

TEST_F (ProjectDocumentTest, AskingAgainForClientDetailsNeverDiscardsTheTable)
{
    auto& s = open();
    // A job number without "-N" leaves the details incomplete: every Load Files asks again.
    ui.answerAlert (clientReply ("ab12345", "someone@example.com"));
    loadFiles (makeFiles ({ 400 }), 2.0, false);
    ASSERT_EQ (s.getDisc().items.size(), 1);
    s.getProject().getDiscToReplace().title = "Typed";

    // With "-3", the details are complete and the second load goes on.
    ui.answerAlert (clientReply ("ab12345-3", "someone@example.com"));
    loadFiles (makeFiles ({ 500 }), 2.0, false);
    // The typed title survives, because the client question did not reset the disc.
    EXPECT_EQ (s.getDisc().title, "Typed");
    EXPECT_EQ (s.getDisc().items.size(), 3); // the first file, the pause and the second file
    EXPECT_EQ (s.getProject().getClient().serverNumber, 3);
    // One undo entry per load, and none for asking the details.
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Add file(s)", "Add file(s)" }));
}

TEST_F (ProjectDocumentTest, AnAudioCDMasterAsksBeforeACopyReplacesChangedWork)
{
    auto& s = open (1);
    ui.clear();
    s.getProject().getDiscToReplace().title = "Typed";
    s.getDocument().changed();

    // Cancel (0): the copy from the audio CD master must not replace the typed title.
    ui.answerAlert (answer (0));
    click (s.getStartButton());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (saveQuestion));
    EXPECT_EQ (s.getDisc().title, "Typed");
}

TEST_F (ProjectDocumentTest, DroppedFilesAreAddedOrOpened)
{
    auto& s = open();
    // Answers for the load that the drop starts: client details, then the slider.
    ui.answerAlert (clientReply ("ab12345-2", "someone@example.com"));
    ui.answerAlert (sliderReply (2.0));
    const auto dropped = folder / "dropped";
    dropped.createDirectory();
    DiscFixtures::makeWav (dropped, "b.wav", 588 * 300, 1);
    // a.wav is written second but comes first in the table, so the folder's files are added in
    // name order.
    DiscFixtures::makeWav (dropped, "a.wav", 588 * 300, 2);
    s.filesDropped ({ dropped.getFullPathName() }, 0, 0);
    TestHelpers::pumpMessages (30);
    // Three items: a.wav, the pause, and b.wav.
    ASSERT_EQ (s.getDisc().items.size(), 3);
    EXPECT_EQ (s.getDisc().items[0]->fileName, "a.wav");
    // A dropped folder needs no file chooser.
    EXPECT_EQ (ui.getCalls ("files").size(), 0u);

    // A project file dropped opens, after the question about the changed work.
    ui.answerFiles ({ projectFile });
    command (MainCommands::saveProjectAsCommand);
    ui.clear();
    s.getProject().getDiscToReplace().title = "Changed";
    s.getDocument().changed();
    // Don't Save (2): the changed title is dropped, and the saved project opens.
    ui.answerAlert (answer (2));
    s.filesDropped ({ projectFile.getFullPathName() }, 0, 0);
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ("Save Changes: Do you want to save the changes to the project "
                                  "\"album\"?\n\nYour changes will be lost if you don't save them."));
    // The file was saved before the title changed, so it reopens with no title.
    EXPECT_TRUE (s.getDisc().title.isEmpty());
    EXPECT_EQ (s.getDisc().items.size(), 3);

    // A DDP image folder dropped (here the master's own) opens as a new project of a DDP image.
    ASSERT_TRUE (s.getProject().finishProject());
    const auto image = s.getProject().getMaster().getExportFolder();
    const auto kept = folder / "image";
    ASSERT_TRUE (image.copyDirectoryTo (kept));
    s.filesDropped ({ kept.getFullPathName() }, 0, 0);
    ASSERT_FALSE (s.getDisc().items.isEmpty());
    // The rows point into the dropped copy, not into the export folder.
    EXPECT_EQ (s.getDisc().items[0]->folder, kept.getFullPathName());
    EXPECT_EQ ((int) s.getProject().getMasterType(), (int) MasterType::ddpImage);
    // A DDP image opens as a new project with no file of its own.
    EXPECT_EQ (s.getDocument().getFile(), juce::File());
}

// A drop that holds something else besides is not ignored: the files that cannot be opened are
// named, the audio files are added.
TEST_F (ProjectDocumentTest, ADroppedFileThatCannotBeOpenedIsNamed)
{
    auto& s = open();
    const auto notes = folder / "notes.txt";
    notes.replaceWithText ("liner notes");
    // A text file is still accepted for the drag, so the drop is handled and the file can be
    // named.
    EXPECT_TRUE (s.isInterestedInFileDrag ({ notes.getFullPathName() }));

    ui.answerAlert (clientReply ("ab12345-2", "someone@example.com"));
    ui.answerAlert (sliderReply (2.0));
    const auto wav = DiscFixtures::makeWav (folder.get(), "a.wav", 588 * 300, 1);
    s.filesDropped ({ notes.getFullPathName(), wav.getFullPathName() }, 0, 0);
    TestHelpers::pumpMessages (30);
    // The audio file is added even though the other file cannot be opened.
    ASSERT_FALSE (ui.getCalls ("message").empty());
    EXPECT_EQ (ui.getCalls ("message")[0].summary(),
               "Error!: The file notes.txt cannot be opened here: drop a project (.tavlo), the folder of a DDP image, "
               "or audio files (WAV, AIFF or FLAC).");
    EXPECT_EQ (s.getDisc().items.size(), 1);
}

// A project can be opened from the master type question, which it then answers itself.
TEST_F (ProjectDocumentTest, TheMasterTypeQuestionOpensAProject)
{
    open();
    loadFiles (makeFiles ({ 400 }));
    ui.answerFiles ({ projectFile });
    command (MainCommands::saveProjectAsCommand);
    // No screen exists when the new one is built, so the master type question comes at its start.
    screen.reset();
    ui.clear();

    ui.answerAlert (3); // "Open Project...", then Cancel in the chooser
    ui.answerFiles ({});
    ui.answerAlert (3); // "Open Project..." again, and the project chosen
    ui.answerFiles ({ projectFile });
    // The constructor runs the queued answers: the first chooser is cancelled, and the question is
    // asked again.
    screen = std::make_unique<MainComponent> (nullptr);
    // Two alerts show that the question came back after the cancelled chooser.
    EXPECT_EQ (ui.getCalls ("alert").size(), 2u);
    EXPECT_EQ (ui.getCalls ("files").back().title, "Open a project...");
    EXPECT_EQ (screen->getDocument().getFile(), projectFile);
    EXPECT_EQ (screen->getDisc().items.size(), 1);
    EXPECT_EQ (screen->getProject().getClient().jobNumber, "AB12345");
}

// Projects opened or saved are offered again, newest first, in a later run; every chooser starts
// in the folder the user chose from last.
TEST_F (ProjectDocumentTest, RecentProjectsAndTheLastFolderAreKept)
{
    open();
    loadFiles (makeFiles ({ 400 }));
    const auto albums = folder / "albums";
    albums.createDirectory();
    // Two saves into the same folder, "second" last.
    ui.answerFiles ({ albums.getChildFile ("first") });
    command (MainCommands::saveProjectAsCommand);
    ui.answerFiles ({ albums.getChildFile ("second") });
    command (MainCommands::saveProjectAsCommand);

    // A cancelled open still shows where the chooser started: the folder used last.
    ui.answerFiles ({});
    command (MainCommands::openProjectCommand);
    EXPECT_EQ (ui.getCalls ("files").back().location, albums);

    screen.reset();
    ui.clear();
    open();
    auto& recent = screen->getDocument().getRecentProjects();
    // Both saved projects are offered in the later run, newest first.
    ASSERT_EQ (recent.getNumFiles(), 2);
    EXPECT_EQ (recent.getFile (0), albums.getChildFile ("second.tavlo"));
    EXPECT_EQ (recent.getFile (1), albums.getChildFile ("first.tavlo"));

    // recentProjectBaseId + 1 is the menu item of the second recent file, first.tavlo.
    screen->getCommands().menuItemSelected (MainCommands::recentProjectBaseId + 1, 0);
    EXPECT_EQ (screen->getDocument().getFile(), albums.getChildFile ("first.tavlo"));
    EXPECT_EQ (screen->getDisc().items.size(), 1);
    // Opening a recent project moves it to the front.
    EXPECT_EQ (recent.getFile (0), albums.getChildFile ("first.tavlo"));
}

TEST_F (ProjectDocumentTest, TheRecoveryFileFollowsTheEditsAndGoesAtACleanClose)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400 }));
    s.getProject().getDiscToReplace().title = "Survivor";
    s.getDocument().changed();

    const auto recovery = RecoveryFile::defaultLocation();
    // The recovery file is written in the background; waits until it holds the new title.
    ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return recovery.loadFileAsString().contains ("Survivor"); }, 10000));

    // What a crash leaves behind is offered at the next start.
    const auto leftBehind = folder / "left.tavlo";
    // Copied aside because a clean close deletes the recovery file, as the next check shows.
    ASSERT_TRUE (recovery.copyFileTo (leftBehind));
    screen.reset();
    EXPECT_FALSE (recovery.exists());
    // Putting the file back makes the next start look like one after a crash.
    ASSERT_TRUE (leftBehind.copyFileTo (recovery));

    ui.clear();
    // OK answers the restore question.
    ui.answerOkCancel (true);
    screen = std::make_unique<MainComponent> (nullptr);
    ASSERT_EQ (ui.getCalls ("question").size(), 1u);
    EXPECT_EQ (ui.getCalls ("question")[0].title, "Restore Project");
    EXPECT_TRUE (ui.getCalls ("question")[0].text.startsWith (
        "The program was not closed properly.\n\nWould you like to restore the project you were working on at "));
    EXPECT_EQ (screen->getDisc().title, "Survivor");
    EXPECT_EQ (screen->getDisc().items.size(), 1);
    // Restored work counts as changed, because it is not saved in any project file.
    EXPECT_TRUE (screen->getDocument().hasChanged());
    EXPECT_TRUE (ui.getCalls ("alert").empty()); // no master type question
}

// The table shows the master exported into a temporary folder once it is finished; the project
// keeps the sources it was made from, and reopened in a later run makes the same master again.
TEST_F (ProjectDocumentTest, AFinishedProjectKeepsItsSourcesAndMakesTheSameMasterAgain)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 500 }));
    // Item 2 is the second file, after the pause between the two.
    s.getProject().getDiscToReplace().items[2]->title = "Title";
    const auto made = table();
    ASSERT_TRUE (s.getProject().finishProject());
    const auto firstImage = s.getProject().getMaster().getExportFolder().getChildFile ("IMAGE.DAT");
    // The finished table points at the master in the temporary export folder.
    ASSERT_EQ (s.getDisc().items[0]->folder, s.getProject().getMaster().getExportFolder().getFullPathName());
    const auto firstMd5 = juce::MD5 (firstImage).toHexString();
    s.getProject().restoreStage (ProjectStage::testCdBurned, true);

    ui.answerFiles ({ projectFile });
    command (MainCommands::saveProjectAsCommand);
    // The temporary export folder is not written into the project file; the project keeps its
    // sources.
    EXPECT_FALSE (
        projectFile.loadFileAsString().contains (s.getProject().getMaster().getExportFolder().getFullPathName()));

    screen.reset();
    // Closing the screen removes the temporary export.
    EXPECT_FALSE (firstImage.exists());
    ui.clear();
    open();
    ui.answerFiles ({ projectFile });
    command (MainCommands::openProjectCommand);
    EXPECT_EQ (table(), made);
    EXPECT_TRUE (screen->getProject().isLocked());
    ASSERT_TRUE (screen->getProject().finishProject());
    // The same MD5 shows that the master made again is identical to the first, byte for byte.
    EXPECT_EQ (juce::MD5 (screen->getProject().getMaster().getExportFolder().getChildFile ("IMAGE.DAT")).toHexString(),
               firstMd5);

    // Edited after finishing, the table itself is what is kept, and saving says what that means.
    screen->getProject().restoreStage (ProjectStage::editing, false);
    {
        // beginEdit gives an empty optional when editing is refused, so the test stops there.
        auto edit = screen->getProject().beginEdit ("Change CD text title data");
        ASSERT_TRUE (edit.has_value());
        auto& item = *edit->disc().items[2];
        auto changed = item;
        changed.title = "Other";
        edit->perform (new IndexItemChangeAction (&item, item, changed, edit->view()));
    }
    // An edit after finishing drops the disc as made, so the table itself is what gets saved.
    EXPECT_EQ (screen->getProject().getMaster().getDiscAsMade(), nullptr);
    ui.clear();
    command (MainCommands::saveProjectCommand);
    ASSERT_EQ (ui.getSummaries().size(), 1);
    EXPECT_TRUE (
        ui.getSummaries()[0].startsWith ("Warning!: The project was saved. Its audio is now the finished master"))
        << ui.getSummaries()[0];
}

TEST_F (ProjectDocumentTest, TheKeptMasterPassesMd5sumAndReadsBack)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 500 }));
    s.getProject().getDiscToReplace().items[2]->title = "Title";
    ASSERT_TRUE (s.getProject().finishProject());

    const auto kept = folder / "kept";
    kept.createDirectory();
    ui.clear();
    ui.answerFiles ({ kept });
    command (MainCommands::keepMasterCommand);
    // The chooser's summary comes first, then the report of the copy and its MD5 check.
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Choose a folder for the master...: ",
                                                     "Keep Master: The master was copied to " + kept.getFullPathName()
                                                         + " and checked against its MD5 file: every file is whole."));

    juce::String output;
    // md5sum checks the copy against its own MD5 file from inside the folder; an exit status of 0
    // means every listed file matches.
    EXPECT_EQ (TestHelpers::runTool (
                   { "sh", "-c", "cd '" + kept.getFullPathName() + "' && md5sum -c MD5-Checksum.md5" }, &output),
               0)
        << output;
    // The six files in the folder.
    EXPECT_EQ (kept.getNumberOfChildFiles (juce::File::findFiles), 6);

    // The control files are plain: enciphered with the run's key again, the set reads as the export does.
    for (const auto* name : { "DDPID", "DDPMS", "PQDESCR" })
        DiscFixtures::encipherInto (kept.getChildFile (name), kept.getChildFile (name).loadFileAsString(),
                                    s.getProject().getMaster().getCipher());
    CDItem reread;
    // importDDP takes a non-const pointer to the cipher, hence the const_cast.
    ASSERT_TRUE (reread.importDDP (kept, const_cast<juce::BlowFish*> (&s.getProject().getMaster().getCipher())));
    ASSERT_EQ (reread.items.size(), s.getDisc().items.size());
    // Every row's duration reads back equal to the table's.
    for (int i = 0; i < reread.items.size(); ++i)
        EXPECT_EQ (reread.items[i]->duration, s.getDisc().items[i]->duration);
}
} // namespace
