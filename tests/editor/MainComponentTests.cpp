/*
 * Drives the main screen through a fixture whose ui object records every dialog, question, message
 * and file request, and answers them from a queue. Each answer must be queued before the click or
 * edit that asks for it, because the screen reads answers in the order it asks. Tests read back
 * what was asked through getCalls and getSummaries, and compare the disc through two helpers:
 * fileNames and numbers, which flatten the item list. StoredSettings and TMPDIR outlive a single
 * test, so tests that change them set them back at the end.
 */
#include "app/StoredSettings.h"
#include "disc/UndoableActions.h"
#include "editor/ProjectEdits.h"
#include "formats/DDPCipher.h"

#include "drive/RipperDialog.h"

#include "support/CueImages.h"
#include "support/MainScreenFixture.h"

namespace
{
using MainScreen = MainScreenFixture;

// Gives the file name of each item in list order and leaves out items whose file name is empty,
// such as the pauses the tests below add. Tests can then compare the order of sources without
// counting pause rows.
juce::StringArray fileNames (const CDItem& disc)
{
    juce::StringArray names;
    for (auto* item : disc.items)
        if (item->fileName.isNotEmpty())
            names.add (item->fileName);
    return names;
}

// Gives one (track, index) pair per item in list order, pauses included as index 0, so a whole
// layout is checked in one comparison.
std::vector<std::pair<int, int>> numbers (const CDItem& disc)
{
    std::vector<std::pair<int, int>> result;
    for (auto* item : disc.items)
        result.emplace_back (item->trackNumber, item->indexNumber);
    return result;
}

// Each pass clears the recorded calls and builds a fresh screen. The reset at the end of the pass
// makes the next open ask for the master type again.
TEST_F (MainScreen, AsksForTheMasterTypeFirst)
{
    for (auto [type, label] : { std::pair { 1, "Copy CD" }, { 0, "Load Files" }, { 2, "Open DDP Image" } })
    {
        ui.clear();
        auto& s = open (type);

        const auto alerts = ui.getCalls ("alert");
        // Opening asks exactly one thing, the master type. Nothing else is asked before the first
        // click.
        ASSERT_EQ (alerts.size(), 1u);
        const auto& request = alerts[0].alert;
        EXPECT_EQ (request.title, "Master Type");
        EXPECT_EQ (request.icon, MessageIcon::question);
        ASSERT_TRUE (request.note.has_value());
        EXPECT_EQ (request.note->text, "Please specify what type of master you want to use as source.");
        EXPECT_EQ (request.note->height, 72);
        EXPECT_EQ (alerts[0].buttons,
                   juce::StringArray ({ "Audio CD (Physical Disc)", "Individual Files (Wav, Aiff or Flac)", "DDP image",
                                        "Open Project..." }));
        EXPECT_EQ (request.buttons[0].key, AlertButton::Key::none);

        // The master type is stored as the number of the chosen type.
        EXPECT_EQ ((int) s.getProject().getMasterType(), type);
        EXPECT_EQ (s.getStartButton().getButtonText(), label);
        EXPECT_EQ (s.getStartButton().getTooltip(), label);
        // Burning, uploading and the multi-disc switch stay off until the disc has audio.
        EXPECT_FALSE (s.getBurnButton().isEnabled());
        EXPECT_FALSE (s.getUploadButton().isEnabled());
        EXPECT_FALSE (s.getMultiDiscToggle().isEnabled());
        EXPECT_TRUE (s.getMcnEditor().isVisible()); // plants ask every customer for the UPC/EAN
        EXPECT_EQ (table().getNumRows(), 0);
        EXPECT_EQ (s.getTotalLengthLabel().getText(), "00:00:00");
        EXPECT_EQ (s.getRecommendLink().getTooltip(), "Click for more information");
        EXPECT_EQ (s.getStartButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff00863e));
        screen.reset();
    }
}

