/*
 * Tests the reading and writing of v07t CD-Text sheets against libburn and cdrskin on a two-track
 * disc. A libburn helper turns a sheet into a pack file, and cdrskin turns a pack file back into a
 * sheet, so the two can be chained for comparisons. The import test feeds cdrskin's sheet through
 * read and setBlocks and checks every field of three blocks, then undoes it in one step. The
 * export test compares cdrskin's reading of libburn's packs with its reading of the disc's own
 * export. The last test drives importFile through scripted answers and checks each refusal's
 * message.
 */
#include "editor/CDTextV07t.h"

#include "editor/Project.h"
#include "support/DiscFixtures.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace DiscFixtures;
using TestHelpers::runTool;

// Stores one byte per character: the first byte in memory of each juce_wchar. On a little-endian
// machine that is the low byte, so characters up to U+00FF, such as 0xFC for ü, come out as their
// ISO 8859-1 byte.
juce::MemoryBlock latin1 (const juce::String& text)
{
    juce::MemoryBlock bytes;
    for (auto c : text)
        bytes.append (&c, 1);
    return bytes;
}

// Reads a NUL-terminated byte string as ISO 8859-1. The cast through uint8 keeps bytes 0x80 to
// 0xFF from sign-extending, so byte 0xE9 becomes U+00E9 rather than a negative code point.
juce::String latin1Text (const char* bytes)
{
    juce::String text;
    for (; *bytes != 0; ++bytes)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) *bytes);
    return text;
}

// Holds a disc of two tracks, matching the track count of 2 that libburnPacks gives the helper.
class CDTextV07tTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int track = 1; track <= 2; ++track)
            addRow (disc, track, 1, 1000);
        renumber (disc);
    }

    // libburn's reading of a v07t sheet, encoded as packs for the disc's two tracks.
    juce::File libburnPacks (const juce::MemoryBlock& sheetBytes)
    {
        const auto sheetFile = folder.get().getChildFile ("in.v07t");
        sheetFile.replaceWithData (sheetBytes.getData(), sheetBytes.getSize());
        const auto packs = folder.get().getChildFile ("libburn.cdt");
        juce::String output;
        // The helper's path comes from the build as TAVLO_LIBBURN_PACKFILE_PATH. With EXPECT, a
        // failing run still returns the packs path, and the comparisons that follow then fail on
        // it.
        EXPECT_EQ (runTool ({ TAVLO_LIBBURN_PACKFILE_PATH, "write", sheetFile.getFullPathName(), "2",
                              packs.getFullPathName() },
                            &output),
                   0)
            << output;
        return packs;
    }

    // The v07t sheet cdrskin writes of a pack file, byte for byte.
    juce::MemoryBlock cdrskinSheet (const juce::File& packs)
    {
        const auto out = folder.get().getChildFile ("cdrskin.v07t");
        juce::String output;
        // cdrskin writes the sheet to standard output, so it runs under sh -c and the output is
        // redirected into the file.
        EXPECT_EQ (
            runTool ({ "sh", "-c",
                       "cdrskin textfile_to_v07t='" + packs.getFullPathName() + "' > '" + out.getFullPathName() + "'" },
                     &output),
            0)
            << output;
        juce::MemoryBlock bytes;
        out.loadFileAsData (bytes);
        return bytes;
    }

    TestHelpers::TempFolder folder;
    ScriptedUserInteraction ui;
    Project project;
    CDItem& disc = project.getDiscToReplace();
    CDTextSheet sheet { project };
};

