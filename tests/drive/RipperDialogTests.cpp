#include "app/StoredSettings.h"
#include "drive/IAudioCD.h"
#include "drive/ImageRecorder.h"
#include "editor/DiscNumbering.h"

#include "support/CopyDialogFixture.h"
#include "support/DiscImageTools.h"

namespace
{
using CueImages::file;
using CueImages::index;
using CueImages::time;
using CueImages::track;

void cutShort (const juce::File& bin, int bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (bin.loadFileAsData (data));
    ASSERT_TRUE (bin.replaceWithData (data.getData(), data.getSize() - (size_t) bytes));
}
const juce::String noCDText = "Warning!: No CD-Text on the disk or CD-Text unaware drive.";

using CopyCD = CopyDialogFixture;

TEST_F (CopyCD, AStandardDiscBecomesOneRowPerTrackAndOneAudioFile)
{
    CueImages::write (images.get(), "standard",
                      "CATALOG 4006381333931\n" + file + track (1, "    ISRC DEAAA0000001\n" + index (1, 0))
                          + track (2, "    ISRC DEAAA0000002\n" + index (1, 1000)) + track (3, index (1, 2500)),
                      4000, 5);
    ASSERT_TRUE (copyImage ("standard"));

    EXPECT_EQ (rows(), juce::StringArray ({ "1.0 @0 +150 DEAAA0000001", "1.1 @0 +1000 ", "2.1 @1000 +1500 DEAAA0000002",
                                            "3.1 @2500 +1500 " }));
    EXPECT_EQ (disc.mcn, "4006381333931");
    for (const auto* item : disc.items)
        EXPECT_EQ (item->getFullPath(), audioFile().getFullPathName());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray (noCDText));
    expectAudio (5, 0, 4000);
}

TEST_F (CopyCD, HiddenAudioAndPregapsBecomePauseRowsWithEverySampleAndTheIsrc)
{
    // 40 s of hidden audio before track 1's index 1, which every reader puts at 00:42:00 on the
    // disc; track 2 has a pregap of 150 blocks.
    const auto cue = CueImages::write (images.get(), "pregaps",
                                       file + track (1, "    ISRC DEAAA0000001\n" + index (0, 0) + index (1, 3000))
                                           + track (2, "    ISRC DEAAA0000002\n" + index (0, 5000) + index (1, 5150)),
                                       6000, 6);
    const auto info = DiscImageTools::cdInfo (cue);
    ASSERT_TRUE (info.contains ("1: 00:42:00  003000 audio")) << info;
    ASSERT_TRUE (copyImage ("pregaps"));

    EXPECT_EQ (rows(), juce::StringArray ({ "1.0 @0 +150 DEAAA0000001", "1.0 @0 +3000 ", "1.1 @3000 +2000 ",
                                            "2.0 @5000 +150 DEAAA0000002", "2.1 @5150 +850 " }));
    DiscNumbering::renumber (disc);
    EXPECT_EQ (disc.items[1]->startTime.toString(), "00:42:00");
    expectAudio (6, 0, 6000);
}

TEST_F (CopyCD, ATrackTwoAtBlockOneKeepsItsPlace)
{
    // Only track 1 at address 1 is taken for 0, as drives report it; the rows tile the audio.
    CueImages::write (images.get(), "second", file + track (1, index (1, 0)) + track (2, index (1, 1)), 300, 8);
    ASSERT_TRUE (copyImage ("second"));

    EXPECT_EQ (rows(), juce::StringArray ({ "1.0 @0 +150 ", "1.1 @0 +1 ", "2.1 @1 +299 " }));
    expectAudio (8, 0, 300);
}

TEST_F (CopyCD, IndexPointsAndEmptyCodes)
{
    CueImages::write (images.get(), "indexes",
                      "CATALOG 0000000000000\n" + file
                          + track (1, "    ISRC 000000000000\n" + index (1, 0) + index (2, 2000) + index (3, 5000))
                          + track (2, "    ISRC usabc1234567\n" + index (1, 10000)),
                      12000, 7);
    ASSERT_TRUE (copyImage ("indexes"));

    EXPECT_EQ (rows(), juce::StringArray ({ "1.0 @0 +150 ", "1.1 @0 +2000 ", "1.2 @2000 +3000 ", "1.3 @5000 +5000 ",
                                            "2.1 @10000 +2000 USABC1234567" }));
    EXPECT_EQ (disc.mcn, "");
}