TEST_F (MainScreen, AFilesMasterAsksForTheClientOnceThenAddsToTheDisc)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 500 }));

    // Alert 0 is the master type. Alerts 1 and 2 come from the first click on the start button.
    const auto alerts = ui.getCalls ("alert");
    ASSERT_EQ (alerts.size(), 3u);
    EXPECT_EQ (alerts[1].title, "Client Information");
    EXPECT_EQ (alerts[2].title, "Pause");
    EXPECT_EQ (alerts[2].text, "Set the pause in seconds to add before the track(s)");
    EXPECT_EQ (alerts[2].buttons, juce::StringArray ({ "Ok", "Cancel" }));
    ASSERT_TRUE (alerts[2].alert.slider.has_value());
    EXPECT_EQ (alerts[2].alert.slider->value, 2.0); // "defaultpause" 150 frames
    EXPECT_EQ (alerts[2].alert.slider->maximum, 4.0);
    EXPECT_EQ (ui.getCalls ("files")[0].title, "Open one or more files...");
    EXPECT_EQ (ui.getCalls ("files")[0].text, "*.wav;*.aif;*.aiff;*.aifc;*.flac");

    EXPECT_EQ (s.getProject().getClient().jobNumber, "AB12345");
    EXPECT_EQ (s.getProject().getClient().serverNumber, 2);
    EXPECT_EQ (disc().items.size(), 3);
    EXPECT_TRUE (s.getBurnButton().isEnabled());
    EXPECT_TRUE (s.getUploadButton().isEnabled());
    EXPECT_TRUE (s.getMultiDiscToggle().isEnabled());
    // The table shows one row more than the disc's item list holds.
    EXPECT_EQ (table().getNumRows(), 4);
    EXPECT_EQ (s.getTotalLengthLabel().getText(), CDDuration (150 + 10 + 400 + 150 + 10 + 500).toString());

    // The next click goes straight to the pause and adds to the same disc.
    ui.clear();
    // The client is not asked again: the one alert counted below is the pause question.
    loadFiles (makeFiles ({ 300 }), 0.0, false);
    EXPECT_EQ (ui.getCalls ("alert").size(), 1u);
    EXPECT_EQ (disc().items.size(), 4); // no pause: "defaultpause" is 0 now
    EXPECT_EQ (StoredSettings::getInstance()->getProps().getValue ("defaultpause"), "0");
}

// The queued replies are taken one per showing of the client dialog. Each invalid reply makes the
// dialog come back, so the third reply is the one accepted.
TEST_F (MainScreen, TheClientInformationIsAskedUntilItIsValid)
{
    auto& s = open();
    ui.answerAlert (clientReply ("", "someone@example.com"));
    ui.answerAlert (clientReply ("ab12345", "not an address"));
    ui.answerAlert (clientReply ("  ab12345  ", "  Some.One@Example.COM "));
    ui.answerAlert (0); // the pause question, cancelled
    click (s.getStartButton());

    EXPECT_EQ (
        ui.getSummaries(),
        juce::StringArray ({ "Master Type: ", "Client Information: ", "Error!: Please enter a value in all fields.",
                             "Client Information: ", "Invalid email address!: Please enter a valid email address.",
                             "Client Information: ", "Pause: Set the pause in seconds to add before the track(s)" }));

    const auto dialog = ui.getCalls ("alert")[1].alert;
    EXPECT_EQ (dialog.icon, MessageIcon::question);
    ASSERT_EQ (dialog.textFields.size(), 2u);
    EXPECT_EQ (dialog.textFields[0].name, "jobsrv");
    EXPECT_EQ (dialog.textFields[0].label, "Job Number");
    EXPECT_EQ (dialog.textFields[1].name, "email");
    EXPECT_EQ (dialog.textFields[1].label, "Email Address");
    EXPECT_EQ (dialog.note->text,
               "If you do not know your Job Number, please contact your Orvane Inc. representative by phone or email.");
    EXPECT_EQ (dialog.note->width, 330);

    // The accepted reply is trimmed, the job number is upper-cased and the address is lower-cased.
    EXPECT_EQ (s.getProject().getClient().jobNumber, "AB12345");
    // The job number has no dash and disc count here, so the server number stays 0. The second
    // click below treats that as incomplete.
    EXPECT_EQ (s.getProject().getClient().serverNumber, 0);
    EXPECT_EQ (s.getProject().getClient().emailAddress, "some.one@example.com");
    // The address is kept in the settings and prefills the dialog the next time.
    EXPECT_EQ (StoredSettings::getInstance()->getProps().getValue ("email"), "some.one@example.com");
    EXPECT_TRUE (disc().items.isEmpty());

    // Without a server number the details are incomplete: the dialog comes again, with the
    // stored address.
    ui.clear();
    // This single queued answer ends the dialog that shows again. The count of one alert shows
    // that neither the master type nor the pause is asked after it.
    ui.answerAlert (0);
    click (s.getStartButton());
    ASSERT_EQ (ui.getCalls ("alert").size(), 1u);
    EXPECT_EQ (ui.getCalls ("alert")[0].alert.textFields[1].initialText, "some.one@example.com");
}

// A job number becomes a folder on the plant's server: what cannot name one folder is refused with
// the expected form, and the dialog comes back with what was typed.
TEST_F (MainScreen, AJobNumberMustNameOneFolder)
{
    auto& s = open();
    // The refused forms have a slash, a backslash, a leading dot, nothing before the dash, and a
    // tab inside.
    const juce::StringArray refused { "AB/777-2", "AB\\777-2", ".AB12345-2", "-2", juce::String ("AB\t12345-2") };
    for (const auto& typed : refused)
        ui.answerAlert (clientReply (typed, "someone@example.com"));
    // Answers the dialog that shows after the last refusal, which ends the loop with no job number
    // set.
    ui.answerAlert (0);
    click (s.getStartButton());

    const auto alerts = ui.getCalls ("alert");
    // So refused[i]'s reshown dialog is alert i + 2.
    ASSERT_EQ (alerts.size(), (size_t) refused.size() + 2); // the master type, then the dialogs
    const auto messages = ui.getCalls ("message");
    for (int i = 0; i < refused.size(); ++i)
    {
        // The message quotes the trimmed, upper-cased form, while the reshown dialog keeps the
        // text exactly as typed.
        EXPECT_EQ (messages[(size_t) i].summary(),
                   "Invalid job number!: \"" + refused[i].trim().toUpperCase()
                       + "\" cannot be a job number. Please enter it as letters and digits, a dash, the disc count "
                         "(for example AB12345-2).");
        EXPECT_EQ (alerts[(size_t) i + 2].alert.textFields[0].initialText, refused[i]);
        EXPECT_EQ (alerts[(size_t) i + 2].alert.textFields[1].initialText, "someone@example.com");
    }
    EXPECT_TRUE (s.getProject().getClient().jobNumber.isEmpty());
}

