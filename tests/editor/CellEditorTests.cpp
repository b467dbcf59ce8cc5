/*
 * Tests of the main screen's grid cells: typing durations, ISRCs, flags, titles and performers
 * into a row's cells, and the actions of a cell's context menu. Each test loads its own tracks
 * through the fixture, and some split a track into index points first. Each test then checks four
 * things: the disc items, the error summaries and questions recorded by `ui`, the text the cell
 * shows afterwards, and the names on the undo list. Questions are answered ahead of the edit that
 * asks them, through `ui.answerOkCancel` or `ui.answerAlert`. One stored setting, "incISRC", is
 * shared with the rest of the program and is removed after each test.
 */
#include "app/StoredSettings.h"

#include "support/DiscItemsView.h"
#include "support/MainScreenFixture.h"

namespace
{
class CellEditor : public ShownMainScreenFixture
{
public:
    void SetUp() override
    {
        ShownMainScreenFixture::SetUp();
        openShown();
    }

    void TearDown() override
    {
        // The settings object is a singleton that outlives the test. An "incISRC" value left from
        // the ISRC increment test would change how later ISRC edits number the tracks.
        StoredSettings::getInstance()->getProps().removeValue ("incISRC");
        ShownMainScreenFixture::TearDown();
    }

    // Tracks of the given lengths in frames; with a pause before each but the first.
    void tracks (std::initializer_list<int> frames) { loadFiles (makeFiles (frames)); }

    // Splits a track's index-1 item into index points 1 and 2 of the given lengths, in one file.
    void splitTrack (int row, int firstLength)
    {
        // A failed ASSERT here returns only from this helper, not from the calling test.
        ASSERT_LE (row, disc().items.size());
        // Rows count from the pregap at row 0, so `row` addresses the same item the grid shows on
        // that row.
        DiscFixtures::splitItem (disc(), row, firstLength);
        // Without the refresh the grid would still show the unsplit item.
        screen->refreshTable();
        // Tests compare the whole undo list, so the split itself must not appear on it.
        screen->getProject().clearUndoHistory();
    }