TEST_F (CopyCD, CDTextKeepsLatin1AndReplacesTheRestOnce)
{
    const juce::String sheet =
        juce::CharPointer_UTF8 ("TITLE \"Caf\xc3\xa9 \xe2\x82\xac\"\nPERFORMER \"\xc3\x89ric\"\n");
    CueImages::write (
        images.get(), "texts",
        sheet + file
            + track (1, juce::String (juce::CharPointer_UTF8 ("    TITLE \"Pri\xe2\x82\xac\"\n    PERFORMER \"One\"\n"))
                            + index (1, 0))
            + track (2, "    TITLE \"Two\"\n" + index (1, 500)),
        1000);
    ASSERT_TRUE (copyImage ("texts"));

    EXPECT_EQ (disc.title, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 ?")));
    EXPECT_EQ (disc.performer, juce::String (juce::CharPointer_UTF8 ("\xc3\x89ric")));
    EXPECT_EQ (disc.items[0]->title, "Pri?");
    EXPECT_EQ (disc.items[0]->performer, "One");
    EXPECT_EQ (disc.items[1]->title, "Two");
    EXPECT_EQ (disc.languageCode, 9);
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Warning!: Non ISO 8859-1 character(s) found in CD text! They "
                                                     "will be replaced by a question mark (?)."));
}

TEST_F (CopyCD, AnEnhancedCDGivesItsAudioSessionOnly)
{
    CueImages::write (images.get(), "enhanced",
                      file + track (1, index (1, 0)) + track (2, index (1, 9000))
                          + "REM SESSION 02\n  TRACK 03 MODE1/2352\n" + index (1, 18000),
                      18300);
    open ("Disc image enhanced.cue");
    start();
    EXPECT_TRUE (statuses.get().contains ("Reading audio session...")) << statuses.get().joinIntoString (", ");

    ASSERT_TRUE (job->wasCopied());
    EXPECT_EQ (rows(), juce::StringArray ({ "1.0 @0 +150 ", "1.1 @0 +9000 ", "2.1 @9000 +9000 " }));
    EXPECT_TRUE (disc.dataItems.isEmpty());
    expectAudio (1, 0, 18000);
}

TEST_F (CopyCD, FilesAndSilenceOfASheetFollowOneAnotherExactlyInTheAudioFile)
{
    // Two BINs and a pregap of silence that neither holds: the audio file holds the first BIN, the
    // silence and the second BIN, byte for byte.
    CueImages::write (images.get(), "a", {}, 1000, 3);
    CueImages::write (images.get(), "joined",
                      "FILE \"a.bin\" BINARY\n" + track (1, index (1, 0)) + file
                          + track (2, "    PREGAP 00:01:00\n" + index (1, 0)),
                      500, 4);
    ASSERT_TRUE (copyImage ("joined"));

    auto expected = CueImages::patternBlocks (3, 0, 1000);
    expected.append (juce::MemoryBlock ((size_t) 75 * CueImages::blockBytes, true).getData(),
                     (size_t) 75 * CueImages::blockBytes);
    const auto second = CueImages::patternBlocks (4, 0, 500);
    expected.append (second.getData(), second.getSize());

    juce::MemoryBlock written;
    ASSERT_TRUE (audioFile().loadFileAsData (written));
    ASSERT_GE (written.getSize(), expected.getSize());
    const auto audioStart = written.getSize() - expected.getSize();
    const auto* bytes = static_cast<const char*> (written.getData());
    EXPECT_EQ (std::memcmp (bytes + audioStart - 8, "data", 4), 0);
    EXPECT_EQ (std::memcmp (bytes + audioStart, expected.getData(), expected.getSize()), 0);
}

TEST_F (CopyCD, AnImageOnAnotherFileSystemGoesThroughTheProgramAsExactly)
{
    // The kernel copies only within one file system: from another one, the bytes go through a buffer.
    TestHelpers::TempFolder elsewhere;
    TestHelpers::SmallDisk disk (elsewhere / "disk", 8192);
    if (! disk.mounted)
        GTEST_SKIP() << "this machine does not let the tests mount a small file system";
    StoredSettings::getInstance()->getProps().setValue ("imagerecorderfolder", disk.folder.getFullPathName());
    CueImages::write (disk.folder, "elsewhere", file + track (1, index (1, 0)) + track (2, index (1, 1000)), 2000, 9);

    ASSERT_TRUE (copyImage ("elsewhere")) << ui.getSummaries().joinIntoString ("\n");
    expectAudio (9, 0, 2000);
    window.reset(); // lets go of the image, so that its file system can go
    dialog.reset();
    picker.reset();
}