TEST_F (MainScreen, ACDMasterAsksEveryTimeAndStartsANewProject)
{
    // Type 1 is the CD master. Each click must ask for the client again before the copy dialog, as
    // the summaries below show twice.
    auto& s = open (1);
    for (int i = 0; i < 2; ++i)
    {
        ui.answerAlert (clientReply ("ab12345-2", "someone@example.com"));
        click (s.getStartButton());
    }

    EXPECT_EQ (ui.getSummaries(), juce::StringArray ({ "Master Type: ", "Client Information: ", "Copy CD: ",
                                                       "Client Information: ", "Copy CD: " }));
    // The copy dialog is given no scripted action here, so nothing is copied and burning stays
    // off.
    EXPECT_FALSE (s.getBurnButton().isEnabled());
}

TEST_F (MainScreen, CopyCDShowsTheCopiedDiscNumbered)
{
    const auto images = folder.get().getChildFile ("images");
    images.createDirectory();
    // Points the image recorder at a folder holding one cue image. The setting is removed at the
    // end so later tests do not see it.
    StoredSettings::getInstance()->getProps().setValue ("imagerecorderfolder", images.getFullPathName());
    CueImages::write (images, "album",
                      "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                      "    INDEX 00 00:13:25\n    INDEX 01 00:15:25\n",
                      2000);

    auto& s = open (1);
    ui.whileDialogIsOpen (
        [] (juce::Component& content)
        {
            auto& dialog = dynamic_cast<RipperDialog&> (content);
            auto& selector = dialog.getDriveSelector();
            // Chooses the selector's last entry and refreshes the device details before the copy
            // starts.
            selector.setSelectedItemIndex (selector.getNumItems() - 1, juce::sendNotificationSync);
            dialog.UpdateDeviceInformation();
            dialog.getStartButton().triggerClick();
            // Waits up to 60000 for the copy to finish and the dialog to go idle, then pumps more
            // messages before the dialog closes.
            TestHelpers::pumpUntil ([&] { return dialog.getJob().wasCopied() && dialog.isIdle(); }, 60000);
            TestHelpers::pumpMessages (300);
        });
    ui.answerAlert (clientReply ("ab12345-2", "someone@example.com"));
    click (s.getStartButton());

    // The cue's INDEX 00 of track 2 becomes its own pause row before index 1.
    ASSERT_EQ (numbers (disc()), (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 0 }, { 2, 1 } }));
    EXPECT_EQ (disc().items[0]->startTime, CDDuration (150));
    // Cue times are minutes:seconds:frames at 75 frames a second, and every start is 150 frames
    // later: 00:13:25 is 13 × 75 + 25 = 1000, stored as 1150.
    EXPECT_EQ (disc().items[1]->startTime, CDDuration (150 + 1000));
    EXPECT_EQ (disc().items[2]->startTime, CDDuration (150 + 1150));
    EXPECT_TRUE (s.getBurnButton().isEnabled());
    EXPECT_EQ (s.getTotalLengthLabel().getText(), CDDuration (2150).toString());
    StoredSettings::getInstance()->getProps().removeValue ("imagerecorderfolder");
}

// Each round answers the client dialog and the slider, then returns no files, so only the setting
// changes. The screen is rebuilt so the next round is asked again.
TEST_F (MainScreen, ThePauseQuestionStoresWholeSeconds)
{
    open();
    for (auto [seconds, stored] : { std::pair { 0.0, "0" }, { 4.0, "300" }, { 2.0, "150" } })
    {
        ui.answerAlert (clientReply ("ab12345-2", "someone@example.com"));
        ui.answerAlert (sliderReply (seconds));
        ui.answerFiles ({});
        click (screen->getStartButton());
        // The setting holds frames at 75 per second: 4.0 s is stored as 300 and 2.0 s as 150. The
        // last round leaves 150, the 2-second default read by the earlier test.
        EXPECT_EQ (StoredSettings::getInstance()->getProps().getValue ("defaultpause"), stored);
        screen.reset();
        open();
    }
}

