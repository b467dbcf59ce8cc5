/*
 * Tests the `burn` command, run as a child process, against a disc-image recorder given as
 * `image:FOLDER`. One burn takes a project and another takes an exported DDP set; the test CD that
 * comes out is judged byte for byte with cmp, by cdrdao's TOC and by cd-info. The tests also cover
 * the refusals, each with its exit code and message, and Ctrl+C in the middle of writing. Every
 * test checks how many `TestCD *` folders the recorder holds, so it is known when a refused or
 * stopped burn left an image behind.
 */
#include "cli/CommandLineFixture.h"

#include "support/DiscImageTools.h"

// The command line's test CD: burned onto the disc-image recorder and read back, the image checked
// by cdrdao, cd-info and cmp; its refusals, and Ctrl+C.
namespace
{
using namespace CommandLineFixture;

class BurnCommandTest : public CommandLineTest
{
protected:
    // The `image:` prefix with a folder selects the disc-image recorder; a `.cue` path after the
    // same prefix is refused as a recorder (see the refusal cases).
    juce::String recorderSpec() const { return "image:" + recorder.getFullPathName(); }

    // The test CDs taken out of the recorder.
    juce::Array<juce::File> shelf() const
    {
        // Searches one level only, for folders matching `TestCD *`. An empty result means no burn
        // left an image.
        return recorder.findChildFiles (juce::File::findDirectories, false, "TestCD *");
    }