TEST_F (CDTextV07tTest, SheetsCdrskinWroteImportWithEveryFieldOfEveryBlock)
{
    const auto u = juce::String::charToString (0xfc);
    const auto packs = libburnPacks (latin1 (
        "Input Sheet Version = 0.7T\nText Code = 8859\nLanguage Code = German\n"
        "Album Title = Gr"
        + u
        + "\nArtist Name = Band\nSongwriter = SW\nComposer = Comp\n"
          "Arranger = Arr\nAlbum Message = Msg\nCatalog Number = ID123\n"
          "Genre Code = Jazz\nGenre Information = Cool\n"
          "Track 01 Title = One\nTrack 01 Artist = A1\nTrack 01 Songwriter = S1\n"
          "Track 01 Composer = C1\nTrack 01 Arranger = R1\nTrack 01 Message = M1\n"
          "Track 02 Title = Two\nTrack 02 Message = M2\n"
          "Input Sheet Version = 0.7T\nText Code = ASCII\nLanguage Code = English\n"
          "Album Title = Green\nGenre Code = Classical\nGenre Information = Classical\nTrack 02 Arranger = Arranger Two\n"
          "Input Sheet Version = 0.7T\nText Code = 8859\nLanguage Code = French\n"
          "Album Message = Bonne "
        + juce::String::charToString (0xe9)
        + "coute\n"
          "Catalog Number = FR-1\nTrack 01 Title = Un\n"));

    // cdrskin's own sheets, with their padded keys, remarks and empty entries.
    disc.title = "Replaced";
    juce::String problem;
    // read only parses and checks the sheet, leaving the problem text empty on success. setBlocks
    // applies the result to the disc, and the undo at the end shows that it does so as one edit.
    const auto blocks = CDTextV07t::read (cdrskinSheet (packs), sheet, problem);
    EXPECT_EQ (problem, "");
    ASSERT_TRUE (sheet.setBlocks (blocks));
    ASSERT_EQ (disc.getCDTextBlockCount(), 3);

    // The title set to "Replaced" before the import is overwritten by block 0 of the sheet, which
    // becomes the disc's own fields.
    EXPECT_EQ (disc.title, "Gr" + u);
    EXPECT_EQ (juce::StringArray (disc.performer, disc.songwriter, disc.composer, disc.arranger, disc.message,
                                  disc.identification, disc.genreText),
               juce::StringArray ("Band", "SW", "Comp", "Arr", "Msg", "ID123", "Cool"));
    EXPECT_EQ (disc.genreCode, 14); // the table codes of jazz and German
    EXPECT_EQ (disc.languageCode, 8);
    // Text Code 8859 reads as character code 0; the English block's ASCII reads as 1.
    EXPECT_EQ (disc.characterCode, 0);
    const auto& one = *disc.items[0];
    EXPECT_EQ (juce::StringArray (one.title, one.performer, one.songwriter, one.composer, one.arranger, one.message),
               juce::StringArray ("One", "A1", "S1", "C1", "R1", "M1"));
    EXPECT_EQ (disc.items[1]->title, "Two");
    EXPECT_EQ (disc.items[1]->message, "M2");
    EXPECT_EQ (disc.items[1]->performer, "");

    const auto english = disc.getCDTextBlock (1), french = disc.getCDTextBlock (2);
    EXPECT_EQ (english.texts.title, "Green");
    EXPECT_EQ (english.genreCode, 5); // classical, with its name as its text
    EXPECT_EQ (english.genreText, "");
    EXPECT_EQ (english.languageCode, 9);
    EXPECT_EQ (english.characterCode, 1);
    EXPECT_EQ (CDItem::getTrackTexts (*disc.items[1], 1).arranger, "Arranger Two");
    // Block 1 of the sheet names no title for track 01, so that track's title in the block is
    // empty.
    EXPECT_EQ (CDItem::getTrackTexts (*disc.items[0], 1).title, "");
    EXPECT_EQ (french.texts.message, "Bonne " + juce::String::charToString (0xe9) + "coute");
    EXPECT_EQ (french.identification, "FR-1");
    EXPECT_EQ (french.languageCode, 15);
    // Block 2 gives only track 01 a title.
    EXPECT_EQ (CDItem::getTrackTexts (*disc.items[0], 2).title, "Un");

    // The import is one edit.
    ASSERT_TRUE (project.undo());
    EXPECT_EQ (disc.title, "Replaced");
    EXPECT_EQ (disc.getCDTextBlockCount(), 1);
    EXPECT_EQ (disc.items[0]->title, "");
}