TEST_F (MainScreen, FilesLandAfterTheSelectedTrackInNameOrder)
{
    open();
    const auto first = makeFiles ({ 400, 400, 400 }); // tracks 1, 2, 3
    loadFiles (first);
    ASSERT_EQ (numbers (disc()),
               (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 0 }, { 2, 1 }, { 3, 0 }, { 3, 1 } }));

    // With a row of track 2 selected, the files go after track 2's last item, sorted by name.
    auto b = DiscFixtures::makeWav (folder.get(), "b.wav", 588 * 400, 20);
    auto a = DiscFixtures::makeWav (folder.get(), "A.wav", 588 * 400, 21);
    auto c = DiscFixtures::makeWav (folder.get(), "c.WAV", 588 * 400, 22);
    table().selectRow (2, true, true);
    // The files are passed out of order. The result below shows them placed by name after track 2.
    loadFiles ({ b, a, c }, 2.0, false);

    // Only names are listed; the pauses added with 2.0 s are left out by fileNames.
    EXPECT_EQ (fileNames (disc()),
               juce::StringArray ({ "track01.wav", "track02.wav", "A.wav", "b.wav", "c.WAV", "track03.wav" }));

    // With track 3 selected, or nothing, they are appended.
    table().selectRow (disc().getItemSize() - 1, true, true);
    // makeFiles carries on its numbering, so these two become track04.wav and track05.wav.
    loadFiles (makeFiles ({ 400 }), 2.0, false);
    table().getGrid().deselectAllRows();
    loadFiles (makeFiles ({ 400 }), 2.0, false);
    EXPECT_EQ (fileNames (disc()).joinIntoString (" "),
               "track01.wav track02.wav A.wav b.wav c.WAV track03.wav track04.wav track05.wav");
}

TEST_F (MainScreen, AddingFilesIsOneUndoStep)
{
    open();
    loadFiles (makeFiles ({ 400 }));
    const auto before = disc().items;

    auto missing = folder.get().getChildFile ("gone.wav");
    // The missing file is reported and skipped, but the other two are still added, each with a
    // 2-second pause. That takes 1 item to 1 + 2 × 2 = 5.
    loadFiles ({ makeFiles ({ 400 })[0], missing, makeFiles ({ 400 })[0] }, 2.0, false);
    EXPECT_TRUE (ui.getSummaries().contains ("Error!: File not found: gone.wav."));
    EXPECT_EQ (disc().items.size(), 5);
    // The whole click is one undo step, even though it added two files.
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Add file(s)", "Add file(s)" }));

    screen->getProject().undo();
    EXPECT_EQ (disc().items, before); // the very same items as before the click
    EXPECT_EQ (table().getNumRows(), 2);
    screen->getProject().redo();
    EXPECT_EQ (disc().items.size(), 5);
}

TEST_F (MainScreen, NothingAddedLeavesTheDiscAndTheHistory)
{
    auto& s = open();
    auto noise = folder.get().getChildFile ("noise.wav");
    noise.replaceWithText ("not audio");
    // A file that cannot be opened adds nothing, so no undo step is recorded and burning stays
    // off.
    loadFiles ({ noise });

    EXPECT_TRUE (disc().items.isEmpty());
    EXPECT_TRUE (undoNames().isEmpty());
    EXPECT_FALSE (s.getBurnButton().isEnabled());
    EXPECT_TRUE (ui.getSummaries().contains ("Error!: Error opening file: noise.wav."));
}

TEST_F (MainScreen, DeletingIndexesAndTracksAndInsertingPauses)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 400, 400 }));
    disc().items[1]->isrc = "USS1Z9900002";

    // Row 0 is track 1's first row, which cannot be deleted.
    ProjectEdits::deleteIndex (s.getProject(), 0);
    EXPECT_EQ (ui.getSummaries().strings.getLast(), "Error!: You can not delete this index.");

    // Answering no to the confirmation leaves all five items in place.
    ui.answerOkCancel (false);
    ProjectEdits::deleteIndex (s.getProject(), 1);
    EXPECT_EQ (ui.getCalls ("question").back().text, "Are you sure you want to delete this index?");
    EXPECT_EQ (disc().items.size(), 5);

    // Deleting a pause leaves its track without an index offset.
    ui.answerOkCancel (true);
    // Row 2 here is track 2's pause, as the numbers after the deletion show.
    ProjectEdits::deleteIndex (s.getProject(), 2);
    EXPECT_EQ (numbers (disc()), (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 1 }, { 3, 0 }, { 3, 1 } }));
    EXPECT_EQ (disc().items[1]->indexOffset, 0);

    // A pause goes back in front of track 2 and takes the ISRC, which stayed with the track.
    EXPECT_EQ (disc().items[1]->isrc, "USS1Z9900002");
    ProjectEdits::addPause (s.getProject(), 2);
    EXPECT_EQ (disc().items[1]->isrc, "USS1Z9900002");
    EXPECT_EQ (disc().items[1]->duration.getTimeInFrames(), 150);
    EXPECT_EQ (disc().items[1]->indexNumber, 0);

    // Nothing on track 1's first row, nor on a track that has its pause.
    ProjectEdits::addPause (s.getProject(), 1);
    ProjectEdits::addPause (s.getProject(), 3);
    EXPECT_EQ (disc().items.size(), 5);

    ui.answerOkCancel (true);
    // Row 4 belongs to track 3. Its pause and its audio both go in one step.
    ProjectEdits::deleteTrack (s.getProject(), 4);
    EXPECT_EQ (ui.getCalls ("question").back().text, "Are you sure you want\n\nto delete track 3?");
    EXPECT_EQ (numbers (disc()), (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 0 }, { 2, 1 } }));

    EXPECT_EQ (undoNames(),
               juce::StringArray ({ "Add file(s)", "Delete index", "Insert pause", "Delete audio track" }));

    // Three undos step back over the track deletion, the pause and the index deletion. That brings
    // back the layout and the ISRC right after the files were added.
    for (int i = 0; i < 3; ++i)
        s.getProject().undo();
    EXPECT_EQ (numbers (disc()),
               (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 0 }, { 2, 1 }, { 3, 0 }, { 3, 1 } }));
    EXPECT_EQ (disc().items[1]->isrc, "USS1Z9900002");
}

