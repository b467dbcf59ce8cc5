#include "drive/CopiedDisc.h"
#include "drive/CueImageReader.h"
#include "drive/LibcdioDrive.h"

#include "support/CueImages.h"
#include "support/DiscFixtures.h"
#include "support/DiscImageTools.h"
#include "support/DiscItemsView.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
using CueImages::time;

struct ExpectedTrack
{
    int pregapStart, start, end;
    juce::String isrc;
    juce::Array<int> indexes;
};

struct ReaderCase
{
    const char* name;
    juce::String sheet;
    int blocks;
    juce::String mcn;
    std::vector<ExpectedTrack> tracks;
    bool libcdioAgrees = true; // libcdio reads the sheet the same way, index points 2+ aside
};

std::vector<ReaderCase> readerCases()
{
    return {
        { "standard",
          "CATALOG 4006381333931\nFILE \"@BIN@\" BINARY\n"
          "  TRACK 01 AUDIO\n    ISRC DEAAA0000001\n    INDEX 01 00:00:00\n"
          "  TRACK 02 AUDIO\n    ISRC DEAAA0000002\n    INDEX 01 "
              + time (1000)
              + "\n"
                "  TRACK 03 AUDIO\n    INDEX 01 "
              + time (2500) + "\n",
          4000,
          "4006381333931",
          { { 0, 0, 999, "DEAAA0000001", {} },
            { 1000, 1000, 2499, "DEAAA0000002", {} },
            { 2500, 2500, 3999, "", {} } } },
        { "hidden audio before track 1 and a track-2 pregap",
          "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 " + time (3000)
              + "\n"
                "  TRACK 02 AUDIO\n    INDEX 00 "
              + time (5000) + "\n    INDEX 01 " + time (5150) + "\n",
          6000,
          "",
          { { 0, 3000, 4999, "", {} }, { 5000, 5150, 5999, "", {} } } },
        { "audio before track 1's only index point, which is no part of the disc",
          "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 " + time (150) + "\n  TRACK 02 AUDIO\n    INDEX 01 "
              + time (375) + "\n",
          600,
          "",
          { { 0, 0, 224, "", {} }, { 225, 225, 449, "", {} } },
          false },
        { "index points 2 and 3, all-zero codes",
          "CATALOG 0000000000000\nFILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    ISRC 000000000000\n"
          "    INDEX 01 00:00:00\n    INDEX 02 "
              + time (2000) + "\n    INDEX 03 " + time (5000) + "\n",
          10000,
          "0000000000000",
          { { 0, 0, 9999, "000000000000", { 2000, 5000 } } } },
        { "silence of PREGAP and POSTGAP that is not in the file",
          "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    POSTGAP 00:01:00\n"
          "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 "
              + time (1000) + "\n    INDEX 02 " + time (1100) + "\n",
          2000,
          "",
          { { 0, 0, 1074, "", {} }, { 1075, 1225, 2224, "", { 100 } } },
          false },
    };
}

void expectSessions (DiscReader& reader, int last)
{
    SessionInformation information;
    ASSERT_TRUE (reader.readSessionInformation (information)) << reader.getErrorText();
    EXPECT_EQ (information.firstSession, 1);
    EXPECT_EQ (information.lastSession, last);
}

void expectLayout (const CDSession& session, const ReaderCase& c, bool withIndexPoints)
{
    EXPECT_FALSE (session.isDataSession);
    EXPECT_EQ (session.mcn, c.mcn);
    ASSERT_EQ (session.tracks.size(), c.tracks.size());
    for (size_t i = 0; i < c.tracks.size(); ++i)
    {
        SCOPED_TRACE ("track " + std::to_string (i + 1));
        const auto& track = session.tracks[i];
        EXPECT_EQ (track.pregapStart, c.tracks[i].pregapStart);
        EXPECT_EQ (track.start, c.tracks[i].start);
        EXPECT_EQ (track.end, c.tracks[i].end);
        EXPECT_EQ (track.isrc, c.tracks[i].isrc);
        if (withIndexPoints)
        {
            EXPECT_EQ (track.indexes, c.tracks[i].indexes);
        }
    }
}

TEST (DiscReaders, TheImageReaderGivesTheSheetsLayoutAndLibcdioAgrees)
{
    TestHelpers::TempFolder folder;
    for (const auto& c : readerCases())
    {
        SCOPED_TRACE (c.name);
        const auto cue = CueImages::write (folder.get(), "disc", c.sheet, c.blocks);

        CueImageReader reader (cue);
        expectSessions (reader, 1);
        const auto session = reader.readSessionLayout (1);
        ASSERT_TRUE (session.has_value());
        expectLayout (*session, c, true);

        // The reader of real drives, on the same image (libcdio ignores PREGAP and POSTGAP).
        if (! c.libcdioAgrees)
            continue;
        LibcdioDrive drive (cue.getFullPathName());
        expectSessions (drive, 1);
        const auto fromLibcdio = drive.readSessionLayout (1);
        ASSERT_TRUE (fromLibcdio.has_value());
        expectLayout (*fromLibcdio, c, false);
    }
}

