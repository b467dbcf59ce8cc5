#include "editor/CDTextSheet.h"

#include "editor/Project.h"
#include "support/DiscFixtures.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
using namespace DiscFixtures;

class CDTextSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int track = 1; track <= 3; ++track)
        {
            if (track > 1)
                addRow (disc, track, 0, 150);
            addRow (disc, track, 1, 1000)->title = "Old " + juce::String (track);
        }
        disc.pregapItem->isrc = "DEA120000001";
        renumber (disc);
    }

    // Every cell of the sheet, row by row, as text.
    juce::String everything() const
    {
        return sheet.copyText (0, sheet.getNumRows() - 1, 0, CDTextSheet::columnCount - 1);
    }

    ScriptedUserInteraction ui;
    Project project;
    CDItem& disc = project.getDiscToReplace();
    CDTextSheet sheet { project };
};

TEST_F (CDTextSheetTest, ABlockPastedFromASpreadsheetIsOneEditThatUndoesAsOne)
{
    const auto before = everything();

    // Titles and performers of tracks 1 to 3, as a spreadsheet copies them (CRLF, a last line break);
    // the ISRC column beside them is the disc's own and stays.
    const auto cells =
        sheet.pastedCells (1, CDTextSheet::titleColumn, "One\tA\r\nTwo\tB\r\nThree\tC\r\nbeyond the last track\tD\r\n");
    ASSERT_TRUE (sheet.setTexts (cells));
    EXPECT_EQ (sheet.copyText (1, 3, CDTextSheet::titleColumn, CDTextSheet::isrcColumn),
               "One\tA\t\t\t\t\tDEA120000001\nTwo\tB\t\t\t\t\t\nThree\tC\t\t\t\t\t");
    EXPECT_EQ (disc.items[2]->title, "Two");
    EXPECT_EQ (disc.items[4]->performer, "C");

    // A column's text for all tracks: the disc's composer given to each track, then undone.
    ASSERT_TRUE (sheet.setTexts ({ { 0, CDTextSheet::composerColumn, "Anon" } }));
    const auto withDiscComposer = everything();
    ASSERT_TRUE (sheet.setTexts (sheet.toAllTracks (0, CDTextSheet::composerColumn)));
    EXPECT_EQ (sheet.copyText (0, 3, CDTextSheet::composerColumn, CDTextSheet::composerColumn),
               "Anon\nAnon\nAnon\nAnon");
    ASSERT_TRUE (project.undo());
    EXPECT_EQ (everything(), withDiscComposer);

    ASSERT_TRUE (project.undo());
    ASSERT_TRUE (project.undo());
    EXPECT_EQ (everything(), before);
    EXPECT_EQ (disc.items[0]->title, "Old 1");
    ASSERT_TRUE (project.redo());
    EXPECT_EQ (disc.items[4]->title, "Three");
}

