/*
 * Tests the main screen's track table: which columns each master type shows, what every cell
 * displays and whether it can be edited, how data rows look, and how dragging tracks reorders the
 * disc. In these tests row 0 is the pregap row and disc().items[i] shows on row i + 1, so each
 * track spans its index 0 pause row (missing for track 1, whose pause is the pregap) and its index
 * 1 row. Drags go through drop(), which moves whole tracks, renumbers them and keeps ISRCs and
 * flags with their tracks, all as one undoable step.
 */
#include "app/StoredSettings.h"

#include "support/DiscItemsView.h"
#include "support/MainScreenFixture.h"

namespace
{
using TrackTable = MainScreenFixture;

// Lists (track, index) for every item in order. The pregap is not in disc.items, so the list
// starts at track 1's index 1.
std::vector<std::pair<int, int>> numbers (const CDItem& disc)
{
    std::vector<std::pair<int, int>> result;
    for (auto* item : disc.items)
        result.emplace_back (item->trackNumber, item->indexNumber);
    return result;
}

// Column titles are read by visible position through getColumnIdOfIndex with true, so hidden
// columns are not counted.
TEST_F (TrackTable, ShowsTheColumnsOfTheMasterType)
{
    open (0);
    auto& header = grid().getHeader();
    juce::StringArray titles;
    for (int i = 0; i < header.getNumColumns (true); ++i)
        titles.add (header.getColumnName (header.getColumnIdOfIndex (i, true)));
    EXPECT_EQ (titles,
               juce::StringArray ({ "Track", "Duration", "File Name", "ISRC", "Flags", "Song Title", "Performer" }));
    EXPECT_EQ (header.getColumnWidth (CustomGridModel::trackColumn), 45);
    EXPECT_EQ (header.getColumnWidth (CustomGridModel::durationColumn), 65);
    EXPECT_EQ (header.getColumnWidth (CustomGridModel::titleColumn), 104);

    screen.reset();
    open (1);
    // Master type 1 has no file name column at all, which leaves six visible columns instead of
    // seven.
    EXPECT_EQ (grid().getHeader().getIndexOfColumnId (CustomGridModel::fileNameColumn, false), -1);
    EXPECT_EQ (grid().getHeader().getNumColumns (true), 6);
}

TEST_F (TrackTable, ShowsNoRowsUntilAFileIsAdded)
{
    open();
    EXPECT_EQ (table().getNumRows(), 0);
    // One 400-frame file gives two rows: the pregap row and track 1's index 1.
    loadFiles (makeFiles ({ 400 }));
    EXPECT_EQ (table().getNumRows(), 2);
}

// One expected cell: its row and column id, the text it shows, its tooltip and whether it can be
// edited.
struct CellCase
{
    int row, column;
    const char* text;
    const char* tooltip; // while unlocked: the menu hint on read-only cells, none on editable ones
    bool editable;
};

TEST_F (TrackTable, CellsShowTheirItemAndAreEditableWhereTheRulesAllow)
{
    open();
    // Worked durations at 75 frames a second: the pregap and the pause are 150 frames (00:02:00)
    // and track 1 is 400 (00:05:25). After the split, track 2's 500 frames become 200 on row 3
    // (00:02:50) and 300 on row 4 (00:04:00).
    loadFiles (makeFiles ({ 400, 500 })); // rows: pregap, track 1, pause, track 2
    DiscFixtures::splitItem (disc(), 3, 200); // track 2 has index points 1 and 2
    // items[1] is track 2's pause, so this title shows on row 2, where titles do not belong.
    disc().items[1]->title = "on a pause";
    // Both flags go on items[2], track 2's index 1, so row 3 shows "PRE DCP".
    disc().items[2]->preEmphasis = disc().items[2]->copyPermitted = true;
    screen->refreshTable();

    // While unlocked, read-only cells carry this hint and editable cells carry no tooltip.
    const char* menu = "Rightclick (or cmd click) for menu";
    for (const auto& c :
         { CellCase { 0, CustomGridModel::trackColumn, "1", menu, false },
           CellCase { 1, CustomGridModel::trackColumn, "", menu, false },
           CellCase { 2, CustomGridModel::trackColumn, "2", menu, false },
           CellCase { 0, CustomGridModel::durationColumn, "00:02:00", menu, false },
           CellCase { 1, CustomGridModel::durationColumn, "00:05:25", menu, false }, // last item of track 1
           CellCase { 2, CustomGridModel::durationColumn, "00:02:00", "", true }, // a pause
           CellCase { 3, CustomGridModel::durationColumn, "00:02:50", "", true }, // index 1 before index 2
           CellCase { 4, CustomGridModel::durationColumn, "00:04:00", menu, false },
           CellCase { 1, CustomGridModel::fileNameColumn, "track01.wav", menu, false },
           CellCase { 0, CustomGridModel::isrcColumn, "", "", true }, // track 1's ISRC
           CellCase { 1, CustomGridModel::isrcColumn, "", menu, false },
           CellCase { 2, CustomGridModel::isrcColumn, "", "", true }, // first item of track 2
           CellCase { 3, CustomGridModel::isrcColumn, "", menu, false },
           CellCase { 1, CustomGridModel::titleColumn, "", "", true },
           CellCase { 2, CustomGridModel::titleColumn, "on a pause", "", true }, // misplaced: may be removed
           CellCase { 4, CustomGridModel::performerColumn, "", menu, false },
           CellCase { 0, CustomGridModel::flagsColumn, "", menu, false }, // track 1's are on its index 1
           CellCase { 1, CustomGridModel::flagsColumn, "", "", true },
           CellCase { 2, CustomGridModel::flagsColumn, "", menu, false },
           CellCase { 3, CustomGridModel::flagsColumn, "PRE DCP", "", true },
           CellCase { 4, CustomGridModel::flagsColumn, "", menu, false } })
    {
        SCOPED_TRACE ("row " + std::to_string (c.row) + " column " + std::to_string (c.column));
        auto* editor = cell (c.row, c.column);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), c.text);
        EXPECT_EQ (editor->isReadOnly(), ! c.editable);
        EXPECT_EQ (editor->getTooltip(), c.tooltip);
        EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (c.editable ? juce::MouseCursor::IBeamCursor
                                                                           : juce::MouseCursor::DraggingHandCursor));
        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId),
                   c.editable ? juce::Colours::white : juce::Colours::transparentBlack);
    }

    // The tooltips a locked table shows instead.
    screen->getProject().restoreStage (ProjectStage::testCdBurned, true);
    screen->refreshTable();
    // The duration tooltip adds the raw frame count: 00:05:25 is 400 frames.
    EXPECT_EQ (cell (1, CustomGridModel::durationColumn)->getTooltip(), "00:05:25 (400 frames)");
    EXPECT_EQ (cell (2, CustomGridModel::trackColumn)->getTooltip(), "Track 2");
    EXPECT_EQ (cell (1, CustomGridModel::isrcColumn)->getTooltip(),
               "ISRC code of the track (must be on the first index of a track)");
    EXPECT_EQ (cell (1, CustomGridModel::titleColumn)->getTooltip(),
               "CD Text track title (must be on index 1 of a track)");
    EXPECT_EQ (cell (1, CustomGridModel::performerColumn)->getTooltip(),
               "CD Text track performer (must be on index 1 of a track)");
    EXPECT_EQ (cell (2, CustomGridModel::titleColumn)->getTooltip(), "on a pause");
    EXPECT_EQ (
        cell (1, CustomGridModel::flagsColumn)->getTooltip(),
        "Flags of the track: PRE for pre-emphasis, DCP for digital copy permitted (must be on index 1 of a track)");
    EXPECT_EQ (cell (3, CustomGridModel::flagsColumn)->getTooltip(),
               "PRE DCP: pre-emphasis (the preview de-emphasises the track), digital copy permitted");
    EXPECT_TRUE (cell (2, CustomGridModel::durationColumn)->isReadOnly());
}