TEST (DiscReaders, ParanoiaReadsTheAudioOfAnImageExactly)
{
    TestHelpers::TempFolder folder;
    LibcdioDrive drive (CueImages::write (folder.get(), "disc", readerCases()[0].sheet, 4000, 9).getFullPathName());

    // Across a track boundary and from a position paranoia has to seek to.
    for (const int first : { 980, 3000 })
    {
        std::vector<std::uint8_t> blocks ((size_t) 40 * CueImages::blockBytes);
        ASSERT_TRUE (drive.readRaw (first, 40, blocks.data())) << drive.getErrorText();
        const auto expected = CueImages::patternBlocks (9, first, 40);
        EXPECT_EQ (std::memcmp (blocks.data(), expected.getData(), expected.getSize()), 0) << first;
    }
}

// A drive's Q control bits, as libcdio gives them (here from an image's FLAGS), become each track's
// flags, and the copy keeps them on the row that starts the track.
TEST (DiscReaders, TheControlFlagsOfADiscGoToTheTracksOfTheCopy)
{
    TestHelpers::TempFolder folder;
    const auto sheet = "FILE \"@BIN@\" BINARY\n"
                       "  TRACK 01 AUDIO\n    FLAGS PRE\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n    FLAGS DCP\n    INDEX 00 "
                       + time (900) + "\n    INDEX 01 " + time (1000) + "\n    INDEX 02 " + time (1500)
                       + "\n"
                         "  TRACK 03 AUDIO\n    FLAGS DCP PRE\n    INDEX 01 "
                       + time (2000) + "\n  TRACK 04 AUDIO\n    INDEX 01 " + time (3000) + "\n";
    LibcdioDrive drive (CueImages::write (folder.get(), "disc", sheet, 4000).getFullPathName());
    const auto session = drive.readSessionLayout (1);
    ASSERT_TRUE (session.has_value()) << drive.getErrorText();

    juce::StringArray flags;
    for (const auto& track : session->tracks)
        flags.add (juce::String ((int) track.preEmphasis) + juce::String ((int) track.copyPermitted));
    EXPECT_EQ (flags, juce::StringArray ({ "10", "01", "11", "00" }));

    CDItem disc;
    auto layout = *session;
    layout.tracks[1].indexes = { 500 }; // index points come from the Q sub-channel of a real drive
    CopiedDisc::addSession (disc, layout, folder.get().getFullPathName(), "audio.wav", [] { return false; });
    EXPECT_EQ (flagsOf (disc.items), juce::StringArray ({ "1.1 PRE", "2.1 DCP", "3.1 PRE DCP" }));
    EXPECT_EQ (disc.items.size(), 6);
}

//==================================================================================================
TEST (CueImageReader, ReadsTheAudioExactlyAndSilenceWhereTheSheetAddsIt)
{
    TestHelpers::TempFolder folder;
    CueImageReader reader (CueImages::write (folder.get(), "disc", readerCases()[4].sheet, 2000, 7));
    expectSessions (reader, 1);

    // Blocks 0..999 of the BIN, 75 silent, 150 silent, then BIN blocks 1000..1999.
    std::vector<std::uint8_t> disc ((size_t) 2225 * CueImages::blockBytes);
    for (int address = 0; address < 2225; address += 26)
        ASSERT_TRUE (reader.readRaw (address, juce::jmin (26, 2225 - address),
                                     disc.data() + (size_t) address * CueImages::blockBytes));

    const auto first = CueImages::patternBlocks (7, 0, 1000);
    const auto second = CueImages::patternBlocks (7, 1000, 1000);
    const auto* bytes = disc.data();
    EXPECT_EQ (std::memcmp (bytes, first.getData(), first.getSize()), 0);
    EXPECT_TRUE (std::all_of (bytes + first.getSize(), bytes + (size_t) 1225 * CueImages::blockBytes,
                              [] (auto b) { return b == 0; }));
    EXPECT_EQ (std::memcmp (bytes + (size_t) 1225 * CueImages::blockBytes, second.getData(), second.getSize()), 0);

    EXPECT_FALSE (reader.readRaw (2224, 2, disc.data()));
}