TEST_F (CDTextV07tTest, AnExportedSheetIsReadByLibburnAsTheDiscsPackFile)
{
    // The é in this title must come out as the single Latin-1 byte 0xE9, as the album title line
    // below expects.
    disc.title = juce::CharPointer_UTF8 ("Caf\xc3\xa9");
    disc.performer = "Band";
    disc.message = "Hello";
    disc.identification = "4006381333931";
    disc.genreCode = 5;
    disc.languageCode = 15;
    disc.items[0]->title = "One";
    disc.items[0]->composer = "Composer One";
    disc.items[1]->title = "Two";
    disc.items[1]->arranger = "Arranger Two";
    CDTextBlock german;
    german.texts.title = "Platte";
    german.genreCode = 14;
    german.languageCode = 8;
    german.characterCode = CDTextBlock::ascii;
    german.genreText = "Kuehl";
    disc.otherCDTextBlocks.push_back (german);
    CDItem::setTrackTexts (*disc.items[1], 1, { "Zwei", "Kapelle", {}, {}, {}, {} });

    // The sheet written by CDTextV07t::write goes through libburn into packs, and the disc exports
    // its own pack file. cdrskin reads both, and byte-equal sheets mean the written sheet encodes
    // the same packs as the export.
    const auto packs = libburnPacks (CDTextV07t::write (sheet));
    const auto own = folder.get().getChildFile ("CDTEXT.BIN");
    ASSERT_TRUE (disc.exportCDText (own.getFullPathName()));
    const auto fromLibburn = cdrskinSheet (packs);
    EXPECT_TRUE (fromLibburn == cdrskinSheet (own));

    juce::String text;
    // Decodes each byte as its ISO 8859-1 character, so the é of the title can be matched as text.
    for (size_t i = 0; i < fromLibburn.getSize(); ++i)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) fromLibburn[i]);
    // cdrskin pads each key to a fixed column before the "=", so the expected lines carry the same
    // padding. The "\n" appended to each line stops a match on a mere prefix of a longer value.
    for (const auto& line :
         { "Album Title         = Caf" + juce::String::charToString (0xe9),
           juce::String ("Genre Code          = Classical"), juce::String ("Language Code       = French"),
           juce::String ("Catalog Number      = 4006381333931"), juce::String ("Track 01 Composer   = Composer One"),
           juce::String ("Track 02 Arranger   = Arranger Two"), juce::String ("Text Code           = ASCII"),
           juce::String ("Album Title         = Platte"), juce::String ("Genre Information   = Kuehl"),
           juce::String ("Language Code       = German"), juce::String ("Track 02 Artist     = Kapelle") })
        EXPECT_TRUE (text.contains (line + "\n")) << line << "\n" << text;
}

TEST_F (CDTextV07tTest, ABadSheetIsRefusedWithItsReasonAndChangesNothing)
{
    const struct
    {
        const char* sheet;
        const char* problem;
    } cases[] = {
        { "Album Title = No header\n",
          "This is not a CD-Text sheet of version 0.7T: its first line must be \"Input Sheet Version = 0.7T\"." },
        { "Input Sheet Version = 0.7T\nText Code = MS-JIS\nAlbum Title = x\n",
          "The CD-Text sheet is written in MS-JIS: only ISO 8859-1 (8859) and ASCII can be read." },
        { "Input Sheet Version = 0.7T\nGenre Code = Polka\n",
          "Genre Code: \"Polka\" is not a genre of the CD-Text list." },
        { "Input Sheet Version = 0.7T\nAlbum Title = a\nInput Sheet Version = 0.7T\nText Code = ASCII\n"
          "Track 01 Title = Caf\xe9\n",
          "Block 1: Track 01 Title: Only ASCII characters accepted: this block's character set is ASCII, "
          "\"\xe9\" is not in it." },
        { "Input Sheet Version = 0.7T\nInput Sheet Version = 0.7T\nInput Sheet Version = 0.7T\n"
          "Input Sheet Version = 0.7T\nInput Sheet Version = 0.7T\nInput Sheet Version = 0.7T\n"
          "Input Sheet Version = 0.7T\nInput Sheet Version = 0.7T\nInput Sheet Version = 0.7T\n",
          "The file holds 9 CD-Text sheets: a disc carries 8 blocks at most." },
    };
    disc.title = "Kept";
    for (const auto& c : cases)
    {
        // Clears the recorded summaries and answers so that each case's messages start fresh.
        ui.clear();
        const auto file = folder.get().getChildFile ("bad.v07t");
        file.replaceWithData (c.sheet, std::strlen (c.sheet)); // its bytes as they are: ISO 8859-1
        ui.answerFiles ({ file });
        CDTextV07t::importFile (sheet);
        const auto summaries = ui.getSummaries(); // the file chooser, then the message
        // The expected messages hold raw bytes such as 0xE9, so they are decoded as ISO 8859-1
        // before comparison.
        EXPECT_EQ (summaries[summaries.size() - 1], "Error!: " + latin1Text (c.problem));
        EXPECT_EQ (disc.title, "Kept");
    }

    // The title is one character over the 160 allowed. The problem names the sheet's key without a
    // block number, as the title is in block 0, while the fourth case above prefixes "Block 1:".
    const auto longTitle =
        "Input Sheet Version = 0.7T\nTrack 02 Title = " + juce::String::repeatedString ("x", 161) + "\n";
    juce::String problem;
    // A refused sheet yields no blocks at all, so a caller has nothing to apply.
    EXPECT_TRUE (CDTextV07t::read (latin1 (longTitle), sheet, problem).empty());
    EXPECT_EQ (problem, "Track 02 Title: Expression too long, 160 characters allowed.");
}
} // namespace