TEST_F (CDTextSheetTest, TextsTheDiscCannotCarryAreRefusedWithTheirReason)
{
    const juce::String euro = juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac"),
                       latin1 = juce::CharPointer_UTF8 ("Caf\xc3\xa9");
    const struct
    {
        int row, column;
        juce::String text, problem;
    } cases[] = {
        { 2, CDTextSheet::titleColumn, euro, "Only ISO 8859-1 characters accepted." },
        { 0, CDTextSheet::messageColumn, juce::String::repeatedString ("x", 161),
          "Expression too long, 160 characters allowed." },
        { 0, CDTextSheet::genreColumn, "Polka", "\"Polka\" is not a genre of the CD-Text list." },
        { 0, CDTextSheet::languageColumn, "Klingon", "\"Klingon\" is not a language of the CD-Text list." },
        { 2, CDTextSheet::titleColumn, latin1, {} },
        { 0, CDTextSheet::messageColumn, juce::String::repeatedString ("x", 160), {} },
        { 0, CDTextSheet::genreColumn, "jazz", {} },
        { 0, CDTextSheet::languageColumn, "German", {} },
    };

    const auto before = everything();
    for (const auto& c : cases)
    {
        EXPECT_EQ (sheet.problemWith (c.row, c.column, c.text), c.problem) << c.text;
        if (c.problem.isNotEmpty())
        {
            EXPECT_FALSE (sheet.setTexts ({ { 0, CDTextSheet::titleColumn, "Fine" }, { c.row, c.column, c.text } }));
            EXPECT_EQ (everything(), before);
        }
    }

    ASSERT_TRUE (
        sheet.setTexts ({ { 0, CDTextSheet::genreColumn, "jazz" }, { 0, CDTextSheet::languageColumn, "German" } }));
    EXPECT_EQ (disc.genreCode, 14); // the genre table's code of jazz
    EXPECT_EQ (disc.languageCode, 8); // and of German
    EXPECT_EQ (sheet.getText (0, CDTextSheet::genreColumn), "Jazz");

    // The ISRC is shown and never edited; the disc alone has a genre.
    EXPECT_FALSE (sheet.isEditable (1, CDTextSheet::isrcColumn));
    EXPECT_FALSE (sheet.isEditable (2, CDTextSheet::genreColumn));
    EXPECT_TRUE (sheet.pastedCells (1, CDTextSheet::isrcColumn, "US1234567890\tx").size() == 0);
}

// One track: TITLE holds the disc's title and its terminator and the track's empty string (L + 2
// bytes, in packs of 12), PERFORMER two terminators (one pack), and three size-information packs
// close the block. A title of 3,022 characters takes 252 + 1 + 3 = 256 packs, the most a block holds.
TEST_F (CDTextSheetTest, TheGaugeCountsThePacksAsTheExportRefusesThem)
{
    Project oneTrackProject;
    auto& single = oneTrackProject.getDiscToReplace();
    addRow (single, 1, 1, 1000);
    renumber (single);
    CDTextSheet oneTrack (oneTrackProject);
    TestHelpers::TempFolder folder;
    const auto file = folder.get().getChildFile ("CDTEXT.BIN");

    EXPECT_EQ (oneTrack.packCount(), 5);
    single.title = juce::String::repeatedString ("a", 3022);
    EXPECT_EQ (oneTrack.packCount(), 256);
    ASSERT_TRUE (single.exportCDText (file.getFullPathName()));
    EXPECT_EQ (file.getSize(), 256 * 18 + 1);

    // A character typed into the track's title takes a pack more: the gauge shows it before the
    // text reaches the disc, with the message the disc check refuses the disc with.
    EXPECT_EQ (oneTrack.packCount ({ { 1, CDTextSheet::titleColumn, "b" } }), 257);
    single.items[0]->title = "b";
    EXPECT_FALSE (single.exportCDText (file.getFullPathName()));
    EXPECT_EQ (CDTextSheet::tooLongMessage (257), "The CD-Text is too long by 12 characters: it does not fit on the "
                                                  "disc. Please shorten the titles, performers or other texts.");

    // The limit holds for each block alone: a second block as full fits beside the first, and the
    // gauge counts the block it shows.
    single.items[0]->title = {};
    CDTextBlock second;
    second.texts.title = single.title;
    single.otherCDTextBlocks.push_back (second);
    oneTrack.showBlock (1);
    EXPECT_EQ (oneTrack.packCount(), 256);
    ASSERT_TRUE (single.exportCDText (file.getFullPathName()));
    EXPECT_EQ (file.getSize(), (256 + 256) * 18 + 1);
    EXPECT_EQ (oneTrack.packCount ({ { 1, CDTextSheet::titleColumn, "b" } }), 257);
    CDItem::setTrackTexts (*single.items[0], 1, { "b", {}, {}, {}, {}, {} });
    EXPECT_FALSE (single.exportCDText (file.getFullPathName()));
    EXPECT_EQ (file.getSize(), (256 + 256) * 18 + 1);
}
// Blocks are added, moved and removed as edits of the disc that undo one by one; block 0 is the one
// the disc's fields hold, whichever block moves there.
TEST_F (CDTextSheetTest, BlocksAreAddedMovedAndRemovedAsUndoableEdits)
{
    const auto before = everything();
    const auto& one = *disc.getTrackStart (1);

    ASSERT_TRUE (sheet.addBlock (8));
    EXPECT_EQ (sheet.getShownBlock(), 1);
    ASSERT_TRUE (
        sheet.setTexts ({ { 0, CDTextSheet::titleColumn, "Platte" }, { 1, CDTextSheet::titleColumn, "Eins" } }));
    ASSERT_TRUE (sheet.addBlock (15));
    ASSERT_TRUE (sheet.setTexts ({ { 0, CDTextSheet::titleColumn, "Disque" } }));

    ASSERT_TRUE (sheet.moveShownBlock (-1)); // French, German
    EXPECT_EQ (sheet.getShownBlock(), 1);
    EXPECT_EQ (disc.getCDTextBlock (1).languageCode, 15);
    EXPECT_EQ (disc.getCDTextBlock (2).texts.title, "Platte");
    EXPECT_EQ (CDItem::getTrackTexts (one, 2).title, "Eins");
    ASSERT_TRUE (sheet.moveShownBlock (-1)); // French first: its texts are the disc's fields now
    EXPECT_FALSE (sheet.moveShownBlock (-1));
    EXPECT_EQ (disc.title, "Disque");
    EXPECT_EQ (disc.languageCode, 15);
    EXPECT_EQ (one.title, "");
    EXPECT_EQ (CDItem::getTrackTexts (one, 1).title, "Old 1");

    ASSERT_TRUE (sheet.removeShownBlock());
    EXPECT_EQ (disc.getCDTextBlockCount(), 2);
    EXPECT_EQ (one.title, "Old 1");
    EXPECT_EQ (CDItem::getTrackTexts (one, 1).title, "Eins");

    for (int edit = 0; edit < 7; ++edit)
        ASSERT_TRUE (project.undo());
    EXPECT_EQ (disc.getCDTextBlockCount(), 1);
    EXPECT_EQ (everything(), before);
    EXPECT_TRUE (one.otherBlockTexts.empty());

    // Eight blocks at most, and never none.
    while (sheet.addBlock (9))
        continue;
    EXPECT_EQ (disc.getCDTextBlockCount(), 8);
    for (int block = 7; block > 0; --block)
        ASSERT_TRUE (sheet.removeShownBlock());
    EXPECT_FALSE (sheet.removeShownBlock());
}

