#include "formats/CueWavExport.h"
#include "formats/DDPCipher.h"
#include "formats/DDPRecords.h"

#include "support/DiscFixtures.h"
#include "support/DiscItemsView.h"
#include "support/HandMadeSet.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace DiscFixtures;
using TestHelpers::runTool;
using TestHelpers::TempFolder;

class CueWavExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setIntakeDefaults (150, 10);
        makeThreeTrackDisc (disc, folder.get());
        disc.title = "Album \"Live\"";
        disc.performer = "The Band";
        disc.items[2]->title = "Second";
        disc.items[2]->performer = "Guest";
    }

    // The MD5 of the samples sox reads from the WAV files, one after the other.
    juce::String samplesOf (const juce::StringArray& wavNames)
    {
        juce::StringArray arguments { "sox" };
        for (const auto& name : wavNames)
            arguments.add (out.getChildFile (name).getFullPathName());
        const auto raw = folder / "joined.raw";
        arguments.addArray ({ "-t", "raw", raw.getFullPathName() });
        juce::String output;
        EXPECT_EQ (runTool (arguments, &output), 0) << output;
        return md5sum (raw);
    }

    TempFolder folder;
    juce::File out = folder / "out";
    CDItem disc;
    ScriptedUserInteraction ui;
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
};

TEST_F (CueWavExportTest, TheWavFilesJoinedAreTheAudioImage)
{
    const auto set = folder / "set";
    set.createDirectory();
    ASSERT_TRUE (disc.exportDDP (set.getFullPathName(), false, cipher.get()));
    out.createDirectory();
    ASSERT_TRUE (CueWavExport (disc, out).run());
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");

    const auto image = md5sum (set.getChildFile ("IMAGE.DAT"));
    EXPECT_EQ (samplesOf ({ "Disc.wav" }), image);
    EXPECT_EQ (samplesOf ({ "Track 01.wav", "Track 02.wav", "Track 03.wav" }), image);

    // Track 1 holds the disc's first two seconds, its index offset and its file's 100 whole frames:
    // frames 0-259. The file's last 100 samples lie in frame 260, where track 2's pause starts.
    juce::String info;
    ASSERT_EQ (runTool ({ "soxi", "-s", out.getChildFile ("Track 01.wav").getFullPathName() }, &info), 0);
    EXPECT_EQ (info.trim().getLargeIntValue(), (juce::int64) 260 * 588);
}

// The first frame of each track, as the PQ descriptor of a DDP set gives it: the time of the track's
// first record (its pause, else index 1), in 64-byte records of ASCII fields.
std::map<int, int> trackStartsOf (const juce::MemoryBlock& pq)
{
    std::map<int, int> starts;
    const juce::String text (static_cast<const char*> (pq.getData()), pq.getSize());
    for (int at = 0; at + 64 <= text.length(); at += 64)
    {
        const auto record = text.substring (at, at + 64);
        const auto track = record.substring (4, 6);
        if (! track.containsOnly ("0123456789") || track.getIntValue() == 0)
            continue;
        const auto frame = (record.substring (10, 12).getIntValue() * 60 + record.substring (12, 14).getIntValue()) * 75
                           + record.substring (14, 16).getIntValue();
        starts.emplace (track.getIntValue(), frame);
    }
    return starts;
}