    const juce::File recorder = folder / "recorder";
};

TEST_F (BurnCommandTest, BurnsAProjectThatIndependentToolsReadAsItsSourcesAndRecordsIt)
{
    const auto project = makeProject ({ framesOf4s, framesOf4s + 75 });
    // `--save` has the project record that its test CD was burned, which the second burn below
    // relies on.
    const auto run = tavlo ({ "burn", project.getFullPathName(), "--drive", recorderSpec(), "--save", "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ (run.err, "");

    // Every line is a JSON object; the last is the result, naming the image.
    const auto lines = juce::StringArray::fromLines (run.out.trim());
    for (const auto& line : lines)
        EXPECT_TRUE (juce::JSON::parse (line).isObject()) << line;
    // The result event must be last, after every progress event.
    const auto last = juce::JSON::parse (lines[lines.size() - 1]);
    EXPECT_EQ (last["event"].toString(), "result");
    EXPECT_EQ (last["command"].toString(), "burn");
    EXPECT_EQ (last["readBack"].toString(), "Read back: the test CD matches the master.");
    ASSERT_EQ (shelf().size(), 1);
    EXPECT_EQ (last["image"].toString(), shelf()[0].getFullPathName());
    // Progress also arrives as JSON events, whose text includes the "Writing..." stage.
    EXPECT_TRUE (run.out.contains ("\"text\": \"Writing...\"")) << run.out;

    // The BIN holds the sources' samples from address 0, after the first pregap, as sox decodes them.
    const auto bin = shelf()[0].getChildFile ("TestCD.bin");
    // Skips the 150 × 2352 = 352800 bytes of the first pregap in the expected image and compares
    // from byte 0 of the BIN. The BIN therefore starts with track 1's samples.
    EXPECT_EQ (TestHelpers::runTool ({ "cmp", "-i", juce::String (150 * 2352) + ":0",
                                       expectedImage (2).getFullPathName(), bin.getFullPathName() }),
               0);
    // The tracks are 300 and 375 frames, so the BIN holds 675 × 2352 = 1587600 bytes, with no
    // pregap.
    EXPECT_EQ (bin.getSize(), (2 * framesOf4s + 75) * 2352);
    const auto cue = shelf()[0].getChildFile ("TestCD.cue");
    const auto toc = DiscImageTools::linesOf (DiscImageTools::cdrdaoToc (cue));
    // Track 1 runs from frame 0 to 300 (00:04:00) and track 2 from 300 to 675 (00:09:00), each
    // carrying the ISRC that saveProject gave it.
    EXPECT_TRUE (toc.endsWith ("TRACK  1  Mode AUDIO:\nISRC US S1Z 99 00001\nCOPY NOT PERMITTED\nNO PRE-EMPHASIS\n"
                               "TWO CHANNEL AUDIO\nSTART  00:00:00(     0)\nEND    00:04:00(   300)\n"
                               "TRACK  2  Mode AUDIO:\nISRC US S1Z 99 00002\nCOPY NOT PERMITTED\nNO PRE-EMPHASIS\n"
                               "TWO CHANNEL AUDIO\nSTART  00:04:00(   300)\nEND    00:09:00(   675)\n"))
        << toc;
    const auto info = DiscImageTools::cdInfo (cue);
    // The disc title `Tones` from saveProject shows up as CD-Text.
    EXPECT_TRUE (info.contains ("Tones")) << info;

    // The project records its test CD, and a second burn is refused as the window refuses it.
    CDItem disc;
    ProjectState state;
    // Reads back the project file to see what the burn with `--save` stored in it.
    ASSERT_TRUE (ProjectFile::open (project, disc, state));
    EXPECT_TRUE (state.testCdBurned);
    EXPECT_EQ (state.stage, ProjectStage::testCdBurned);
    // This burn has no `--save`, yet it is refused because of the state the first burn saved. The
    // shelf stays at one image.
    const auto again = tavlo ({ "burn", project.getFullPathName(), "--drive", recorderSpec() });
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_EQ (again.err, "error: A test CD has already been burned from this master.\n");
    EXPECT_EQ (shelf().size(), 1);
}

// A studio's DDP image is burned once its checksums have been verified, as the window burns it.
TEST_F (BurnCommandTest, BurnsADDPImageOnlyWhenItsChecksumsMatch)
{
    const auto set = folder / "set";
    // The export must succeed first, because its set is the image that gets burned.
    ASSERT_EQ (tavlo ({ "export", makeProject ({ framesOf4s, framesOf4s }).getFullPathName(), set.getFullPathName() })
                   .exitCode,
               0);
    const auto run = tavlo ({ "burn", set.getFullPathName(), "--drive", recorderSpec() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    ASSERT_EQ (shelf().size(), 1);
    // IMAGE.DAT holds the first pregap and the BIN does not, so the pregap's bytes are skipped on
    // the image side only.
    EXPECT_EQ (TestHelpers::runTool ({ "cmp", "-i", juce::String (150 * 2352) + ":0",
                                       set.getChildFile ("IMAGE.DAT").getFullPathName(),
                                       shelf()[0].getChildFile ("TestCD.bin").getFullPathName() }),
               0);
    EXPECT_TRUE (run.out.contains ("Read back: the test CD matches the master.")) << run.out;

    {
        // Writes one byte 200 frames (470400 bytes) into the image, inside its 750 frames, so that
        // its checksum no longer matches.
        juce::FileOutputStream image (set.getChildFile ("IMAGE.DAT"));
        ASSERT_TRUE (image.setPosition (200 * 2352));
        image.writeByte (0x55);
    }
    // The burn is refused, naming the failed file, and no second image is made.
    const auto spoiled = tavlo ({ "burn", set.getFullPathName(), "--drive", recorderSpec() });
    EXPECT_EQ (spoiled.exitCode, 1);
    EXPECT_TRUE (spoiled.err.contains ("IMAGE.DAT: FAILED")) << spoiled.err;
    EXPECT_EQ (shelf().size(), 1);
}

TEST_F (BurnCommandTest, RefusesWhatCannotBeBurnedWithTheReason)
{
    const auto project = makeProject ({ framesOf4s });
    const auto sheet = folder / "disc.cue";
    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String err; // the end of standard error
    };
    for (const auto& c : {
             // A missing `--drive` is a usage error (exit 2). A CUE sheet or an unknown drive name
             // is a refusal (exit 1). A path that is neither a project nor a DDP folder is again
             // exit 2.
             Case { { "burn", project.getFullPathName() },
                    2,
                    "--drive is required\nRun with --help for more information.\n" },
             Case { { "burn", project.getFullPathName(), "--drive", "image:" + sheet.getFullPathName() },
                    1,
                    "error: A CUE sheet is a disc to copy, not a recorder: give image:FOLDER to burn.\n" },
             Case { { "burn", project.getFullPathName(), "--drive", "dvd" },
                    1,
                    "error: Unknown drive \"dvd\": give image:FOLDER, image:SHEET.cue or a drive's number as tavlo "
                    "drives lists them.\n" },
             Case { { "burn", (folder / "nowhere.tavlo").getFullPathName(), "--drive", recorderSpec() },
                    2,
                    "is neither a project file (.tavlo) nor a DDP image folder.\n" },
         })
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = tavlo (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode);
        // Only the end of standard error is compared, because the last case's message begins with
        // the path.
        EXPECT_TRUE (run.err.endsWith (c.err)) << run.err;
        EXPECT_TRUE (shelf().isEmpty());
    }
}

TEST_F (BurnCommandTest, CtrlCStopsTheBurnAndLeavesNoImageAndNoTemporaryFiles)
{
    // A minute of audio, written at four times a CD's speed: long enough to be stopped while written.
    const auto project = makeProject ({ 75 * 60 });
    // `--paced` with `--speed` keeps the writing slow enough for the signal to arrive mid-burn.
    // The helper sends SIGINT once "burn: Writing..." appears and expects exit 130.
    ASSERT_NO_FATAL_FAILURE (stopWithCtrlC (
        { "burn", project.getFullPathName(), "--drive", recorderSpec(), "--paced", "--speed", "706", "--save" },
        "burn: Writing...", "error: User abort.\n"));
    // Searches recursively: nothing at all may remain in the recorder folder, not even a partial
    // image.
    EXPECT_TRUE (recorder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    // The burn's working folders under the child's home must also be gone.
    EXPECT_TRUE (home.findChildFiles (juce::File::findDirectories, true, "Tavlo test CD*").isEmpty());

    CDItem disc;
    ProjectState state;
    ASSERT_TRUE (ProjectFile::open (project, disc, state));
    // The stopped burn must not mark the project as burned, even though `--save` was given.
    EXPECT_FALSE (state.testCdBurned);
}
} // namespace