TEST_F (TrackTable, DataRowsFollowInLightGreenAndAreReadOnly)
{
    open();
    loadFiles (makeFiles ({ 400 }));
    // Two data items, index 0 of 150 frames and index 1 of 1000 frames, are appended after the
    // audio items and become rows 2 and 3.
    for (int index : { 0, 1 })
    {
        IndexItem data;
        data.indexNumber = index;
        data.duration = CDDuration (index == 0 ? 150 : 1000);
        data.fileName = index == 1 ? "IMAGE02.DAT" : "";
        disc().dataItems.add (disc().createItem (data));
    }
    screen->refreshTable();

    ASSERT_EQ (table().getNumRows(), 4);
    // The first data row takes the next track number, 2; its index 1 row shows no number.
    EXPECT_EQ (cell (2, CustomGridModel::trackColumn)->getText(), "2");
    EXPECT_EQ (cell (3, CustomGridModel::trackColumn)->getText(), "");
    EXPECT_EQ (cell (3, CustomGridModel::fileNameColumn)->getText(), "IMAGE02.DAT");
    EXPECT_TRUE (cell (3, CustomGridModel::isrcColumn)->isReadOnly());

    // Paints one row background into an image and samples its centre pixel, so the colour is
    // checked as drawn.
    const auto rowColour = [this] (int row, bool selected)
    {
        juce::Image image (juce::Image::ARGB, 100, 22, true);
        juce::Graphics g (image);
        table().paintRowBackground (g, row, 100, 22, selected);
        return image.getPixelAt (50, 11);
    };
    EXPECT_EQ (rowColour (1, false), juce::Colour (0xffcccccc));
    // Data rows are light green and show a different colour once selected; the audio row stays
    // grey.
    EXPECT_EQ (rowColour (3, false), juce::Colour (0xffeeffee));
    EXPECT_NE (rowColour (3, true), juce::Colour (0xffeeffee));
}