TEST_F (MainScreen, InsertingAPauseMovesTheTracksIsrc)
{
    auto& s = open();
    // Added with no pause, so the two tracks are two items.
    loadFiles (makeFiles ({ 400, 400 }), 0.0);
    disc().items[1]->isrc = "USS1Z9900002";

    // The new pause becomes item 1 and takes the ISRC, which leaves index 1 with an empty one.
    ProjectEdits::addPause (s.getProject(), 2);
    ASSERT_EQ (disc().items.size(), 3);
    EXPECT_EQ (disc().items[1]->isrc, "USS1Z9900002");
    EXPECT_EQ (disc().items[2]->isrc, "");
    EXPECT_EQ (undoNames().strings.getLast(), "Insert pause");
}

// The ISRC belongs to its track: "Add Pause Index" moves it onto the pause, and deleting the pause
// passes it back to the track's index 1; undo and redo keep it where each state has it.
TEST_F (MainScreen, DeletingATracksPauseKeepsItsIsrc)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 400 }), 0.0);
    const juce::String code ("USS1Z9900002");
    disc().items[1]->isrc = code;
    ProjectEdits::addPause (s.getProject(), 2);
    ASSERT_EQ (disc().items[1]->isrc, code);

    ui.answerOkCancel (true);
    ProjectEdits::deleteIndex (s.getProject(), 2);
    ASSERT_EQ (disc().items.size(), 2);
    EXPECT_EQ (disc().items[1]->isrc, code);
    // getISRC by track number still finds the code once it is back on index 1.
    EXPECT_EQ (disc().getISRC (2), code);

    // Undo brings back the three items, with the code on the pause again.
    ASSERT_TRUE (s.getProject().undo());
    ASSERT_EQ (disc().items.size(), 3);
    EXPECT_EQ (disc().items[1]->isrc, code);
    EXPECT_EQ (disc().items[2]->isrc, "");

    ASSERT_TRUE (s.getProject().redo());
    ASSERT_EQ (disc().items.size(), 2);
    EXPECT_EQ (disc().items[1]->isrc, code);
    // Undo and redo leave the history with the same three steps.
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Add file(s)", "Insert pause", "Delete index" }));
}

// A CD's times end at 99:59:74: a file that would carry the disc beyond is refused as it is added,
// with the files after it, and a disc beyond it all the same is refused before a master is written.
TEST_F (MainScreen, ADiscPast99_59_74IsRefusedAsFilesAreAddedAndBeforeAMasterIsMade)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400 }), 0.0);
    // Track 2, a silent row, ends the disc 300 frames before the last time a CD has.
    DiscFixtures::addRow (disc(), 2, 1, 449999 - 300 - 150 - 400);
    // The row is added straight to the disc, so the screen is told of it. The history is cleared
    // so that only the next click's step is listed.
    s.projectChanged (s.getProject(), discItems);
    s.getProject().clearUndoHistory();

    ui.clear();
    // With no pauses, the 200-frame track02.wav ends 100 frames short. The 400-frame track03.wav
    // would end at 449699 + 200 + 400 = 450299, which is 100:03:74. The 100-frame track04.wav
    // after it is refused too, even though it alone would fit.
    loadFiles (makeFiles ({ 200, 400, 100 }), 0.0, false);
    EXPECT_EQ (ui.getSummaries().strings.getLast(),
               "Error!: File track03.wav was not added: the disc would be 100:03:74 long, but a CD can hold at most "
               "99:59:74. The files after it were not added either.");
    EXPECT_EQ (fileNames (disc()), juce::StringArray ({ "track01.wav", "track02.wav" }));
    // 99:58:49 is 449899 frames, the length with track02.wav added.
    EXPECT_EQ (s.getTotalLengthLabel().getText(), "99:58:49");
    EXPECT_EQ (undoNames(), juce::StringArray ("Add file(s)"));

    ui.clear();
    // 101 more frames makes 449899 + 101 = 450000, which is 100:00:00, one frame past the limit.
    // refreshTable shows the change without an undo step.
    disc().items[1]->duration += CDDuration (101);
    s.refreshTable();
    EXPECT_FALSE (s.getProject().finishProject());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: The disc is 100:00:00 long, but a CD can hold at most "
                                                     "99:59:74. Please remove tracks or shorten pauses."));
    EXPECT_EQ (s.getProject().getMaster().getExportFolder(), juce::File());
    // The check comes before any export folder is made.
    EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findDirectories), 0);
}