// A block's character set decides what its texts may hold; a block cannot take a set that a text it
// holds does not fit.
TEST_F (CDTextSheetTest, TextsAreCheckedAgainstTheShownBlocksCharacterSet)
{
    const auto e = juce::String::charToString (0xe9);
    ASSERT_TRUE (sheet.addBlock (9));
    EXPECT_EQ (sheet.setCharacterSet (CDTextBlock::ascii), "");
    EXPECT_EQ (sheet.problemWith (2, CDTextSheet::titleColumn, "Caf" + e),
               "Only ASCII characters accepted: this block's character set is ASCII, \"" + e + "\" is not in it.");
    EXPECT_FALSE (sheet.setTexts ({ { 2, CDTextSheet::titleColumn, "Caf" + e } }));
    EXPECT_EQ (sheet.problemWith (2, CDTextSheet::genreTextColumn, "x"), ""); // not a track's field

    sheet.showBlock (0);
    EXPECT_EQ (sheet.problemWith (2, CDTextSheet::titleColumn, "Caf" + e), "");
    ASSERT_TRUE (sheet.setTexts ({ { 2, CDTextSheet::titleColumn, "Caf" + e } }));
    EXPECT_EQ (sheet.setCharacterSet (CDTextBlock::ascii),
               "Track 2, Title: Only ASCII characters accepted: this block's character set is ASCII, \"" + e
                   + "\" is not in it.");
    EXPECT_EQ (disc.characterCode, CDTextBlock::iso8859_1);
}
} // namespace