TEST_F (TrackTable, TheDropMarkerSitsOnlyBetweenTracks)
{
    open();
    // makeFiles gives three 400-frame tracks.
    loadFiles (makeFiles ({ 400, 400, 400 })); // rows 0..5: (1,0) (1,1) (2,0) (2,1) (3,0) (3,1)

    const auto pointAbove = [this] (int row)
    { return grid().getRowPosition (row, true).getPosition().translated (5, 2); };

    grid().moveDropMarkerTo (pointAbove (2));
    EXPECT_EQ (table().getDropRow(), 2);
    // The marker snaps back to row 2, so a drop can never separate a track's pause from its index
    // 1.
    grid().moveDropMarkerTo (pointAbove (3)); // between the pause and index 1 of track 2
    EXPECT_EQ (table().getDropRow(), 2);
    grid().moveDropMarkerTo (pointAbove (4));
    EXPECT_EQ (table().getDropRow(), 4);

    // Reports whether the top and bottom pixel lines of the painted row are red, as the marker is
    // drawn on one edge.
    const auto red = [this] (int row)
    {
        juce::Image image (juce::Image::ARGB, 100, 22, true);
        juce::Graphics g (image);
        table().paintRowBackground (g, row, 100, 22, false);
        return std::pair { image.getPixelAt (50, 0) == juce::Colours::red,
                           image.getPixelAt (50, 21) == juce::Colours::red };
    };
    // Drop row 4 marks the top edge of row 4 only.
    EXPECT_EQ (red (4), std::pair (true, false));
    EXPECT_EQ (red (3), std::pair (false, false));

    // A drop row past the last audio row is drawn on the bottom edge of row 5 instead.
    table().setDropRow (6); // below the last audio row
    EXPECT_EQ (red (5), std::pair (false, true));
}

// Three 400-frame tracks with an ISRC on the first item of each track (the pregap, items[1] and
// items[3]), PRE on track 1 and DCP on track 3.
class Drops : public MainScreenFixture
{
public:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        open();
        loadFiles (makeFiles ({ 400, 400, 400 }));
        disc().pregapItem->isrc = "AAAAA0000001";
        disc().items[1]->isrc = "AAAAA0000002";
        disc().items[3]->isrc = "AAAAA0000003";
        disc().items[0]->preEmphasis = true;
        disc().items[4]->copyPermitted = true;
        // The item pointers are kept so that undo can be checked to restore the very same items,
        // not copies.
        before = disc().items;
    }

    // Six codes: the pregap's first, then one per item in disc order.
    juce::StringArray isrcs()
    {
        juce::StringArray codes { disc().pregapItem->isrc };
        for (auto* item : disc().items)
            codes.add (item->isrc);
        return codes;
    }

    juce::Array<IndexItem*> before;
};

TEST_F (Drops, ATrackMovedAboveAnotherTakesItsNumberAndItsPause)
{
    // Rows 4 and 5 are items[3] and items[4], track 3's pause and index 1.
    drop ({ 4, 5 }, 2); // track 3 above track 2
    EXPECT_EQ (numbers (disc()),
               (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 0 }, { 2, 1 }, { 3, 0 }, { 3, 1 } }));
    EXPECT_EQ (disc().items[2]->fileName, "track03.wav");
    EXPECT_EQ (disc().items[4]->fileName, "track02.wav");
    // The ISRC moves with its track: the code of the former track 3 now sits on the pause of the
    // new track 2.
    EXPECT_EQ (isrcs(), juce::StringArray ({ "AAAAA0000001", "", "AAAAA0000003", "", "AAAAA0000002", "" }));
    EXPECT_EQ (grid().getSelectedRow (0), 2);
    // After the drop the marker is cleared and the moved track's first row is selected.
    EXPECT_EQ (table().getDropRow(), -1);

    // One undo step brings back the order, the numbers and the ISRCs.
    EXPECT_EQ (undoNames().strings.getLast(), "Drop tracks");
    screen->getProject().undo();
    EXPECT_EQ (disc().items, before);
    EXPECT_EQ (isrcs(), juce::StringArray ({ "AAAAA0000001", "", "AAAAA0000002", "", "AAAAA0000003", "" }));
}

