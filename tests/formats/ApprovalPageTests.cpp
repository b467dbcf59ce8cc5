#include "formats/ApprovalPageExport.h"
#include "formats/ClientApproval.h"
#include "formats/DDPCipher.h"

#include "support/DiscFixtures.h"
#include "support/DiscItemsView.h"
#include "support/HandMadeSet.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

// The approval page as a client meets it: opened in a real browser (headless Chromium) from the disk
// and from a web server on 127.0.0.1, played, and its approval text brought back.
namespace
{
using namespace DiscFixtures;
using TestHelpers::runTool;
using TestHelpers::TempFolder;

juce::String sha256sum (const juce::File& file)
{
    juce::String output;
    EXPECT_EQ (runTool ({ "sha256sum", file.getFullPathName() }, &output), 0);
    return output.upToFirstOccurrenceOf (" ", false, false);
}

// The FLAC file decoded by the flac tool into raw samples as an audio image holds them.
juce::File decodedByFlacTool (const juce::File& flac, const juce::File& raw)
{
    juce::String output;
    EXPECT_EQ (runTool ({ "flac", "-t", "-s", flac.getFullPathName() }, &output), 0) << output;
    EXPECT_EQ (runTool ({ "flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                          raw.getFullPathName(), flac.getFullPathName() },
                        &output),
               0)
        << output;
    return raw;
}

class ApprovalPageTest : public ::testing::Test
{
protected:
    void SetUp() override { setIntakeDefaults (150, 10); }

    // The set as the program loads a master it finished: read back from its folder.
    ApprovalPage::Master masterOf (const juce::File& set, const juce::String& job,
                                   const MasterMeasurements* figures = nullptr)
    {
        EXPECT_TRUE (master.importDDP (set, cipher.get()));
        renumber (master);
        const auto sums = MasterChecksums::of (set, ApprovalPage::audioImageOf (master));
        EXPECT_TRUE (sums.has_value());
        return ApprovalPage::describe (master, *sums, job, set.getFileName(), figures);
    }

    juce::File exportPage (const ApprovalPage::Master& m, const juce::File& set, bool zip = false)
    {
        const auto page = folder / "Approval";
        ApprovalPageExport job (m, set, page, zip);
        EXPECT_TRUE (job.run()) << ui.getSummaries().joinIntoString ("\n");
        return page;
    }

    // What the browser saw; the options follow approval_page.py's.
    juce::var browse (const juce::File& page, const juce::String& mode, const juce::StringArray& options = {})
    {
        const auto report = folder / ("browser-" + mode + ".json");
        juce::StringArray command { "/usr/bin/python3",
                                    TAVLO_TEST_BROWSER_SCRIPT,
                                    "--folder",
                                    page.getFullPathName(),
                                    "--mode",
                                    mode,
                                    "--out",
                                    report.getFullPathName() };
        command.addArray (options);
        juce::String output;
        EXPECT_EQ (runTool (command, &output, 300000), 0) << output;
        const auto result = juce::JSON::parse (report.loadFileAsString());
        // No console message of any kind, and nothing asked from outside the folder.
        EXPECT_EQ (result["console"].size(), 0) << juce::JSON::toString (result["console"]);
        for (const auto& url : *result["requests"].getArray())
            EXPECT_TRUE (url.toString().startsWith (result["base"].toString())) << url.toString();
        return result;
    }

    // The player moved to that position and plays on from it: read a moment later, the time may have
    // run on for as long as the browser took to report it, which a busy machine makes longer.
    static void expectPlayingFrom (const juce::var& step, double seconds)
    {
        EXPECT_GE ((double) step["time"], seconds - 0.01);
        EXPECT_LT ((double) step["time"], seconds + 0.3 + (double) step.getProperty ("lag", 0.3))
            << juce::JSON::toString (step);
    }

    static juce::StringArray row (const juce::var& report, int index)
    {
        juce::StringArray cells;
        for (const auto& cell : *report["rows"][index].getArray())
            cells.add (cell.toString());
        return cells;
    }

    TempFolder folder;
    ScriptedUserInteraction ui;
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
    CDItem master;
};

// The three-track disc of the fixtures with titles, exported as this program exports a master.
juce::File exportThreeTrackSet (const juce::File& folder, const juce::BlowFish& cipher)
{
    CDItem disc;
    makeThreeTrackDisc (disc, folder);
    disc.title = "Songs of the Plant";
    disc.performer = "The Replicators";
    for (auto* item : disc.items)
        if (item->indexNumber == 1)
            item->title = "Song number " + juce::String (item->trackNumber);
    disc.pregapItem->title = "Song number 1";
    renumber (disc);
    const auto set = folder.getChildFile ("master");
    set.createDirectory();
    EXPECT_TRUE (disc.exportDDP (set.getFullPathName(), true, const_cast<juce::BlowFish*> (&cipher)));
    return set;
}

TEST_F (ApprovalPageTest, ThePageOnTheDiskListsThePlaysAndComposesAnApprovalTheProgramAccepts)
{
    const auto set = exportThreeTrackSet (folder.get(), *cipher);
    const auto page = exportPage (masterOf (set, "4711"), set);
    const auto imageMD5 = md5sum (set.getChildFile ("IMAGE.DAT")),
               checksumFileMD5 = md5sum (set.getChildFile ("MD5-Checksum.md5"));

    const auto report =
        browse (page, "file", { "--play", "--approver", "Jane Doe", "--remarks", "Track 2 is perfect.\nGo ahead." });
    EXPECT_EQ (report["heading"].toString(), "Songs of the Plant");
    EXPECT_TRUE (report["facts"].toString().contains ("00:19:55"));
    EXPECT_TRUE (report["facts"].toString().contains ("1234567890128"));
    EXPECT_TRUE (report["checksums"].toString().contains (imageMD5));
    EXPECT_TRUE (report["checksums"].toString().contains (checksumFileMD5));

    // Number, title, ISRC, start, length, index points, pre-emphasis.
    ASSERT_EQ (report["rows"].size(), 3);
    EXPECT_EQ (row (report, 0).joinIntoString ("|"), "01|Song number 1|USS1Z9900001|00:02:00|00:01:35|none|No|");
    EXPECT_EQ (row (report, 1).joinIntoString ("|"), "02|Song number 2|USS1Z9900002|00:05:35|00:06:60|02 00:08:20|No|");
    EXPECT_EQ (row (report, 2).joinIntoString ("|"), "03|Song number 3|USS1Z9900003|00:14:20|00:05:35|none|No|");

    // Track 2 starts at 00:05:35 (5.4667 s); the player moves there and plays on.
    const auto& steps = report["steps"];
    expectPlayingFrom (steps["clickedRow"], 5.0 + 35.0 / 75.0);
    EXPECT_EQ (steps["clickedRow"]["track"].toString(), "02");
    EXPECT_GT ((double) steps["afterPlaying"]["time"], 5.0 + 35.0 / 75.0 + 0.3);
    EXPECT_FALSE ((bool) steps["afterPlaying"]["paused"]);

    // Across the start of track 3's pause (00:12:20, 12.2667 s) the time runs on without a jump, and
    // the display counts down to the track's start as a CD player does.
    const auto boundary = 12.0 + 20.0 / 75.0;
    const auto& crossing = *steps["crossing"].getArray();
    bool before = false, after = false;
    for (int i = 0; i < crossing.size(); ++i)
    {
        const auto time = (double) crossing[i]["time"];
        if (i > 0)
        {
            const auto previous = (double) crossing[i - 1]["time"];
            EXPECT_GE (time, previous);
            EXPECT_LT (time - previous, 0.6) << "a jump from " << previous;
        }
        before = before || (time < boundary && crossing[i]["track"] == "02");
        after =
            after || (time > boundary + 0.05 && crossing[i]["track"] == "03" && crossing[i]["trackTime"] == "-00:02");
    }
    EXPECT_TRUE (before && after) << juce::JSON::toString (steps["crossing"]);

    // "1" jumps to track 1, the right arrow on to track 2, space pauses; the overview's middle is
    // the middle of the disc.
    expectPlayingFrom (steps["key1"], 2.0);
    expectPlayingFrom (steps["keyRight"], 5.0 + 35.0 / 75.0);
    EXPECT_TRUE ((bool) steps["keySpace"]["paused"]);
    EXPECT_NEAR ((double) steps["overviewMiddle"]["time"], (19.0 + 55.0 / 75.0) / 2.0, 0.5);

    // The text names the job, the disc, each track's start and ISRC and both checksums.
    const auto text = report["approvalText"].toString();
    for (const auto& expected :
         { juce::String ("Job: 4711"), juce::String ("Disc: Songs of the Plant / The Replicators"),
           juce::String ("01  00:02:00  USS1Z9900001  Song number 1"),
           juce::String ("03  00:14:20  USS1Z9900003  Song number 3"), "Audio image MD5 (IMAGE.DAT): " + imageMD5,
           "Checksum file MD5 (MD5-Checksum.md5): " + checksumFileMD5, juce::String ("Approved by: Jane Doe") })
        EXPECT_TRUE (text.contains (expected)) << expected << "\n" << text;
    EXPECT_TRUE (report["mailto"].toString().startsWith ("mailto:?subject=Approval%20of%20Songs%20of%20the%20Plant"));
    EXPECT_TRUE (report["mailto"].toString().contains ("Jane%20Doe"));

    // Quoted back by a mail program it is still this master's approval.
    const auto sums = *MasterChecksums::of (set, "IMAGE.DAT");
    const auto quoted = "> " + juce::StringArray::fromLines (text).joinIntoString ("\n> ");
    const auto verdict = checkApproval (quoted, sums);
    ASSERT_TRUE (verdict.approval.has_value()) << verdict.problem;
    EXPECT_EQ (verdict.approval->approver, "Jane Doe");
    EXPECT_EQ (verdict.approval->remarks, "Track 2 is perfect.\nGo ahead.");
    EXPECT_EQ (verdict.approval->jobNumber, "4711");
    EXPECT_TRUE (verdict.approval->date.startsWith (juce::Time::getCurrentTime().formatted ("%Y-")));

    // One digit of either checksum changed: refused, naming the master it was made for.
    for (const auto& digest : { imageMD5, checksumFileMD5 })
    {
        const auto changedDigit = juce::String::charToString (digest[5] == '0' ? '1' : '0');
        const auto changed = digest.replaceSection (5, 1, changedDigit);
        const auto refused = checkApproval (text.replace (digest, changed), sums);
        EXPECT_FALSE (refused.approval.has_value());
        EXPECT_TRUE (refused.problem.startsWith (
            "This approval is for another master: job 4711, \"Songs of the Plant / The Replicators\", master master."))
            << refused.problem;
        EXPECT_TRUE (refused.problem.contains (changed)) << refused.problem;
        EXPECT_TRUE (refused.problem.endsWith ("Nothing was recorded.")) << refused.problem;
    }
}

TEST_F (ApprovalPageTest, FromAWebServerTheBrowserDecodesExactlyTheMastersSamples)
{
    const auto set = exportThreeTrackSet (folder.get(), *cipher);
    const auto page = exportPage (masterOf (set, "4711"), set);
    const auto report = browse (page, "http", { "--decode" });

    const auto& decoded = report["decoded"];
    ASSERT_FALSE (decoded.hasProperty ("error")) << decoded["error"].toString();
    EXPECT_EQ ((int) decoded["rate"], 44100);
    EXPECT_EQ ((int) decoded["channels"], 2);
    EXPECT_EQ ((juce::int64) decoded["samples"], (set.getChildFile ("IMAGE.DAT")).getSize() / 4);

    const auto image = sha256sum (set.getChildFile ("IMAGE.DAT"));
    EXPECT_EQ (decoded["sha256"].toString(), image);
    EXPECT_EQ (sha256sum (decodedByFlacTool (page.getChildFile ("master.flac"), folder / "flac.raw")), image);

    // The server was asked for the page's own files only.
    juce::StringArray served;
    for (const auto& path : *report["served"].getArray())
        served.addIfNotAlreadyThere (path.toString());
    served.sort (false);
    EXPECT_EQ (served, juce::StringArray ({ "/index.html", "/levels.png", "/master.flac" }));
}
} // namespace

namespace
{
TEST_F (ApprovalPageTest, ADiscOfNinetyNineTracksListsThemAllAndJumpsToATypedNumber)
{
    CDItem disc;
    for (int track = 1; track <= 99; ++track)
        addRow (disc, track, 1, 150)->title = "Miniature " + juce::String (track);
    disc.items.getLast()->isrc = "USS1Z9900099";
    renumber (disc);
    const auto set = folder / "set";
    set.createDirectory();
    ASSERT_TRUE (disc.exportDDP (set.getFullPathName(), true, cipher.get()));

    const auto page = exportPage (masterOf (set, "99"), set);
    const auto report = browse (page, "file", { "--play", "--track-keys", "99", "--approver", "A. Client" });

    // Track 99 starts after the pregap and 98 tracks of two seconds: 00:02:00 + 98 x 00:02:00.
    ASSERT_EQ (report["rows"].size(), 99);
    EXPECT_EQ (row (report, 98).joinIntoString ("|"), "99|Miniature 99|USS1Z9900099|03:18:00|00:02:00|none|No|");
    EXPECT_EQ (report["steps"]["typedTrack"]["track"].toString(), "99");
    expectPlayingFrom (report["steps"]["typedTrack"], 198.0);
    const auto text = report["approvalText"].toString();
    EXPECT_TRUE (text.contains ("Tracks: 99"));
    EXPECT_TRUE (text.contains ("99  03:18:00  USS1Z9900099  Miniature 99")) << text;
}

// A studio's set as other tools write it: plain control files, a checksum file by md5sum, sound by
// sox; track 2 pre-emphasised. And an Enhanced CD, whose data session is listed, not played.
TEST_F (ApprovalPageTest, AStudiosImageShowsItsPreEmphasisAndAnEnhancedCDListsItsDataSession)
{
    struct Case
    {
        const char* name;
        std::function<void (HandMadeSet&)> describe;
        const char* audioImage;
        int audioFrames;
        juce::StringArray lastRow;
    };
    const auto iso = EnhancedCD::makeIso (folder / "iso");
    const Case cases[] = {
        { "studio",
          [] (HandMadeSet& set)
          {
              set.id ("DDP 2.00", "0724384960650")
                  .image ("IMAGE.DAT", 1500)
                  .pqRecord ("00", "00", mmssff (0))
                  .pqRecord ("01", "00", mmssff (0))
                  .pqRecord ("01", "01", mmssff (150), "GBAYE0000001")
                  .pqControl ("11")
                  .pqRecord ("02", "01", mmssff (700), "GBAYE0000002")
                  .pqControl ("01")
                  .pqRecord ("AA", "01", mmssff (1500))
                  .pqRecord ("AA", "01", mmssff (1500));
          },
          "IMAGE.DAT",
          1500,
          { "02", "Track 02", "GBAYE0000002", "00:09:25", "00:10:50", "none", "Yes", "" } },
        { "enhanced",
          [&iso] (HandMadeSet& set) { EnhancedCD::describe (set, iso); },
          "IMAGE01.DAT",
          EnhancedCD::audioEnd,
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto set = folder / c.name;
        HandMadeSet made (set, *cipher);
        made.plainControlFiles = true;
        c.describe (made);
        made.write();
        const auto image = set.getChildFile (c.audioImage);
        ASSERT_EQ (runTool ({ "sox",   "-r",
                              "44100", "-c",
                              "2",     "-n",
                              "-b",    "16",
                              "-e",    "signed-integer",
                              "-L",    "-t",
                              "raw",   image.getFullPathName(),
                              "synth", juce::String (c.audioFrames * 588) + "s",
                              "pluck", "220",
                              "pluck", "330" }),
                   0);
        made.md5sumFile ("checksums.md5", HandMadeSet::Md5Style::text);

        master.reset();
        const auto page = exportPage (masterOf (set, {}), set);
        const auto report = browse (page, "file", { "--approver", "Studio Client" });
        EXPECT_TRUE (report["checksums"].toString().contains (md5sum (image)));
        EXPECT_TRUE (report["checksums"].toString().contains (md5sum (set.getChildFile ("checksums.md5"))));
        EXPECT_EQ (sha256sum (decodedByFlacTool (page.getChildFile ("master.flac"), folder / "flac.raw")),
                   sha256sum (image));

        if (! c.lastRow.isEmpty())
            EXPECT_EQ (row (report, report["rows"].size() - 1), c.lastRow);
        else
        {
            const auto data = row (report, report["rows"].size() - 1);
            EXPECT_EQ (data[0], "02");
            EXPECT_TRUE (data[1].startsWith ("Data session (") && data[1].endsWith ("): listed, not played"))
                << data[1];
            EXPECT_TRUE (report["approvalText"].toString().contains ("02  02:42:00  data session"))
                << report["approvalText"].toString();
        }
        page.deleteRecursively();
    }
}

// Cancelled, failed or refused: nothing is left that could pass for a page. Asked for, the .zip holds
// the folder's three files.
TEST_F (ApprovalPageTest, NothingHalfWrittenIsLeftAndTheZipHoldsThePage)
{
    const auto set = exportThreeTrackSet (folder.get(), *cipher);
    const auto m = masterOf (set, "4711");
    const auto out = folder / "out";
    const auto page = out.getChildFile ("Approval");
    const auto leftovers = [&out] {
        return out.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no)
            .size();
    };

    // Cancelled while the audio is written.
    out.createDirectory();
    ui.dismissJobWhen ([] (const juce::String& status, double) { return status == "Writing master.flac..."; });
    EXPECT_FALSE (ApprovalPageExport (m, set, page, true).run());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Ready: User abort."));
    EXPECT_EQ (leftovers(), 0);

    // A master whose audio image no longer matches its checksum.
    ui.clear();
    auto damaged = m;
    damaged.checksums.audioImageDigest = juce::String::repeatedString ("0", 32);
    EXPECT_FALSE (ApprovalPageExport (damaged, set, page, true).run());
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray ("Error!: The approval page could not be written to " + page.getFullPathName()
                                  + ".\n\nThe audio image IMAGE.DAT does not match its checksum "
                                  + damaged.checksums.audioImageDigest + ": the master is damaged."));
    EXPECT_EQ (leftovers(), 0);

    // Written with its .zip; a second time the name is taken.
    ui.clear();
    ASSERT_TRUE (ApprovalPageExport (m, set, page, true).run());
    juce::String listing;
    EXPECT_EQ (runTool ({ "unzip", "-Z1", out.getChildFile ("Approval.zip").getFullPathName() }, &listing), 0)
        << listing;
    EXPECT_EQ (juce::StringArray::fromLines (listing.trim()),
               juce::StringArray ({ "Approval/index.html", "Approval/levels.png", "Approval/master.flac" }));
    EXPECT_EQ (leftovers(), 2);

    EXPECT_FALSE (ApprovalPageExport (m, set, page, false).run());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Error!: The folder " + out.getFullPathName()
                                                     + " already holds Approval: choose another folder."));
}
} // namespace
