#include "cli/CommandLineFixture.h"

#include "support/DiscImageTools.h"
#include "support/LocalServer.h"

// The command line as a plant's or a studio's script chains it: a project exported, its image
// verified, burned onto the disc-image recorder, the test CD copied back into a project and the
// master delivered to the plant's FTP server named in the settings. Every step is judged by its exit
// code and its --json result, and what it wrote by md5sum, cdrdao, cd-info, sox and cmp.
namespace
{
using namespace CommandLineFixture;

class CommandChainTest : public CommandLineTest
{
protected:
    // Runs the command with --json: it must end well, with every line a JSON object and the last
    // its result.
    juce::var jsonResult (juce::StringArray arguments)
    {
        arguments.insert (0, "--json");
        const auto run = tavlo (arguments);
        EXPECT_EQ (run.exitCode, 0) << arguments.joinIntoString (" ") << "\n" << run.out << run.err;
        EXPECT_EQ (run.err, "");
        juce::var last;
        for (const auto& line : juce::StringArray::fromLines (run.out.trim()))
        {
            last = juce::JSON::parse (line);
            EXPECT_TRUE (last.isObject()) << line;
        }
        EXPECT_EQ (last["event"].toString(), "result");
        EXPECT_EQ (last["command"].toString(), arguments[1]);
        EXPECT_TRUE ((bool) last["ok"]);
        return last;
    }

    // The samples of an audio file as sox decodes them: 16-bit little-endian.
    juce::File soxSamples (const juce::File& audio)
    {
        const auto raw = folder / (audio.getFileNameWithoutExtension() + "-sox.raw");
        EXPECT_EQ (TestHelpers::runTool ({ "sox", audio.getFullPathName(), "-t", "raw", "-e", "signed-integer", "-b",
                                           "16", "-L", raw.getFullPathName() }),
                   0);
        return raw;
    }

    static bool sameFrom (const juce::File& a, juce::int64 skipA, const juce::File& b)
    {
        return a.getSize() - skipA == b.getSize()
               && TestHelpers::runTool (
                      { "cmp", "-i", juce::String (skipA) + ":0", a.getFullPathName(), b.getFullPathName() })
                      == 0;
    }

    // The folders hold the same files, byte for byte.
    static void expectSameSet (const juce::File& expected, const juce::File& actual)
    {
        EXPECT_EQ (actual.getNumberOfChildFiles (juce::File::findFilesAndDirectories),
                   expected.getNumberOfChildFiles (juce::File::findFilesAndDirectories));
        for (const auto& file : expected.findChildFiles (juce::File::findFiles, false))
            EXPECT_TRUE (sameFrom (file, 0, actual.getChildFile (file.getFileName()))) << file.getFileName();
    }