// Gapless joins of odd-length files carry samples from one track into the next: every track file
// still holds exactly the frames of the image that the PQ descriptor gives its track, from its
// first index to the next track's, whatever index points lie between.
TEST_F (CueWavExportTest, EachTrackFileHoldsItsTracksFramesOfTheImage)
{
    setIntakeDefaults (0, 0);
    CDItem gapless;
    addFiles (gapless, { makeSoxFile (folder.get(), "a.wav", 58901), makeSoxFile (folder.get(), "b.aiff", 30011),
                         makeSoxFile (folder.get(), "c.flac", 44123, "sine 330 sine 250") });
    splitItem (gapless, 2, 20);

    const auto set = folder / "set";
    ASSERT_TRUE (set.createDirectory());
    ASSERT_TRUE (gapless.exportDDP (set.getFullPathName(), false, cipher.get()));
    ASSERT_TRUE (out.createDirectory());
    ASSERT_TRUE (CueWavExport (gapless, out).run());

    const auto starts = trackStartsOf (decipherFile (set.getChildFile ("PQDESCR"), *cipher));
    ASSERT_EQ (starts.size(), 3u);
    juce::MemoryBlock image;
    ASSERT_TRUE (set.getChildFile ("IMAGE.DAT").loadFileAsData (image));

    for (const auto& [track, start] : starts)
    {
        const auto next = starts.count (track + 1) != 0 ? (size_t) starts.at (track + 1) * 2352 : image.getSize();
        const auto first = (size_t) start * 2352;
        const auto name = CueWavExport::trackWavName (track);
        juce::String length;
        ASSERT_EQ (runTool ({ "soxi", "-s", out.getChildFile (name).getFullPathName() }, &length), 0);
        EXPECT_EQ (length.trim().getLargeIntValue(), (juce::int64) (next - first) / 4) << name;
        EXPECT_EQ (samplesOf ({ name }), md5sum (juce::MemoryBlock (image.begin() + first, next - first))) << name;
    }
}

// The index times of the sheet are those of the PQ descriptor, record by record.
TEST_F (CueWavExportTest, TheSheetsIndexTimesAreThePQData)
{
    const auto cue = CueWavExport::cueSheet (disc, "Disc.wav");

    juce::StringArray fromCue, fromPQ;
    int track = 0;
    for (const auto& line : juce::StringArray::fromLines (cue))
    {
        const auto words = juce::StringArray::fromTokens (line.trim(), " ", "\"");
        if (words[0] == "TRACK")
            track = words[1].getIntValue();
        if (words[0] == "INDEX")
            fromCue.add (juce::String (track) + "/" + juce::String (words[1].getIntValue()) + " " + words[2]);
    }

    const auto pq = DDPRecords::pqDescriptor (disc);
    for (int at = 64; at + 64 <= pq.length(); at += 64)
        if (const auto record = pq.substring (at, at + 64); ! record.startsWith ("VVVSAA"))
            fromPQ.add (juce::String (record.substring (4, 6).getIntValue()) + "/"
                        + juce::String (record.substring (6, 8).getIntValue()) + " " + record.substring (10, 12) + ":"
                        + record.substring (12, 14) + ":" + record.substring (14, 16));

    EXPECT_EQ (fromCue, fromPQ);
    EXPECT_EQ (fromCue.size(), 7);
    EXPECT_TRUE (cue.contains ("CATALOG 1234567890128\r\nTITLE \"Album 'Live'\"\r\nPERFORMER \"The Band\"\r\n"));
    EXPECT_TRUE (cue.contains ("  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    PERFORMER \"Guest\"\r\n    ISRC "
                               "USS1Z9900002\r\n    INDEX 00 00:03:35\r\n"));
}