TEST_F (MainScreen, DeletingTheDataTrackIsOneStep)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400 }));
    // A lead-out before the data session, a data lead-in and two data rows of 150 and 1000 frames
    // make a second session on the disc.
    disc().audioLeadOut->duration = CDDuration (6750);
    disc().dataLeadIn->duration = CDDuration (4500);
    for (int index : { 0, 1 })
    {
        IndexItem data;
        data.indexNumber = index;
        data.duration = CDDuration (index == 0 ? 150 : 1000);
        disc().dataItems.add (disc().createItem (data));
    }
    s.refreshTable();
    EXPECT_EQ (table().getNumRows(), 4);

    ui.answerOkCancel (true);
    // Row 3 is the data track, numbered 2. Deleting it empties the data rows and zeroes both gaps
    // as one undo step.
    ProjectEdits::deleteTrack (s.getProject(), 3);
    EXPECT_EQ (ui.getCalls ("question").back().text, "Are you sure you want\n\nto delete track 2?");
    EXPECT_TRUE (disc().dataItems.isEmpty());
    EXPECT_EQ (disc().audioLeadOut->duration.getTimeInFrames(), 0);
    EXPECT_EQ (disc().dataLeadIn->duration.getTimeInFrames(), 0);
    EXPECT_EQ (undoNames().strings.getLast(), "Delete data track");

    s.getProject().undo();
    EXPECT_EQ (disc().dataItems.size(), 2);
    EXPECT_EQ (disc().audioLeadOut->duration.getTimeInFrames(), 6750);
    EXPECT_EQ (disc().dataLeadIn->duration.getTimeInFrames(), 4500);
    // 560 is the audio part as in the files test above (150 + 10 + 400), and 1150 is the two data
    // rows.
    EXPECT_EQ (s.getTotalLengthLabel().getText(), CDDuration (560 + 6750 + 4500 + 1150).toString());
}

TEST_F (MainScreen, FinishingExportsIntoANewFolderAndReloadsTheImage)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 500 }));
    disc().title = "Album";

    // Finishing writes the master into a new folder in the temporary directory, named with eight
    // hex digits, then reloads the disc from that image.
    ASSERT_TRUE (s.getProject().finishProject());
    const auto first = s.getProject().getMaster().getExportFolder();
    EXPECT_EQ (first.getParentDirectory(), temporary);
    EXPECT_EQ (first.getFileName().length(), 8);
    EXPECT_TRUE (first.getFileName().containsOnly ("0123456789abcdef"));
    for (auto name : { "IMAGE.DAT", "PQDESCR", "DDPMS", "DDPID", "CDTEXT.BIN", "MD5-Checksum.md5" })
        EXPECT_TRUE (first.getChildFile (name).existsAsFile()) << name;

    // After the reload, every row with audio reads from the exported IMAGE.DAT instead of its
    // source file.
    for (auto* item : disc().items)
        EXPECT_TRUE (item->isSilence() || item->getFullPath() == first.getChildFile ("IMAGE.DAT").getFullPathName());
    EXPECT_EQ (disc().title, "Album");
    EXPECT_TRUE (s.getStartButton().isEnabled()); // a finished master may still get more files
    // The reload starts a new history, so the edits before it cannot be undone.
    EXPECT_TRUE (undoNames().isEmpty());
    EXPECT_EQ (disc().languageCode, 9);

    // Finishing again exports the reloaded disc into another folder and removes the first.
    ASSERT_TRUE (s.getProject().finishProject());
    EXPECT_NE (s.getProject().getMaster().getExportFolder(), first);
    EXPECT_FALSE (first.exists());

    const auto last = s.getProject().getMaster().getExportFolder();
    screen.reset();
    // Destroying the screen removes its last export.
    EXPECT_FALSE (last.exists()); // the export goes with the screen
}

