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
        return ApprovalPage::describe (master, set, *sums, job, set.getFileName(), figures);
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
    EXPECT_NEAR ((double) steps["clickedRow"]["time"], 5.0 + 35.0 / 75.0, 0.05);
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
    EXPECT_NEAR ((double) steps["key1"]["time"], 2.0, 0.05);
    EXPECT_NEAR ((double) steps["keyRight"]["time"], 5.0 + 35.0 / 75.0, 0.05);
    EXPECT_TRUE ((bool) steps["keySpace"]["paused"]);
    EXPECT_NEAR ((double) steps["overviewMiddle"]["time"], (19.0 + 55.0 / 75.0) / 2.0, 0.2);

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