TEST (CueImageReader, ABinCutShortFailsTheReadWhereItEnds)
{
    TestHelpers::TempFolder folder;
    const auto sheet = "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n    INDEX 01 "
                       + time (1000) + "\n";
    const auto cue = CueImages::write (folder.get(), "short", sheet, 2000);
    CueImageReader reader (cue);
    expectSessions (reader, 1);

    // Cut inside its last block after the sheet was read, as by a copy that is still running.
    const auto bin = folder.get().getChildFile ("short.bin");
    ASSERT_TRUE (bin.replaceWithData (CueImages::patternBlocks (1, 0, 1990).getData(), (size_t) 1990 * 2352 - 100));

    std::vector<std::uint8_t> buffer ((size_t) 26 * CueImages::blockBytes);
    EXPECT_TRUE (reader.readRaw (1963, 26, buffer.data()));
    EXPECT_FALSE (reader.readRaw (1980, 26, buffer.data()));
    EXPECT_EQ (reader.getErrorText(),
               "The disc image short.bin ends before the end of the disc that its CUE sheet short.cue describes.");
}

TEST (CueImageReader, SessionsEnhancedCDsAndFilesOfOtherNames)
{
    TestHelpers::TempFolder folder;
    const auto sheet = "FILE \"Some Album (2024).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n    INDEX 01 "
                       + time (500)
                       + "\n"
                         "REM SESSION 02\n  TRACK 03 MODE1/2352\n    INDEX 01 "
                       + time (800) + "\n";
    const auto cue = CueImages::write (folder.get(), "enhanced", sheet, 1000);
    ASSERT_TRUE (
        folder.get().getChildFile ("enhanced.bin").moveFileTo (folder.get().getChildFile ("Some Album (2024).bin")));

    CueImageReader reader (cue);
    expectSessions (reader, 2);
    const auto audio = reader.readSessionLayout (1);
    ASSERT_TRUE (audio.has_value());
    EXPECT_FALSE (audio->isDataSession);
    ASSERT_EQ (audio->tracks.size(), 2u);
    EXPECT_EQ (audio->tracks[1].end, 799);
    EXPECT_TRUE (reader.readSessionLayout (2)->isDataSession);

    CueImageReader three (CueImages::write (folder.get(), "three",
                                            sheet
                                                + "REM SESSION 03\n  TRACK 04 MODE1/2352\n"
                                                  "    INDEX 01 "
                                                + time (900) + "\n",
                                            1000));
    expectSessions (three, 3);
}

TEST (CueImageReader, MultipleBinFilesFollowOneAnother)
{
    TestHelpers::TempFolder folder;
    CueImages::write (folder.get(), "a", {}, 1000, 3);
    const auto sheet = "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n    INDEX 00 "
                       + time (900)
                       + "\n"
                         "FILE \"@BIN@\" BINARY\n    INDEX 01 00:00:00\n    INDEX 02 "
                       + time (200) + "\n";
    CueImageReader reader (CueImages::write (folder.get(), "b", sheet, 500, 4));
    expectSessions (reader, 1);

    const auto session = reader.readSessionLayout (1);
    ASSERT_EQ (session->tracks.size(), 2u);
    EXPECT_EQ (session->tracks[0].end, 899);
    EXPECT_EQ (session->tracks[1].pregapStart, 900);
    EXPECT_EQ (session->tracks[1].start, 1000);
    EXPECT_EQ (session->tracks[1].end, 1499);
    EXPECT_EQ (session->tracks[1].indexes, juce::Array<int> { 200 });

    std::vector<std::uint8_t> two ((size_t) 2 * CueImages::blockBytes);
    ASSERT_TRUE (reader.readRaw (999, 2, two.data()));
    const auto lastOfA = CueImages::patternBlocks (3, 999, 1);
    const auto firstOfB = CueImages::patternBlocks (4, 0, 1);
    EXPECT_EQ (std::memcmp (two.data(), lastOfA.getData(), lastOfA.getSize()), 0);
    EXPECT_EQ (std::memcmp (two.data() + CueImages::blockBytes, firstOfB.getData(), firstOfB.getSize()), 0);
}

TEST (CueImageReader, RefusesBrokenSheetsWithAReason)
{
    struct Broken
    {
        juce::String sheet, error;
    };
    const std::vector<Broken> cases {
        { "", "The CUE sheet lists no tracks." },
        { "  TRACK 01 AUDIO\n", "Line 1 of the CUE sheet: TRACK before the first FILE." },
        { "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:61:00\n",
          "Line 3 of the CUE sheet: Invalid INDEX \"INDEX 01 00:61:00\"." },
        { "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n", "Track 1 has no INDEX 01." },
        { "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:10:00\n    INDEX 02 00:05:00\n",
          "Line 4 of the CUE sheet: Index points of track 1 out of order." },
        { "FILE \"@BIN@\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
          "Line 1 of the CUE sheet: \"broken.bin\" is a WAVE file; only BINARY files can be read." },
        { "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    FLAGS DCP COPY\n    INDEX 01 00:00:00\n",
          "Line 3 of the CUE sheet: Invalid flag \"COPY\"." },
        { "FLAGS DCP\nFILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
          "Line 1 of the CUE sheet: FLAGS before the first TRACK." },
        { "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
          "The file gone.bin that the CUE sheet broken.cue names is missing." },
    };

    TestHelpers::TempFolder folder;
    for (const auto& c : cases)
    {
        CueImageReader reader (CueImages::write (folder.get(), "broken", c.sheet, 10));
        SessionInformation information;
        EXPECT_FALSE (reader.readSessionInformation (information)) << c.sheet;
        EXPECT_EQ (reader.getErrorText(), c.error);
    }
}