// Once the master is made the table reads it from the image, but each row still shows the file it
// stands for, through edits and a second master.
TEST_F (MainScreen, AMastersRowsShowTheFilesTheyStandFor)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 500 }));
    // Collects the file name cell of every table row, which is empty for pauses.
    const auto shownNames = [this]
    {
        juce::StringArray names;
        for (int row = 0; row < disc().getItemSize(); ++row)
            names.add (table().getCellContent (row, CustomGridModel::fileNameColumn).text);
        return names;
    };
    const juce::StringArray sources ({ "", "track01.wav", "", "track02.wav" });

    ASSERT_TRUE (s.getProject().finishProject());
    // The rows now read from the image, yet the table still shows each row's source file, with its
    // full path as the tooltip.
    ASSERT_EQ (disc().items[0]->fileName, "IMAGE.DAT");
    EXPECT_EQ (shownNames(), sources);
    EXPECT_EQ (table().getCellContent (3, CustomGridModel::fileNameColumn).tooltip,
               (folder / "track02.wav").getFullPathName());

    auto titled = *disc().items[0];
    titled.title = "Intro";
    // beginEdit may give nothing, so the change is made only when it returns an edit.
    if (auto edit = s.getProject().beginEdit ("Change CD text title data"))
        edit->perform (new IndexItemChangeAction (disc().items[0], *disc().items[0], titled, edit->view()));
    EXPECT_EQ (shownNames(), sources);

    ASSERT_TRUE (s.getProject().finishProject());
    EXPECT_EQ (shownNames(), sources);
}

TEST_F (MainScreen, AFailedCheckExportsNothing)
{
    auto& s = open();
    // An empty disc fails the check before anything is written to the temporary directory.
    EXPECT_FALSE (s.getProject().finishProject());
    EXPECT_EQ (ui.getSummaries().strings.getLast(), "Error!: Empty project.");
    EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (MainScreen, AnExportFolderThatCannotBeMadeKeepsTheDiscAndThePreviousExport)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400 }));
    ASSERT_TRUE (s.getProject().finishProject());
    const auto previous = s.getProject().getMaster().getExportFolder();
    const auto items = disc().items;

    // The temporary folder is now a file: nothing can be made in it.
    const auto blocked = folder.get().getChildFile ("blocked");
    blocked.replaceWithText ("a file");
    // TMPDIR now names a file, so no export folder can be made under it.
    setenv ("TMPDIR", blocked.getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (s.getProject().finishProject());
    EXPECT_TRUE (ui.getSummaries().strings.getLast().startsWith ("Error!: "));
    // The failed export keeps the earlier folder as the master's export and leaves the items
    // unchanged.
    EXPECT_TRUE (previous.isDirectory());
    EXPECT_EQ (s.getProject().getMaster().getExportFolder(), previous);
    EXPECT_EQ (disc().items, items);
}

TEST_F (MainScreen, ADiskWithoutRoomForTheImageIsRefusedBeforeExporting)
{
    auto& s = open();
    // 4500 frames at 75 frames a second is one minute of audio.
    loadFiles (makeFiles ({ 4500 })); // a minute: about 10 MB of image
    TestHelpers::SmallDisk disk (folder.get().getChildFile ("small"), 2048);
    // The test is skipped before TMPDIR is changed, so nothing is left to restore.
    if (! disk.mounted)
        GTEST_SKIP() << "this machine does not let the tests mount a small file system";
    setenv ("TMPDIR", disk.folder.getFullPathName().toRawUTF8(), 1);
    const auto items = disc().items;

    EXPECT_FALSE (s.getProject().finishProject());
    // The space check comes first, so the small disk is left empty and no export folder is set.
    EXPECT_EQ (ui.getSummaries().strings.getLast(), "Error!: There is not enough free space in "
                                                        + disk.folder.getFullPathName()
                                                        + " to write the master: 12 MB are needed.");
    EXPECT_EQ (disk.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (disc().items, items);
    EXPECT_EQ (s.getProject().getMaster().getExportFolder(), juce::File());
    // Restores TMPDIR for the tests after this one.
    setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
}

TEST_F (MainScreen, StepThreeWithoutATestCDAsksFirst)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400 }));

    // Answering Cancel to the warning stops the upload before anything is exported.
    ui.answerOkCancel (false);
    click (s.getUploadButton());
    const auto warning = ui.getCalls ("question").back();
    EXPECT_EQ (warning.icon, MessageIcon::warning);
    EXPECT_EQ (warning.title, "Warning!");
    EXPECT_EQ (
        warning.text,
        "You have chosen to skip Step 2. We strongly advise you to either burn a test CD or preview your loaded master before proceeding.");
    EXPECT_EQ (warning.buttons, juce::StringArray ({ "Ignore", "Cancel" }));
    EXPECT_EQ (s.getProject().getMaster().getExportFolder(), juce::File());

    // "Ignore", the preflight's warnings and "AGREED" finish the master ("Upload Anyway" without the
    // client's approval); a multi-disc set asks for the disc number.
    goOnAtPreflight();
    s.getMultiDiscToggle().setToggleState (true, juce::dontSendNotification);
    // Three confirmations, then the multi-disc slider answered with 0, let the upload finish the
    // master.
    ui.answerOkCancel (true);
    ui.answerOkCancel (true);
    ui.answerOkCancel (true);
    ui.answerAlert (0);
    click (s.getUploadButton());
    EXPECT_TRUE (s.getProject().getMaster().getExportFolder().isDirectory());
    const auto multiDisc = ui.getCalls ("alert").back();
    EXPECT_EQ (multiDisc.title, "Multi-disc");
    EXPECT_EQ (multiDisc.text, "Set the current disc number");
    EXPECT_EQ (multiDisc.alert.slider->minimum, 1.0);
    EXPECT_EQ (multiDisc.alert.slider->maximum, 100.0);
    // Finishing through the upload button does not lock the project.
    EXPECT_FALSE (s.getProject().isLocked());
}