TEST_F (CopyCD, RefusedAndBrokenDiscsLeaveTheDiscEmptyAndNoFile)
{
    struct Case
    {
        const char* name;
        juce::String sheet;
        int blocks; // less than 0: a BIN of that many blocks that ends inside its last one
        juce::StringArray messages;
    };
    const juce::String threeSessions = file + track (1, index (1, 0)) + "REM SESSION 02\n  TRACK 02 MODE1/2352\n"
                                       + index (1, 500) + "REM SESSION 03\n  TRACK 03 MODE1/2352\n" + index (1, 800);
    const std::vector<Case> cases {
        { "three", threeSessions, 1000, { "Error!: Disc contains more than 2 sessions." } },
        { "data", file + "  TRACK 01 MODE1/2352\n" + index (1, 0), 1000, { "Error!: No audio session." } },
        { "short",
          file + track (1, index (1, 0)) + track (2, index (1, 3000)),
          2000,
          { "Error!: Could not read session info.",
            "Error!: Device error:\nLine 5 of the CUE sheet: INDEX 01 of track 2 at 00:40:00 lies beyond the end of "
            "short.bin." } },
        { "cut",
          file + track (1, index (1, 0)) + track (2, index (1, 1000)),
          -2000,
          { "Error!: Reading CD audio failed.\nThe audio of track 2 at 00:28:49 could not be read exactly.",
            "Error!: Device error:\nThe disc image cut.bin ends before the end of the disc that its CUE sheet "
            "cut.cue describes." } },
        { "broken",
          file + track (1, index (2, 0)),
          100,
          { "Error!: Could not read session info.", "Error!: Device error:\nTrack 1 has no INDEX 01." } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui.clear();
        CueImages::write (images.get(), c.name, c.sheet, std::abs (c.blocks));
        if (c.blocks < 0)
            cutShort (images.get().getChildFile (juce::String (c.name) + ".bin"), 100);
        EXPECT_FALSE (copyImage (c.name));
        EXPECT_EQ (ui.getSummaries(), c.messages);
        EXPECT_EQ (rows(), juce::StringArray ("1.0 @0 +150 "));
        EXPECT_FALSE (audioFile().exists());
    }
}

TEST_F (CopyCD, AFullDiskIsToldAndLeavesNoDiscAndNoFile)
{
    TestHelpers::SmallDisk disk (target.get(), 1024);
    if (! disk.mounted)
        GTEST_SKIP() << "this machine does not let the tests mount a small file system";
    CueImages::write (images.get(), "large", file + track (1, index (1, 0)) + track (2, index (1, 1000)), 2000);

    EXPECT_FALSE (copyImage ("large"));
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ("Error!: Error writing data.\nThere is not enough space on the disk."))
        << ui.getSummaries().joinIntoString ("\n");
    EXPECT_EQ (rows(), juce::StringArray ("1.0 @0 +150 "));
    EXPECT_FALSE (audioFile().exists());
    window.reset(); // lets go of the folder, so that its file system can go
    dialog.reset();
    picker.reset();
}

TEST_F (CopyCD, ExitWhileReadingStopsWithNoDiscAndNoFile)
{
    // Long enough that the copy cannot end between two looks at the dialog.
    CueImages::write (images.get(), "long", file + track (1, index (1, 0)) + track (2, index (1, 9000)), 45000);
    open ("Disc image long.cue");
    start (
        [] (RipperDialog& d)
        {
            if (d.getStatusText() != "Reading audio...")
                return false;
            // The window's close button does nothing while the dialog reads.
            d.findParentComponentOfClass<RipperDialogWindow>()->closeButtonPressed();
            EXPECT_TRUE (d.isShowing());
            d.buttonClicked (&d.getExitButton());
            return true;
        });

    EXPECT_FALSE (job->wasCopied());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Ready!: User abort."));
    EXPECT_EQ (rows(), juce::StringArray ("1.0 @0 +150 "));
    EXPECT_FALSE (audioFile().exists());
}

TEST_F (CopyCD, TheDialogListsTheImageDrivesAndTellsTheirState)
{
    CueImages::write (images.get(), "b", file + track (1, index (1, 0)), 10);
    CueImages::write (images.get(), "a", file + track (1, index (1, 0)), 10);
    auto& d = open ("Disc image a.cue");

    const auto& selector = d.getDriveSelector();
    ASSERT_EQ (selector.getNumItems(), 3);
    EXPECT_EQ (selector.getItemText (0), "(Image:) - Disc Image Recorder (" + images.get().getFullPathName() + ")");
    EXPECT_EQ (selector.getItemText (1), "(Image:) - Disc image a.cue");
    EXPECT_EQ (selector.getItemText (2), "(Image:) - Disc image b.cue");
    EXPECT_EQ (d.getStatusText(), "Disc contains data");
    EXPECT_TRUE (d.getStartButton().isEnabled());

    // The recorder holds a blank disc until it has written one; an ejected disc leaves the drive.
    d.getDriveSelector().setSelectedItemIndex (0, juce::sendNotificationSync);
    d.UpdateDeviceInformation();
    EXPECT_EQ (d.getStatusText(), "80 min free (a blank disc)");
    EXPECT_FALSE (d.getStartButton().isEnabled());

    d.getDriveSelector().setSelectedItemIndex (1, juce::sendNotificationSync);
    d.getEjectButton().triggerClick();
    TestHelpers::pumpMessages (30);
    d.UpdateDeviceInformation();
    EXPECT_EQ (d.getStatusText(), "No disc");
    EXPECT_FALSE (d.getStartButton().isEnabled());
}
} // namespace