    juce::StringArray titles()
    {
        // Only index-1 items start a track; pauses (index 0) and later index points are skipped.
        // The result holds one title per track, in disc order.
        juce::StringArray result;
        for (auto* item : disc().items)
            if (item->indexNumber == 1)
                result.add (item->title);
        return result;
    }
};

// One typed text for a pause's Duration cell, with its expected outcome.
struct DurationCase
{
    const char* typed;
    const char* error; // empty: accepted
    // The duration held after the edit. A refused text keeps the value left by the previous case,
    // hence 225 after the "225" case.
    int frames;
};

TEST_F (CellEditor, APausesDurationTakesEitherTextForm)
{
    // Row 2 is track 2's pause, `items[1]`, which starts at 150 frames.
    tracks ({ 400, 400 });
    // The cases run in order on the same item. "00:02:00" is 2 s × 75 = 150 frames, and "00:01:00"
    // is 75. The text "2:00" fits neither form. "-5" is not a frame count. "00:01:80" has more
    // frames than a second holds.
    for (const auto& c : { DurationCase { "00:02:00", "", 150 }, DurationCase { "225", "", 225 },
                           DurationCase { "2:00", "Invalid time format, use mm:ss:ff or frames.", 225 },
                           DurationCase { "-5", "Invalid time format, use mm:ss:ff or frames.", 225 },
                           DurationCase { "00:01:80", "Invalid time format, use mm:ss:ff or frames.", 225 },
                           DurationCase { "00:01:00", "", 75 } })
    {
        SCOPED_TRACE (c.typed);
        // Discards the summaries of earlier cases, so `expected` describes this edit alone.
        ui.clear();
        edit (2, CustomGridModel::durationColumn, c.typed);
        EXPECT_EQ (disc().items[1]->duration.getTimeInFrames(), c.frames);
        const auto expected = juce::String (c.error).isEmpty()
                                  ? juce::StringArray()
                                  : juce::StringArray ("Error!: " + juce::String (c.error));
        EXPECT_EQ (ui.getSummaries(), expected);
        // The cell is rewritten from the held value, so a refused text disappears and the old
        // duration shows again.
        EXPECT_EQ (cell (2, CustomGridModel::durationColumn)->getText(), CDDuration (c.frames).toString());
    }
    EXPECT_EQ (undoNames().strings.getLast(), "Change track duration");
}

TEST_F (CellEditor, AnIndexDurationMovesTheBoundaryToTheNextIndex)
{
    tracks ({ 1500 });
    // Row 1 is track 1's index 1, split into 1000 + 500 frames of the same file.
    splitTrack (1, 1000); // index 1: 1,000 frames, index 2: 500 frames

    // Lengthening index 1 takes the frames from index 2: 1500 − 1200 = 300 frames remain. Index
    // 2's place in the file moves to 1200.
    edit (1, CustomGridModel::durationColumn, "1200");
    EXPECT_EQ (disc().items[0]->duration.getTimeInFrames(), 1200);
    EXPECT_EQ (disc().items[1]->duration.getTimeInFrames(), 300);
    EXPECT_EQ (disc().items[1]->fileOffset.getTimeInFrames(), 1200);
    // Start times follow from the lengths before them, so index 2 moves 200 frames later with
    // index 1's new length.
    EXPECT_EQ (disc().items[1]->startTime.getTimeInFrames(), 150 + 10 + 1200); // renumbered

    ui.clear();
    edit (1, CustomGridModel::durationColumn, "1600");
    // The limit is both items together: 1500 frames, or 20 s at 75 frames a second. 1600 is
    // refused, and nothing changes.
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: Duration must be lower than 00:20:00 or 1500 frames."));
    EXPECT_EQ (disc().items[0]->duration.getTimeInFrames(), 1200);

    // This edit is accepted, and index 2 keeps its item with 0 frames.
    edit (1, CustomGridModel::durationColumn, "1500"); // the limit itself leaves index 2 empty
    EXPECT_EQ (disc().items[1]->duration.getTimeInFrames(), 0);

    // One undo reverts both items of the edit.
    screen->getProject().undo();
    EXPECT_EQ (disc().items[0]->duration.getTimeInFrames(), 1200);
    EXPECT_EQ (disc().items[1]->duration.getTimeInFrames(), 300);
    EXPECT_EQ (disc().items[1]->fileOffset.getTimeInFrames(), 1200);
}

TEST_F (CellEditor, ShorteningAnIndexZeroThatHoldsAudioAsksToDiscardItsFile)
{
    tracks ({ 400, 400 });
    auto& pause = *disc().items[1];
    // Gives the pause a file reference, so it holds audio rather than silence.
    pause.folder = folder.get().getFullPathName();
    pause.fileName = "track02.wav";
    screen->refreshTable();

    // Answering Cancel leaves the pause's 150 frames and its file untouched.
    ui.answerOkCancel (false);
    edit (2, CustomGridModel::durationColumn, "100");
    EXPECT_EQ (ui.getCalls ("question")[0].text,
               "Changing the duration of this index will discard the reference to track02.wav.\n\nContinue?");
    EXPECT_EQ (disc().items[1]->duration.getTimeInFrames(), 150);
    EXPECT_EQ (disc().items[1]->fileName, "track02.wav");

    ui.answerOkCancel (true);
    // On OK the file reference goes and the pause becomes silence of the typed length.
    edit (2, CustomGridModel::durationColumn, "100");
    EXPECT_EQ (disc().items[1]->duration.getTimeInFrames(), 100);
    EXPECT_TRUE (disc().items[1]->isSilence());
}

TEST_F (CellEditor, IsrcsAreCleanedAndChecked)
{
    tracks ({ 400 });
    // Lower case is raised and the dashes are dropped before the code is checked. Row 0 holds
    // track 1's ISRC on the pregap item.
    edit (0, CustomGridModel::isrcColumn, "us-s1z-99-00001");
    EXPECT_EQ (disc().pregapItem->isrc, "USS1Z9900001");
    EXPECT_TRUE (ui.getCalls ("question").empty()); // one track: nothing to increment
    EXPECT_EQ (undoNames().strings.getLast(), "Change ISRC code(s)");

    // After the dashes go, only 11 characters remain, one digit short. The code is refused and the
    // stored one stays.
    edit (0, CustomGridModel::isrcColumn, "US-S1Z-99-0001");
    EXPECT_EQ (
        ui.getSummaries().strings.getLast(),
        "Error!: Invalid ISRC format, use CCXXXYYNNNNN, where CC is the 2-character country code (uppercase), XXX is the alphanumeric registrant code (uppercase), YY are the last two digits of the year and NNNNN is a unique 5-digit number.");
    EXPECT_EQ (disc().pregapItem->isrc, "USS1Z9900001");
}

// The flags of a track are typed into the flags cell of its index 1 in any order and case.
TEST_F (CellEditor, FlagsAreTypedOrTickedAndUndoneStepByStep)
{
    tracks ({ 400, 400 });
    // Rows: 0 pregap, 1 track 1, 2 track 2's pause, 3 its index 1, 4 its index 2.
    splitTrack (3, 200); // track 2: pause (row 2), index 1 (row 3), index 2 (row 4)

    // Each entry reads "track.index FLAGS" for an index point that carries flags.
    const auto flags = [this] { return flagsOf (disc().items); };
    edit (1, CustomGridModel::flagsColumn, "pre");
    // The letters are taken in any case and separated by comma or space. They are shown in a fixed
    // order, PRE before DCP.
    edit (3, CustomGridModel::flagsColumn, "dcp, PRE");
    EXPECT_EQ (flags(), juce::StringArray ({ "1.1 PRE", "2.1 PRE DCP" }));
    EXPECT_EQ (cell (3, CustomGridModel::flagsColumn)->getText(), "PRE DCP");

    // An unknown flag refuses the whole text, so PRE stays on track 1.
    edit (1, CustomGridModel::flagsColumn, "PRE 4CH");
    EXPECT_EQ (ui.getSummaries().strings.getLast(),
               "Error!: Invalid flags, use PRE (pre-emphasis), DCP (digital copy permitted), both or none.");
    EXPECT_EQ (cell (1, CustomGridModel::flagsColumn)->getText(), "PRE");
    // Clearing track 1's flags is the third of the four flag changes on the undo list; the refused
    // edit left none.
    edit (1, CustomGridModel::flagsColumn, "");

    // The context menu ticks the flags of the selected row's track.
    auto* editor = cell (2, CustomGridModel::trackColumn);
    // Builds a fresh menu on each call, so its ticks show the flags as they are now.
    const auto ticked = [&] (int itemId)
    {
        const auto menu = editor->createContextMenu(); // the iterator keeps a reference to it
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (item.getItem().itemID == itemId)
                return item.getItem().isTicked;
        return false;
    };
    // A pause belongs to the track it precedes, so the menu shows the flags of track 2's index 1.
    table().selectRow (2, true, true); // track 2's pause
    EXPECT_TRUE (ticked (TableEditor::preEmphasisItem));
    // Turns off PRE and leaves DCP.
    editor->performMenuItem (TableEditor::preEmphasisItem);
    EXPECT_FALSE (ticked (TableEditor::preEmphasisItem));
    EXPECT_TRUE (ticked (TableEditor::copyPermittedItem));
    EXPECT_EQ (flags(), juce::StringArray ({ "2.1 DCP" }));

    // Deleting index 1, the index point that now starts the track takes over its flags.
    ui.answerOkCancel (true);
    table().selectRow (3, true, true);
    // After the deletion, index 2 starts track 2 and becomes its index 1. It carries DCP, as the
    // flags list shows.
    editor->performMenuItem (TableEditor::deleteIndexItem);
    EXPECT_EQ (flags(), juce::StringArray ({ "2.1 DCP" }));

    EXPECT_EQ (undoNames(), juce::StringArray ({ "Change track flags", "Change track flags", "Change track flags",
                                                 "Change track flags", "Delete index" }));
    auto& undo = screen->getProject();
    // Each undo steps back one entry: the deletion, the menu tick, the cleared track 1, then row
    // 3's typed flags.
    for (const auto& expected : { juce::StringArray ({ "2.1 DCP" }), juce::StringArray ({ "2.1 PRE DCP" }),
                                  juce::StringArray ({ "1.1 PRE", "2.1 PRE DCP" }), juce::StringArray ({ "1.1 PRE" }) })
    {
        EXPECT_TRUE (undo.undo());
        EXPECT_EQ (flags(), expected);
    }
    // Redo re-applies row 3's "dcp, PRE".
    EXPECT_TRUE (undo.redo());
    EXPECT_EQ (flags(), juce::StringArray ({ "1.1 PRE", "2.1 PRE DCP" }));
}

struct IncrementCase
{
    // The value is stored under "incISRC" before the edit. Judging by the cases, "1" counts up the
    // last digit, "2" the tens and "3" the hundreds.
    const char* setting; // "incISRC", empty for none
    const char* typed;
    std::vector<const char*> codes; // tracks 1, 2, 3
};

TEST_F (CellEditor, TrackOnesIsrcCanNumberEveryTrack)
{
    tracks ({ 400, 400, 400 });
    // `items[0]` is track 1's index 1. Track 1's code lives on the pregap item, so a code here is
    // expected to be removed.
    disc().items[0]->isrc = "MISPLACED000"; // a second code on track 1 goes
    screen->refreshTable();

    // In the second case, 99999 + 1 wraps to 00000 while the year digits stay 99. In the last two
    // cases, 00001 steps by 10 and by 100.
    for (const auto& c : { IncrementCase { "", "USS1Z9900001", { "USS1Z9900001", "USS1Z9900002", "USS1Z9900003" } },
                           IncrementCase { "1", "USS1Z9999999", { "USS1Z9999999", "USS1Z9900000", "USS1Z9900001" } },
                           IncrementCase { "2", "USS1Z9900001", { "USS1Z9900001", "USS1Z9900011", "USS1Z9900021" } },
                           IncrementCase { "3", "USS1Z9900001", { "USS1Z9900001", "USS1Z9900101", "USS1Z9900201" } } })
    {
        SCOPED_TRACE (c.typed);
        // A setting is never unset between cases, so each case runs with the setting of the latest
        // case that names one.
        if (juce::String (c.setting).isNotEmpty())
            StoredSettings::getInstance()->getProps().setValue ("incISRC", c.setting);
        if (disc().pregapItem->isrc.isNotEmpty())
        {
            // Clearing track 1's code asks to clear every track; No keeps the other tracks' codes
            // until the new edit overwrites them.
            ui.answerOkCancel (false); // clearing track 1's code only
            edit (0, CustomGridModel::isrcColumn, "");
        }
        ui.answerOkCancel (true);
        // Drops the clearing question, so exactly one question, the increment offer, is counted
        // below.
        ui.clear();
        edit (0, CustomGridModel::isrcColumn, c.typed);
        ASSERT_EQ (ui.getCalls ("question").size(), 1u);
        EXPECT_EQ (ui.getCalls ("question")[0].text, "Apply incrementing ISRC for all tracks?");
        EXPECT_EQ (disc().pregapItem->isrc, c.codes[0]);
        // Tracks 2 and 3 keep their codes on their first rows, their pauses `items[1]` and
        // `items[3]`. Their index-1 items stay empty.
        EXPECT_EQ (disc().items[1]->isrc, c.codes[1]);
        EXPECT_EQ (disc().items[3]->isrc, c.codes[2]);
        EXPECT_EQ (disc().items[0]->isrc, "");
        EXPECT_EQ (disc().items[2]->isrc, "");
    }

    // Clearing it offers to clear every track; one undo brings them back.
    ui.answerOkCancel (true);
    edit (0, CustomGridModel::isrcColumn, "");
    EXPECT_EQ (ui.getCalls ("question").back().text, "Delete ISRC codes for all tracks?");
    EXPECT_EQ (disc().items[1]->isrc, "");
    // One undo restores every code set by the last case, which counted by 100.
    screen->getProject().undo();
    EXPECT_EQ (disc().items[1]->isrc, "USS1Z9900101");
    EXPECT_EQ (disc().pregapItem->isrc, "USS1Z9900001");
}

TEST_F (CellEditor, FileNamesAreProposedAsTitles)
{
    tracks ({ 400, 400, 400 });
    auto* title = cell (1, CustomGridModel::titleColumn);
    // Focusing an empty title cell fills in the file name without its ending.
    focus (*title);
    EXPECT_EQ (title->getText(), "track01");

    ui.answerOkCancel (true);
    // Leaving the cell asks whether every track should take its file name.
    focus (*screen);
    EXPECT_EQ (ui.getCalls ("question")[0].text, "Apply filenames as title for all tracks?");
    EXPECT_EQ (titles(), juce::StringArray ({ "track01", "track02", "track03" }));
    EXPECT_EQ (undoNames().strings.getLast(), "Change CD text title data");

    // Another title asks nothing; clearing row 1's asks to clear them all.
    edit (1, CustomGridModel::titleColumn, "Intro");
    // Still one question: only a cleared title on row 1 asks again.
    EXPECT_EQ (ui.getCalls ("question").size(), 1u);
    ui.answerOkCancel (true);
    edit (1, CustomGridModel::titleColumn, "");
    EXPECT_EQ (ui.getCalls ("question").back().text, "Delete titles for all tracks?");
    EXPECT_EQ (titles(), juce::StringArray ({ "", "", "" }));

    // Undoes the clearing, which restores "Intro" from the edit before it.
    screen->getProject().undo();
    EXPECT_EQ (titles(), juce::StringArray ({ "Intro", "track02", "track03" }));
}

// Titles from file names leave out the ending and a track number in front, however it is set off.
TEST_F (CellEditor, TitlesFromFileNamesLeaveOutTrackNumbers)
{
    juce::Array<juce::File> files;
    for (const auto* name : { "01 Intro.wav", "02 - Second Song.wav", "03. Mr. Jones.wav", "04_Fourth.wav",
                              "2Pac Live.wav", "2001 Odyssey.wav", "Untitled.wav" })
        files.add (DiscFixtures::makeWav (folder.get(), name, 588 * 400, files.size() + 1));
    loadFiles (files);

    auto* title = cell (1, CustomGridModel::titleColumn);
    focus (*title);
    EXPECT_EQ (title->getText(), "Intro");
    ui.answerOkCancel (true);
    focus (*screen);
    // Listed in disc order, which here puts "2001 Odyssey" before "2Pac Live". Neither of those
    // loses its leading digits.
    EXPECT_EQ (titles(), juce::StringArray ({ "Intro", "Second Song", "Mr. Jones", "Fourth", "2001 Odyssey",
                                              "2Pac Live", "Untitled" }));
}

TEST_F (CellEditor, TitlesMustBeShortAndInBlockZerosCharacterSet)
{
    tracks ({ 400 });
    edit (1, CustomGridModel::titleColumn, "Before");

    // Each case is refused and leaves "Before". The tab character is refused like the euro sign,
    // though it is in ISO 8859-1's code range.
    for (auto [typed, error] :
         { std::pair { juce::String::repeatedString ("x", 161), "Expression too long, 160 characters allowed." },
           { juce::String (juce::CharPointer_UTF8 ("Price \xe2\x82\xac")), "Only ISO 8859-1 characters accepted." },
           { juce::String ("Tab\there"), "Only ISO 8859-1 characters accepted." } })
    {
        ui.clear();
        edit (1, CustomGridModel::titleColumn, typed);
        EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: " + juce::String (error)));
        EXPECT_EQ (disc().items[0]->title, "Before");
        EXPECT_EQ (cell (1, CustomGridModel::titleColumn)->getText(), "Before");
    }

    // Exactly 160 characters is still accepted.
    edit (1, CustomGridModel::titleColumn, juce::String::repeatedString ("y", 160));
    EXPECT_EQ (disc().items[0]->title.length(), 160);
    const juce::String cafe (juce::CharPointer_UTF8 ("Caf\xc3\xa9"));
    edit (1, CustomGridModel::titleColumn, cafe);
    EXPECT_EQ (disc().items[0]->title, cafe);

    // The table shows block 0: in ASCII it takes what the CD-Text window takes there.
    disc().characterCode = CDTextBlock::ascii;
    ui.clear();
    // The message names the first character outside ASCII, the "é".
    edit (1, CustomGridModel::titleColumn, cafe + "!");
    EXPECT_EQ (
        ui.getSummaries(),
        juce::StringArray (juce::String (juce::CharPointer_UTF8 (
            "Error!: Only ASCII characters accepted: this block's character set is ASCII, \"\xc3\xa9\" is not in it."))));
    EXPECT_EQ (disc().items[0]->title, cafe);
}

TEST_F (CellEditor, TrackOnesPerformerCanGoToEveryTrackAndTheDisc)
{
    tracks ({ 400, 400 });
    // Gives the disc a performer that differs from the one typed, so the test can see it replaced.
    disc().performer = "Old";

    ui.answerOkCancel (true);
    // Row 1 is track 1. Accepting copies the name to every track, to the disc and to the album
    // performer field.
    edit (1, CustomGridModel::performerColumn, "The Band");
    EXPECT_EQ (ui.getCalls ("question")[0].text, "Apply this performer name for all tracks?");
    EXPECT_EQ (disc().items[0]->performer, "The Band");
    // `items[2]` is track 2's index 1; `items[1]` is its pause.
    EXPECT_EQ (disc().items[2]->performer, "The Band");
    EXPECT_EQ (disc().performer, "The Band");
    EXPECT_EQ (screen->getAlbumPerformerEditor().getText(), "The Band");
    EXPECT_EQ (undoNames().strings.getLast(), "Change CD text performer data");

    // One undo reverts the cell, the other tracks and the disc performer.
    screen->getProject().undo();
    EXPECT_EQ (disc().items[0]->performer, "");
    EXPECT_EQ (disc().items[2]->performer, "");
    EXPECT_EQ (disc().performer, "Old");

    ui.answerOkCancel (false);
    edit (1, CustomGridModel::performerColumn, "Solo");
    EXPECT_EQ (disc().items[0]->performer, "Solo");
    EXPECT_EQ (disc().items[2]->performer, ""); // "No" keeps the single change
}

TEST_F (CellEditor, TabSkipsReadOnlyCellsAndReturnLeavesTheCell)
{
    tracks ({ 400 });
    auto* title = cell (1, CustomGridModel::titleColumn);
    focus (*title);
    title->selectAll();
    title->insertTextAtCaret ("Typed");
    // Return stores the text and hands the focus back to the screen.
    title->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    TestHelpers::pumpMessages (20);
    EXPECT_TRUE (screen->hasKeyboardFocus (false));
    EXPECT_EQ (disc().items[0]->title, "Typed");

    auto* readOnly = cell (1, CustomGridModel::durationColumn);
    // The focus arrives as a Tab key would bring it. The read-only Duration cell passes it on
    // instead of keeping it.
    readOnly->focusGained (juce::Component::focusChangedByTabKey);
    TestHelpers::pumpMessages (20);
    EXPECT_FALSE (readOnly->hasKeyboardFocus (false));
}

TEST_F (CellEditor, PressingSelectsTheWholeTrackAndReleasingThePressedRow)
{
    tracks ({ 400, 400, 400 });
    // Rows: 0 pregap, 1 track 1, then 2–3 and 4–6 for tracks 2 and 3. Row 5 is track 3's index 1.
    splitTrack (5, 200); // track 3: pause, index 1, index 2 (rows 4, 5, 6)

    auto* pressed = cell (5, CustomGridModel::trackColumn);
    // Pressing a row selects every row of its track, so rows 4 to 6 are selected.
    pressed->mouseDown (mouseEvent (*pressed));
    EXPECT_EQ (grid().getNumSelectedRows(), 3);
    for (int row : { 4, 5, 6 })
        EXPECT_TRUE (grid().isRowSelected (row)) << row;

    // Releasing leaves only the row under the mouse selected.
    pressed->mouseUp (mouseEvent (*pressed));
    EXPECT_EQ (grid().getNumSelectedRows(), 1);
    EXPECT_TRUE (grid().isRowSelected (5));
}

TEST_F (CellEditor, TheContextMenuFillsTheIsrcsOfTheFollowingTracksFromOne)
{
    tracks ({ 400, 400, 400, 400 });
    auto* editor = cell (1, CustomGridModel::trackColumn);
    // Returns the item's text, marked when it is disabled. The menu is built after the selection,
    // so it names the selected row's track.
    const auto fillItem = [&] (int selected)
    {
        table().selectRow (selected, true, true);
        const auto menu = editor->createContextMenu();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (item.getItem().itemID == TableEditor::fillIsrcsItem)
                return item.getItem().text + (item.getItem().isEnabled ? "" : " (disabled)");
        return juce::String();
    };

    // Rows: the pregap and track 1, then a pause and index 1 for each further track.
    EXPECT_EQ (fillItem (3), "Fill ISRCs from track 2 (disabled)"); // track 2 has no ISRC
    disc().items[1]->isrc = "GBAYE0601498"; // on track 2's first row, its pause
    screen->refreshTable();
    EXPECT_EQ (fillItem (3), "Fill ISRCs from track 2");
    EXPECT_EQ (fillItem (7), "Fill ISRCs from track 4 (disabled)"); // no track follows

    // Row 7 is still selected from the last call. Track 4 has no following track, so nothing
    // changes.
    editor->performMenuItem (TableEditor::fillIsrcsItem); // from the last track: nothing to fill
    EXPECT_EQ (disc().getISRC (4), "");
    table().selectRow (3, true, true);
    editor->performMenuItem (TableEditor::fillIsrcsItem);
    EXPECT_EQ (disc().getISRC (1), "");
    EXPECT_EQ (disc().getISRC (2), "GBAYE0601498");
    // Each following track counts one on from track 2's code. 01498 becomes 01499, then 01500,
    // carrying into the hundreds. Track 1 before it stays empty.
    EXPECT_EQ (disc().getISRC (3), "GBAYE0601499");
    EXPECT_EQ (disc().getISRC (4), "GBAYE0601500");
    EXPECT_EQ (undoNames().strings.getLast(), "Fill ISRCs");
}

TEST_F (CellEditor, TheContextMenuOffersListEditsWhereTheyApply)
{
    tracks ({ 400, 400 });
    splitTrack (3, 200); // track 2: pause (row 2), index 1 (row 3), index 2 (row 4)
    auto* editor = cell (1, CustomGridModel::trackColumn);

    const auto addPauseEnabled = [&] (int selected)
    {
        table().selectRow (selected, true, true);
        const auto menu = editor->createContextMenu();
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            if (item.getItem().itemID == TableEditor::addPauseItem)
                return item.getItem().isEnabled;
        return false;
    };
    // All five rows refuse a new pause: each either is one or belongs to a track that already has
    // one.
    EXPECT_FALSE (addPauseEnabled (0)); // the pregap row
    EXPECT_FALSE (addPauseEnabled (1)); // track 1's index 1: the pregap item is its pause
    EXPECT_FALSE (addPauseEnabled (2)); // a pause
    EXPECT_FALSE (addPauseEnabled (3)); // starts a track that has its pause
    EXPECT_FALSE (addPauseEnabled (4)); // index 2

    ui.answerOkCancel (true);
    table().selectRow (2, true, true);
    // Removes track 2's pause, so row 2 becomes its index 1.
    editor->performMenuItem (TableEditor::deleteIndexItem);
    EXPECT_TRUE (addPauseEnabled (2)); // track 2 has no pause now
    editor->performMenuItem (TableEditor::addPauseItem);
    // The new pause takes track 2's first row again.
    EXPECT_EQ (disc().items[1]->indexNumber, 0);

    ui.answerOkCancel (true);
    table().selectRow (3, true, true);
    editor->performMenuItem (TableEditor::deleteTrackItem);
    // Only track 1's index 1 remains; the pregap is held apart from `items`.
    EXPECT_EQ (disc().items.size(), 1);
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Delete index", "Insert pause", "Delete audio track" }));

    // No menu for a CD master, a locked project or while the preview plays.
    EXPECT_TRUE (editor->opensContextMenu());
    // A locked stage hides the menu. Restoring the editing stage brings it back before the master
    // type is checked.
    screen->getProject().restoreStage (ProjectStage::testCdBurned, true);
    EXPECT_FALSE (editor->opensContextMenu());
    screen->getProject().restoreStage (ProjectStage::editing, false);
    screen->getProject().setMasterType (MasterType::audioCD);
    EXPECT_FALSE (editor->opensContextMenu());
}
// "Add Index Point" splits the track's audio where the user says: at the preview's position, which
// it proposes, or at a typed time from the start of index 1, checked as the Duration cell checks.
TEST_F (CellEditor, AddIndexPointTakesThePreviewsPositionOrATypedTime)
{
    tracks ({ 400, 400 }); // track 2: pause (row 2), index 1 (row 3, index offset 10)
    auto* editor = cell (3, CustomGridModel::trackColumn);
    // Queues an OK answer with the typed time, then asks for the index point on row 3, track 2's
    // index 1.
    const auto addAt = [&] (const juce::String& typed)
    {
        AlertReply reply;
        reply.result = 1;
        reply.fields.set ("time", typed);
        ui.answerAlert (reply);
        table().selectRow (3, true, true);
        editor->performMenuItem (TableEditor::addIndexPointItem);
    };

    struct Refusal
    {
        const char* typed;
        const char* error;
    };
    // Track 2's index 1 spans 400 frames after its offset of 10. The point must leave audio on
    // both sides: 11 to 409 frames, where 409 is 5 × 75 + 34 (00:05:34).
    const juce::String outside ("The index point must lie inside the audio of track 2: from 00:00:11 to 00:05:34, or "
                                "11 to 409 frames.");
    // "00:00:10" and "410" lie one frame outside each end.
    for (const auto& c : { Refusal { "2:00", "Invalid time format, use mm:ss:ff or frames." },
                           Refusal { "-5", "Invalid time format, use mm:ss:ff or frames." },
                           Refusal { "00:00:10", outside.toRawUTF8() }, Refusal { "410", outside.toRawUTF8() } })
    {
        SCOPED_TRACE (c.typed);
        ui.clear();
        addAt (c.typed);
        EXPECT_EQ (ui.getSummaries().strings.getLast(), juce::String ("Error!: ") + c.error);
        // No split: still track 1, track 2's pause and its index 1.
        EXPECT_EQ (disc().items.size(), 3);
    }

    // The preview stands 1:35 into track 2's index 1 (10 frames of its offset, then its audio).
    ui.clear();
    // The position is in seconds, hence frames divided by 75. The preview stands 110 frames into
    // index 1.
    screen->getPreview().setPosition ((disc().items[2]->startTime.getTimeInFrames() + 110) / 75.0);
    // 00:01:35 is 75 + 35 = 110 frames, the same time the dialog proposes from the preview.
    addAt ("00:01:35");
    const auto question = ui.getCalls ("alert").back().alert;
    EXPECT_EQ (question.title, "Add Index Point");
    EXPECT_EQ (question.message, "Where in track 2 does the new index point start? Give the time from the start of its "
                                 "index 1, as mm:ss:ff or in frames.");
    ASSERT_EQ (question.textFields.size(), 1u);
    EXPECT_EQ (question.textFields[0].initialText, "00:01:35");

    ASSERT_EQ (disc().items.size(), 4);
    const auto& one = *disc().items[2];
    const auto& two = *disc().items[3];
    // Of the 110 frames, 10 are the offset, so the first part keeps 100 frames of audio. The
    // remaining 300 go to index 2, which starts at file frame 100.
    EXPECT_EQ (juce::String (one.indexNumber) + " " + juce::String (one.duration.getTimeInFrames()), "1 100");
    EXPECT_EQ (juce::String (two.indexNumber) + " " + juce::String (two.duration.getTimeInFrames()) + " "
                   + juce::String (two.fileOffset.getTimeInFrames()) + " " + two.fileName,
               "2 300 100 track02.wav");
    EXPECT_EQ (two.startTime.getTimeInFrames(), one.startTime.getTimeInFrames() + 110);

    // A second point before the first: the later one counts on.
    addAt ("50");
    ASSERT_EQ (disc().items.size(), 5);
    EXPECT_EQ (disc().items[3]->indexNumber, 2);
    EXPECT_EQ (disc().items[4]->indexNumber, 3);
    // This test splits by hand rather than through `splitTrack`, so the loading of the files stays
    // on the undo list.
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Add file(s)", "Add index point", "Add index point" }));
}

} // namespace