TEST_F (MainScreen, ALockedProjectIsNotExportedAgainNorEdited)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 400 }));
    ASSERT_TRUE (s.getProject().finishProject());
    const auto folderBefore = s.getProject().getMaster().getExportFolder();

    // Restoring the test-CD stage with locking on makes finishProject succeed without writing a
    // new export folder.
    s.getProject().restoreStage (ProjectStage::testCdBurned, true);
    s.refreshTable();
    EXPECT_TRUE (s.getProject().finishProject());
    EXPECT_EQ (s.getProject().getMaster().getExportFolder(), folderBefore);

    // Row 1's title cell is read-only, with a normal cursor, while the project is locked.
    auto* title = cell (1, CustomGridModel::titleColumn);
    ASSERT_NE (title, nullptr);
    EXPECT_TRUE (title->isReadOnly());
    EXPECT_EQ (title->getTooltip(), "CD Text track title (must be on index 1 of a track)");
    EXPECT_EQ (title->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    table().selectRow (1, true, true);
    // Rows of a locked project cannot be dragged.
    EXPECT_FALSE (grid().isInterestedInDragSource ({ "2", &grid(), {} }));
}

TEST_F (MainScreen, TheRecommendLinkShowsItsBubble)
{
    auto& s = open();
    // Calls the steps' click handler directly instead of clicking the link.
    s.getSteps().buttonClicked (&s.getRecommendLink());
    ASSERT_NE (s.getSteps().getBubble(), nullptr);
}

TEST_F (ShownMainScreenFixture, TheRecommendBubbleStaysInsideTheWindow)
{
    // Needs a shown screen so that screen bounds are real.
    auto& s = openShown();
    s.getSteps().buttonClicked (&s.getRecommendLink());
    ASSERT_NE (s.getSteps().getBubble(), nullptr);
    const auto bubble = s.getSteps().getBubble()->getScreenBounds();
    EXPECT_TRUE (s.getScreenBounds().contains (bubble))
        << bubble.toString() << " in " << s.getScreenBounds().toString();
    EXPECT_LE (bubble.getRight(), s.getRecommendLink().getScreenBounds().getCentreX()); // it points from the left
}

TEST_F (MainScreen, ClosingRemovesTheScratchFileAndKeepsTheTableLayout)
{
    open();
    // The width is stored when the screen closes and read back when the next screen opens.
    table().getGrid().getHeader().setColumnWidth (CustomGridModel::titleColumn, 222);
    // A scratch audio.wav in the temporary directory must be removed when the screen closes.
    const auto scratch = temporary.getChildFile ("audio.wav");
    scratch.replaceWithText ("scratch");

    screen.reset();
    EXPECT_FALSE (scratch.exists());
    const auto layout = StoredSettings::getInstance()->getProps().getValue ("defaulttablelayout");
    EXPECT_TRUE (layout.contains ("222"));

    // The next screen restores it.
    open();
    EXPECT_EQ (table().getGrid().getHeader().getColumnWidth (CustomGridModel::titleColumn), 222);
    // Clears the stored layout so later tests start from the default columns.
    StoredSettings::getInstance()->getProps().setValue ("defaulttablelayout", "");
}

TEST_F (MainScreen, UndoAndRedoNeverLeaveADanglingItem)
{
    auto& s = open();
    // Three files with pauses give five items. Deleting track 2's pause leaves four, adding it
    // back gives five, and deleting track 1, which has no pause, leaves four.
    loadFiles (makeFiles ({ 400, 400, 400 }));
    ui.answerOkCancel (true);
    ProjectEdits::deleteIndex (s.getProject(), 2);
    ProjectEdits::addPause (s.getProject(), 2);
    ui.answerOkCancel (true);
    ProjectEdits::deleteTrack (s.getProject(), 1);

    auto& undo = s.getProject();
    // Three full rounds of undoing everything and redoing everything show that the steps can be
    // repeated without losing or duplicating items.
    for (int round = 0; round < 3; ++round)
    {
        while (undo.canUndo())
            undo.undo();
        EXPECT_TRUE (disc().items.isEmpty());
        while (undo.canRedo())
            undo.redo();
        ASSERT_EQ (disc().items.size(), 4);
    }

    // Every item the lists hold is alive and consistent.
    for (auto* item : disc().items)
        EXPECT_GE (item->duration.getTimeInFrames(), 0);
}
} // namespace