TEST_F (Drops, ATrackMovedToTheTopGivesTheFormerFirstTrackAPause)
{
    drop ({ 4, 5 }, 0);
    EXPECT_EQ (numbers (disc()),
               (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 0 }, { 2, 1 }, { 3, 0 }, { 3, 1 } }));
    EXPECT_EQ (disc().items[0]->fileName, "track03.wav");
    EXPECT_EQ (disc().items[2]->fileName, "track01.wav");
    // The former track 1 now needs a pause and gets one of 150 frames.
    EXPECT_EQ (disc().items[1]->duration.getTimeInFrames(), 150);
    // The moved track's ISRC is now track 1's, on the pregap item; the former track 1 keeps its own.
    EXPECT_EQ (isrcs(), juce::StringArray ({ "AAAAA0000003", "", "AAAAA0000001", "", "AAAAA0000002", "" }));
    // Flags move with their tracks and are reported by new track number.
    EXPECT_EQ (flagsOf (disc().items), juce::StringArray ({ "1.1 DCP", "2.1 PRE" }));

    screen->getProject().undo();
    EXPECT_EQ (disc().items, before);
    EXPECT_EQ (disc().pregapItem->isrc, "AAAAA0000001");
    EXPECT_EQ (flagsOf (disc().items), juce::StringArray ({ "1.1 PRE", "3.1 DCP" }));
}

TEST_F (Drops, TrackOneMovedDownGetsAPauseCarryingItsIsrc)
{
    // Rows 0 and 1 are the pregap row and items[0], so all of track 1 is moved.
    drop ({ 0, 1 }, 4); // track 1 (the pregap row and its item) below track 2
    EXPECT_EQ (numbers (disc()),
               (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 0 }, { 2, 1 }, { 3, 0 }, { 3, 1 } }));
    EXPECT_EQ (disc().items[0]->fileName, "track02.wav");
    EXPECT_EQ (disc().items[2]->fileName, "track01.wav");
    EXPECT_EQ (isrcs(), juce::StringArray ({ "AAAAA0000002", "", "AAAAA0000001", "", "AAAAA0000003", "" }));
    EXPECT_EQ (flagsOf (disc().items), juce::StringArray ({ "2.1 PRE", "3.1 DCP" }));
    // Row 3 is the moved track's index 1, below its new pause on row 2.
    EXPECT_EQ (grid().getSelectedRow (0), 3);
}

TEST_F (Drops, WithoutADefaultPauseTheMovedTrackItselfTakesTheIsrc)
{
    // With a default pause of 0 the moved track gets no index 0 item, so its ISRC goes on its
    // index 1 and the disc keeps five items.
    StoredSettings::getInstance()->getProps().setValue ("defaultpause", "0");
    drop ({ 0, 1 }, 4);
    EXPECT_EQ (numbers (disc()), (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 1 }, { 3, 0 }, { 3, 1 } }));
    EXPECT_EQ (isrcs(), juce::StringArray ({ "AAAAA0000002", "", "AAAAA0000001", "AAAAA0000003", "" }));
}

TEST_F (Drops, DroppingOnTheTracksOwnPlaceChangesNothing)
{
    // Rows 2 and 3 are track 2 itself, so it stays where it was.
    drop ({ 2, 3 }, 2);
    EXPECT_EQ (disc().items, before);
    // No undo step is added: the only one left is from loading the files.
    EXPECT_EQ (undoNames(), juce::StringArray ("Add file(s)"));
}

TEST_F (Drops, TheDescriptionNamesTheRowsCountedFromOne)
{
    juce::SparseSet<int> rows;
    // The range 3 to 6 holds rows 3, 4 and 5, which the description names from one as "4 5 6".
    rows.addRange ({ 3, 6 });
    EXPECT_EQ (table().getDragSourceDescription (rows).toString(), "4 5 6");
}

TEST_F (Drops, OnlyAnUnlockedFilesMasterAcceptsDrags)
{
    table().selectRow (2, true, true);
    // The description "3" names the selected row 2 counted from one.
    const juce::DragAndDropTarget::SourceDetails details ("3", &grid(), {});
    EXPECT_TRUE (grid().isInterestedInDragSource (details));

    // Both a locked table and an audio CD master refuse drags; each case is undone before the next
    // one is checked.
    screen->getProject().restoreStage (ProjectStage::testCdBurned, true);
    EXPECT_FALSE (grid().isInterestedInDragSource (details));
    screen->getProject().restoreStage (ProjectStage::editing, false);

    screen->getProject().setMasterType (MasterType::audioCD);
    EXPECT_FALSE (grid().isInterestedInDragSource (details));
    screen->getProject().setMasterType (MasterType::files);

    // A data row first in the selection is not dragged.
    table().selectRow (disc().getItemSize(), true, true);
    EXPECT_FALSE (grid().isInterestedInDragSource (details));
}
} // namespace