    const juce::String mcn = "4006381333931";
    const juce::File set = folder / "set", recorder = folder / "recorder";
    LocalFTPServer ftp;
    LocalServer service;
    const juce::File serviceLog = folder / "service.log";
};

TEST_F (CommandChainTest, AProjectIsExportedVerifiedBurnedCopiedBackAndDelivered)
{
    ASSERT_TRUE (ftp.isUp());
    ASSERT_TRUE (
        service.start ("http_server.py", { "--body", "Upload registered.", "--log", serviceLog.getFullPathName() }));
    // The plant's installer put the servers into the settings the command line reads.
    ASSERT_TRUE (writePlantSettings (home, ftp, service));

    // Three tracks of sox's tones with ISRCs, CD-Text, an MCN and an index point two seconds into track 2.
    const auto project = makeProject ({ framesOf4s, framesOf4s + 75, framesOf4s + 30 },
                                      [this] (CDItem& disc)
                                      {
                                          disc.mcn = mcn;
                                          splitItem (disc, 2, 150)->isrc = {};
                                      });
    const auto pregapBytes = (juce::int64) 150 * 2352;
    const auto expected = expectedImage (3);

    // Export: a DDP set that md5sum confirms, holding the sources as sox decodes them.
    const auto exported = jsonResult ({ "export", project.getFullPathName(), set.getFullPathName() });
    EXPECT_EQ (exported["exitCode"], juce::var (0));
    const auto allOk = juce::String ("DDPID: OK\nDDPMS: OK\nPQDESCR: OK\nIMAGE.DAT: OK\nCDTEXT.BIN: OK");
    EXPECT_EQ (md5sumCheck (set), allOk);
    EXPECT_TRUE (sameFrom (expected, 0, set.getChildFile ("IMAGE.DAT")));

    // Verify: every file of the set matches.
    const auto verified = jsonResult ({ "verify", set.getFullPathName() });
    ASSERT_TRUE (verified["files"].isArray());
    juce::StringArray files;
    for (const auto& file : *verified["files"].getArray())
    {
        EXPECT_EQ (file["status"].toString(), "OK") << file["name"].toString();
        files.add (file["name"].toString());
    }
    files.sort (false);
    EXPECT_EQ (files.joinIntoString (" "), "CDTEXT.BIN DDPID DDPMS IMAGE.DAT PQDESCR");

    // Burn: the test CD on the recorder, read back, recorded in the project.
    const auto burned =
        jsonResult ({ "burn", project.getFullPathName(), "--drive", "image:" + recorder.getFullPathName(), "--save" });
    EXPECT_EQ (burned["readBack"].toString(), "Read back: the test CD matches the master.");
    const juce::File image (burned["image"].toString());
    ASSERT_EQ (image.getParentDirectory(), recorder);
    const auto sheet = image.getChildFile ("TestCD.cue");
    EXPECT_TRUE (sameFrom (expected, pregapBytes, image.getChildFile ("TestCD.bin")));
    const auto toc = DiscImageTools::linesOf (DiscImageTools::cdrdaoToc (sheet));
    // Track lengths of 4, 5 and 4.4 seconds from the disc's 00:02:00 on, index 2 two seconds into track 2.
    const auto track = [] (int number, const char* startAndEnd)
    {
        return "TRACK  " + juce::String (number) + "  Mode AUDIO:\nISRC US S1Z 99 0000" + juce::String (number)
               + "\nCOPY NOT PERMITTED\nNO PRE-EMPHASIS\nTWO CHANNEL AUDIO\n" + startAndEnd;
    };
    EXPECT_TRUE (
        toc.endsWith ("CATALOG NUMBER: " + mcn + "\n" + track (1, "START  00:00:00(     0)\nEND    00:04:00(   300)\n")
                      + track (2, "START  00:04:00(   300)\nINDEX  2 00:06:00(   450)\nEND    00:09:00(   675)\n")
                      + track (3, "START  00:09:00(   675)\nEND    00:13:30(  1005)\n")))
        << toc;
    const auto info = DiscImageTools::cdInfo (sheet);
    for (const auto* line : { "Media Catalog Number (MCN): 4006381333931", "TITLE: Tones", "PERFORMER: sox" })
        EXPECT_TRUE (info.contains (line)) << line << "\n" << info;

    // Copy: the test CD back into a project whose WAV file holds the sources' samples.
    const auto copy = (folder / "copy").getChildFile ("copy.tavlo");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory().wasOk());
    const auto copied = jsonResult ({ "copy", "--drive", "image:" + sheet.getFullPathName(), copy.getFullPathName() });
    EXPECT_EQ (copied["project"].toString(), copy.getFullPathName());
    EXPECT_TRUE (sameFrom (expected, pregapBytes, soxSamples (juce::File (copied["audio"].toString()))));
    // The copy holds the whole master, codes, index point and CD-Text: its export is the set, byte for byte.
    const auto copySet = folder / "copy-set";
    jsonResult ({ "export", copy.getFullPathName(), copySet.getFullPathName() });
    expectSameSet (set, copySet);

    // Deliver: the project's master on the plant's server, the same bytes as the export, and the
    // plant told.
    const auto delivered =
        jsonResult ({ "deliver", project.getFullPathName(), "--agree", "--yes", "--job", "AB12345-2" });
    EXPECT_EQ (delivered["job"].toString(), "AB12345");
    const auto job = ftp.root().getChildFile ("AB12345");
    EXPECT_EQ (md5sumCheck (job), allOk);
    expectSameSet (set, job);
    EXPECT_TRUE (serviceLog.loadFileAsString().contains ("/startremoteactivity.php?jobnr=AB12345"))
        << serviceLog.loadFileAsString();
    EXPECT_TRUE ((bool) jsonResult ({ "info", project.getFullPathName() })["disc"]["locked"]);
}
} // namespace