// cdrdao reads the sheet as a burning program would: tracks, flags, pregaps, ISRCs and the catalogue
// number.
TEST_F (CueWavExportTest, CdrdaoAcceptsTheSheet)
{
    disc.items[0]->preEmphasis = true;
    disc.items[2]->copyPermitted = true;
    disc.items[5]->preEmphasis = disc.items[5]->copyPermitted = true;
    out.createDirectory();
    ASSERT_TRUE (CueWavExport (disc, out).run());

    // cdrdao takes index points after index 1 as counted from index 1 (its own reading of the format):
    // give it that, leaving the rest of the sheet as written.
    auto cue = out.getChildFile ("Disc.cue").loadFileAsString();
    cue = cue.replace ("INDEX 02 00:08:20", "INDEX 02 00:02:60");
    out.getChildFile ("cdrdao.cue").replaceWithText (cue);

    // It finds the WAV file from the folder it runs in.
    juce::String toc;
    const auto command = "cd '" + out.getFullPathName() + "' && cdrdao show-toc cdrdao.cue";
    ASSERT_EQ (runTool ({ "sh", "-c", command }, &toc), 0) << toc;
    juce::StringArray layout;
    for (const auto& line : juce::StringArray::fromLines (toc))
        for (const auto* key : { "CATALOG", "TRACK", "COPY", "PRE-EMPHASIS", "NO PRE-EMPHASIS", "ISRC", "PREGAP",
                                 "START", "INDEX", "END" })
            if (line.trim().startsWith (key))
                layout.add (line.trim().toUpperCase().retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:()"));

    EXPECT_EQ (layout.joinIntoString ("\n"), "CATALOGNUMBER:1234567890128\n"
                                             "TRACK1MODEAUDIO:\nISRCUSS1Z9900001\nCOPYNOTPERMITTED\nPREEMPHASIS\n"
                                             "PREGAP00:02:00(150)\nSTART00:02:00(150)\nEND00:03:35(260)\n"
                                             "TRACK2MODEAUDIO:\nISRCUSS1Z9900002\nCOPYPERMITTED\nNOPREEMPHASIS\n"
                                             "PREGAP00:02:00(150)\nSTART00:05:35(410)\nINDEX200:08:20(620)\n"
                                             "END00:12:20(920)\n"
                                             "TRACK3MODEAUDIO:\nISRCUSS1Z9900003\nCOPYPERMITTED\nPREEMPHASIS\n"
                                             "PREGAP00:02:00(150)\nSTART00:14:20(1070)\nEND00:19:55(1480)");
}

TEST_F (CueWavExportTest, AStudioMastersImageIsSplitUnchanged)
{
    auto studioCipher = DDPCipher::makeRunCipher();
    HandMadeSet studio (folder / "studio", *studioCipher);
    studio.plainControlFiles = true;
    studio.id ("DDP 2.00")
        .image ("IMAGE.DAT", 900)
        .pqRecord ("00", "00", mmssff (0))
        .pqRecord ("01", "01", mmssff (150))
        .pqRecord ("02", "00", mmssff (500))
        .pqRecord ("02", "01", mmssff (600))
        .pqRecord ("AA", "01", mmssff (900))
        .write();
    juce::MemoryBlock noise ((size_t) 900 * 2352, true);
    // After the disc's first two seconds, which are silent on every CD.
    juce::Random (5).fillBitsRandomly (noise.begin() + 150 * 2352, noise.getSize() - 150 * 2352);
    (folder / "studio/IMAGE.DAT").replaceWithData (noise.getData(), noise.getSize());

    CDItem master;
    ASSERT_TRUE (master.importDDP (folder / "studio", nullptr));
    renumber (master);
    out.createDirectory();
    ASSERT_TRUE (CueWavExport (master, out).run());

    EXPECT_EQ (samplesOf ({ "Track 01.wav", "Track 02.wav" }), md5sum (noise));
    EXPECT_EQ (samplesOf ({ "Disc.wav" }), md5sum (noise));
}

TEST_F (CueWavExportTest, AnOccupiedFolderIsRefusedAndCancelLeavesNothing)
{
    out.createDirectory();
    out.getChildFile ("Track 02.wav").replaceWithText ("the user's own");
    EXPECT_FALSE (CueWavExport (disc, out).run());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: The folder " + out.getFullPathName()
                                                     + " already holds Track 02.wav: choose an empty folder."));
    EXPECT_EQ (out.getChildFile ("Track 02.wav").loadFileAsString(), "the user's own");

    ui.clear();
    const auto empty = folder / "empty";
    empty.createDirectory();
    ui.dismissJobWhen ([] (const juce::String& status, double) { return status == "Writing Track 02.wav..."; });
    EXPECT_FALSE (CueWavExport (disc, empty).run());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Ready: User abort."));
    EXPECT_EQ (empty.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
} // namespace