TEST (CueImageReader, KeepsTheFlagsOfEachTrackAsCdrdaoReadsThem)
{
    TestHelpers::TempFolder folder;
    const auto cue = CueImages::write (folder.get(), "flags",
                                       "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    FLAGS DCP PRE\n"
                                       "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    FLAGS pre 4CH SCMS\n"
                                       "    INDEX 01 "
                                           + time (300) + "\n  TRACK 03 AUDIO\n    FLAGS DCP\n    INDEX 01 "
                                           + time (400) + "\n  TRACK 04 AUDIO\n    INDEX 01 " + time (500) + "\n",
                                       600);
    const auto expected = DiscImageTools::cdrdaoFlags (cue);
    EXPECT_EQ (expected, juce::StringArray ({ "PRE DCP", "PRE", "DCP", "" })) << DiscImageTools::cdrdaoToc (cue);

    CueImageReader reader (cue);
    expectSessions (reader, 1);
    const auto session = reader.readSessionLayout (1);
    ASSERT_TRUE (session.has_value());
    juce::StringArray flags;
    for (const auto& track : session->tracks)
        flags.add ((juce::String (track.preEmphasis ? "PRE " : "") + (track.copyPermitted ? "DCP" : "")).trimEnd());
    EXPECT_EQ (flags, expected);
}

TEST (CueImageReader, InlineTextInUtf8OrLatin1AndPackFiles)
{
    ScriptedUserInteraction ui; // a damaged pack file would be reported through it
    TestHelpers::TempFolder folder;
    const juce::String sheet = juce::CharPointer_UTF8 ("TITLE \"Caf\xc3\xa9 \xe2\x82\xac\"\nPERFORMER \"Band\"\n"
                                                       "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n"
                                                       "    TITLE \"One\"\n    PERFORMER \"Singer\"\n"
                                                       "    INDEX 01 00:00:00\n");
    CueImageReader utf8 (CueImages::write (folder.get(), "utf8", sheet, 100));
    auto text = utf8.readCDText();
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getLastTrack(), 1);
    EXPECT_EQ (text->getItem (0x80, 0), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac")));
    EXPECT_EQ (text->getItem (0x81, 0), "Band");
    EXPECT_EQ (text->getItem (0x80, 1), "One");
    EXPECT_EQ (text->getItem (0x81, 1), "Singer");

    // A sheet in ISO 8859-1: byte 0xe9 is U+00E9.
    const auto latin1 = CueImages::write (folder.get(), "latin1",
                                          "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n"
                                          "    INDEX 01 00:00:00\n",
                                          100);
    juce::MemoryBlock bytes ("TITLE \"Caf\xe9\"\r\n", 14);
    bytes.append (latin1.loadFileAsString().toRawUTF8(), (size_t) latin1.getSize());
    latin1.replaceWithData (bytes.getData(), bytes.getSize());
    EXPECT_EQ (CueImageReader (latin1).readCDText()->getItem (0x80, 0),
               juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));

    // A pack file of our own encoder, named by CDTEXTFILE, wins over the sheet's lines.
    CDItem disc;
    disc.title = juce::CharPointer_UTF8 ("Pack \xc3\xa9");
    disc.languageCode = 9;
    DiscFixtures::addRow (disc, 1, 1)->performer = "Packed";
    ASSERT_TRUE (disc.exportCDText (folder.get().getChildFile ("disc.cdt").getFullPathName()));
    CueImageReader packed (CueImages::write (folder.get(), "packed", "CDTEXTFILE \"disc.cdt\"\n" + sheet, 100));
    text = packed.readCDText();
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getLanguageCode(), 9);
    EXPECT_EQ (text->getItem (0x80, 0), disc.title);
    EXPECT_EQ (text->getItem (0x81, 1), "Packed");

    CueImageReader none (CueImages::write (folder.get(), "none",
                                           "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n"
                                           "    INDEX 01 00:00:00\n",
                                           100));
    EXPECT_EQ (none.readCDText(), nullptr);
}
} // namespace