namespace
{
// The list starts on the first drive that holds a disc to copy, not on the recorder's blank CD-R.
TEST_F (CopyCD, TheDriveListStartsOnTheFirstDisc)
{
    CueImages::write (images.get(), "a", file + track (1, index (1, 0)), 10);
    CopyJob copyJob (target.get());
    DrivePicker drives (DrivePicker::Purpose::copy);
    RipperDialog copy (copyJob, drives, JobStarter::direct());
    ASSERT_EQ (copy.getDriveSelector().getNumItems(), 2);
    EXPECT_EQ (copy.getDriveSelector().getText(), "(Image:) - Disc image a.cue");
    copy.UpdateDeviceInformation();
    EXPECT_EQ (copy.getStatusText(), "Disc contains data");
}

TEST_F (CopyCD, ADiscWrittenByTheImageRecorderCopiesBackAsTheSameDisc)
{
    // The disc the test-CD burner would write: pregaps, index points, codes and CD-Text.
    const auto wav = target.get().getChildFile ("master.wav");
    // The audio starts with track 1's first pregap (150 blocks before address 0), as a DDP image does.
    ASSERT_TRUE (TestHelpers::writeWav (wav, 8150 * CueImages::samplesPerBlock));

    CDSession session;
    session.mcn = "4006381333931";
    const auto addTrack = [&] (int pregap, int start, int end, const char* isrc, juce::Array<int> indexes)
    {
        CDTrack t;
        t.pregapStart = pregap;
        t.start = start;
        t.end = t.postgapStart = end;
        t.isrc = isrc;
        t.indexes = indexes;
        session.tracks.push_back (t);
    };
    addTrack (0, 0, 2999, "DEAAA2600001", { 1000, 2000 });
    addTrack (3000, 3150, 5999, "DEAAA2600002", {});
    addTrack (6000, 6000, 7999, "", {});

    auto text = std::make_unique<ICDText>();
    text->setItem (0x80, 0, juce::CharPointer_UTF8 ("Round Trip \xc3\xa9"));
    text->setItem (0x81, 0, "Tavlo");
    for (int t = 1; t <= 3; ++t)
    {
        text->setItem (0x80, t, "Title " + juce::String (t));
        text->setItem (0x81, t, "Performer " + juce::String (t));
    }

    ImageRecorderDrive recorder (images.get(), false);
    IAudioCD writer;
    writer.setDevice (&recorder);
    ASSERT_TRUE (writer.setWriteMethod (WriteMethod::sessionAtOnce));
    writer.addAudioInput (wav);
    writer.setSession (session);
    writer.setCDText (std::move (text));
    ASSERT_TRUE (writer.write()) << writer.getErrorText (writer.getErrorCode());

    open ("Disc Image Recorder (" + images.get().getFullPathName() + ")");
    start();
    ASSERT_TRUE (job->wasCopied());

    EXPECT_EQ (rows(),
               juce::StringArray ({ "1.0 @0 +150 DEAAA2600001", "1.1 @0 +1000 ", "1.2 @1000 +1000 ", "1.3 @2000 +1000 ",
                                    "2.0 @3000 +150 DEAAA2600002", "2.1 @3150 +2850 ", "3.1 @6000 +2000 " }));
    EXPECT_EQ (disc.mcn, "4006381333931");
    EXPECT_EQ (disc.title, juce::String (juce::CharPointer_UTF8 ("Round Trip \xc3\xa9")));
    EXPECT_EQ (disc.performer, "Tavlo");
    for (const int row : { 0, 4, 5 })
    {
        const auto number = disc.items[row]->trackNumber;
        EXPECT_EQ (disc.items[row]->title, "Title " + juce::String (number));
        EXPECT_EQ (disc.items[row]->performer, "Performer " + juce::String (number));
    }
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
    expectAudio (0, 150, 8000);
}
} // namespace
