/*
 * Tests the PQ sheet: its rows and checksums as data, and the PDF and page images drawn from them.
 * The first test exports a three-track disc as a DDP set, builds the sheet with that set's
 * checksums, writes the PDF and reads it back with pdftotext in layout mode, matching rows and
 * CD-Text lines by regular expression. The second builds a 99-track disc with no checksums and
 * checks that the rows run over several pages and that the last page renders as an image on white.
 */
#include "formats/DDPCipher.h"
#include "formats/PQSheet.h"
#include "formats/PQSheetDocument.h"

#include "support/DiscFixtures.h"
#include "support/DiscItemsView.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
using namespace DiscFixtures;
using TestHelpers::runTool;
using TestHelpers::TempFolder;

// The PDF's text as pdftotext reads it, laid out as on the page.
juce::String textOf (const juce::File& pdf)
{
    juce::String output;
    EXPECT_EQ (runTool ({ "pdftotext", "-layout", pdf.getFullPathName(), "-" }, &output), 0) << output;
    return output;
}

TEST (PQSheet, ThePdfStatesEveryTracksStartISRCAndTitleAndTheChecksums)
{
    TempFolder folder;
    ScriptedUserInteraction ui;
    setIntakeDefaults (150, 10);
    CDItem disc;
    makeThreeTrackDisc (disc, folder.get());
    disc.title = "Songs of the Plant";
    disc.performer = "The Replicators";
    // Only the index-1 row of each track carries its title.
    for (int i = 0; i < disc.items.size(); ++i)
        if (disc.items[i]->indexNumber == 1)
            disc.items[i]->title = "Song number " + juce::String (disc.items[i]->trackNumber);
    disc.items[0]->preEmphasis = true;
    // Pre-emphasis on track 1 and, with copy permitted, on track 3 produce the flags "PRE" and
    // "PRE DCP" below.
    disc.items[5]->preEmphasis = disc.items[5]->copyPermitted = true;
    disc.genreCode = 14;
    disc.languageCode = 9;
    // Long enough to wrap, which the CD-Text section check below expects on a second, indented
    // line.
    disc.items[2]->composer = "A composer whose name runs on and on, beyond one line of the page, to its very last "
                              "word, which stands on a line of its own";

    const auto set = folder / "set";
    set.createDirectory();
    auto cipher = DDPCipher::makeRunCipher();
    ASSERT_TRUE (disc.exportDDP (set.getFullPathName(), false, cipher.get()));

    const auto sheet = PQSheet::of (disc, PQSheet::checksumsOf (set), "set");
    // rows[4] is track 2's index 2: it starts at frame 620 and runs for 300 frames.
    ASSERT_EQ (sheet.rows.size(), 7u);
    EXPECT_EQ (sheet.rows[4].track, 2);
    EXPECT_EQ (sheet.rows[4].index, 2);
    EXPECT_EQ (sheet.rows[4].start.getTimeInFrames(), 620);
    EXPECT_EQ (sheet.rows[4].length.getTimeInFrames(), 300);

    const auto pdf = folder / "sheet.pdf";
    ASSERT_TRUE (PQSheetDocument::writePdf (sheet, pdf));
    const auto text = textOf (pdf);

    for (const auto* expected : { "Songs of the Plant", "The Replicators", "1234567890128", "00:19:55", "Page 1 of 1" })
        EXPECT_TRUE (text.contains (expected)) << expected << "\n" << text;

    // Each track's row: its number, index 1, its start, its ISRC, its flags and its title, in that order.
    const std::tuple<const char*, const char*, const char*, const char*> tracks[] = {
        { "00:02:00", "USS1Z9900001", "PRE +", "Song number 1" },
        { "00:05:35", "USS1Z9900002", "", "Song number 2" },
        { "00:14:20", "USS1Z9900003", "PRE DCP +", "Song number 3" },
    };
    int track = 0;
    for (const auto& [start, isrc, flags, title] : tracks)
    {
        const auto row =
            juce::String::formatted ("%02d", ++track) + " +01 +" + start + " +[0-9:]+ +" + isrc + " +" + flags + title;
        EXPECT_TRUE (std::regex_search (text.toStdString(), std::regex (row.toStdString()))) << row << "\n" << text;
    }

    // The CD-Text section gives each field in full, a long one broken under its text.
    for (const auto* expected :
         { "\nCD-Text\n", "\nDisc +Title +Songs of the Plant\n", "\nDisc +Genre +Jazz\n", "\nDisc +Language +English\n",
           "\nTrack 02 +Composer +A composer whose name runs on and on, beyond one line of the page, "
           "to its very\n +last word, which stands on a line of its own\n" })
        EXPECT_TRUE (std::regex_search (text.toStdString(), std::regex (expected))) << expected << "\n" << text;

    // Each checksum line shows its digest, then spaces, then the file name.
    for (const auto& line : sheet.checksums)
        EXPECT_TRUE (
            std::regex_search (text.toStdString(), std::regex ((line.digest + " +" + line.name).toStdString())))
            << line.name << "\n"
            << text;
    EXPECT_EQ (sheet.checksums.size(), 4u);
}

TEST (PQSheet, AFullDiscRunsOverPagesWithEveryRowOnOne)
{
    ScriptedUserInteraction ui;
    TempFolder folder;
    CDItem disc;
    // For example, track 7 gives "DEA120000007".
    const auto isrcOf = [] (int track) { return "DEA12" + juce::String (track).paddedLeft ('0', 7); };
    // Track 1's pause lives in pregapItem, so only tracks 2 to 99 get a row of index 0.
    disc.pregapItem->isrc = isrcOf (1);
    for (int track = 1; track <= 99; ++track)
    {
        if (track > 1)
            addRow (disc, track, 0, 150)->isrc = isrcOf (track);
        auto* start = addRow (disc, track, 1, 1500);
        start->isrc = isrcOf (track);
        start->title = "A title long enough to be shortened to the width of its column " + juce::String (track);
        addRow (disc, track, 2, 300)->isrc = isrcOf (track);
    }
    renumber (disc);

    // No checksums, so the sheet must say "No checksum file".
    const auto sheet = PQSheet::of (disc, {}, "project");
    const auto pages = PQSheetDocument::pageCount (sheet);
    EXPECT_GT (pages, 4);

    const auto pdf = folder / "sheet.pdf";
    ASSERT_TRUE (PQSheetDocument::writePdf (sheet, pdf));
    const auto text = textOf (pdf);
    for (int track = 1; track <= 99; ++track)
        EXPECT_TRUE (text.contains (isrcOf (track))) << track;
    EXPECT_TRUE (text.contains ("Page " + juce::String (pages) + " of " + juce::String (pages)));
    EXPECT_TRUE (text.contains ("No checksum file"));

    // The screen shows the same pages.
    const auto image = PQSheetDocument::renderPage (sheet, pages - 1, 2.0);
    ASSERT_EQ (image.getWidth(), 1190);
    ASSERT_EQ (image.getHeight(), 1684);
    int inked = 0;
    // Samples every second pixel in each direction and counts those darker than half brightness.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            inked += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT (inked, 1000) << "the page is drawn, not left blank";
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::white) << "on white paper";
}
} // namespace
