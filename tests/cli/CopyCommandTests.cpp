/*
 * Runs the tavlo command line's copy and drives commands as separate processes and judges them by
 * exit code, standard output and standard error. The fixture writes a two-track CUE sheet with its
 * BIN into an images folder, and the tests name it as the drive image:<sheet>. Each copy writes
 * into the out folder. Results are checked with sox and cmp on the audio, with tavlo info on the
 * project, and with a count of what out holds, so a refused or stopped copy must leave out as it
 * found it.
 */
#include "cli/CommandLineFixture.h"

#include "support/CueImages.h"

namespace
{
using namespace CommandLineFixture;
using CueImages::file;
using CueImages::index;
using CueImages::track;

class CopyCommandTest : public CommandLineTest
{
protected:
    // Both folders must exist before a test runs: the copy refuses a target whose folder is
    // missing, and the sheet is written into images. The times tavlo info shows are the sheet's
    // index frames plus 150 frames (00:02:00). For example, index (1, 1150) becomes 1300 frames,
    // which is 00:17:25, and track 2 then runs 1850 frames, 00:24:50, to frame 3000.
    void SetUp() override
    {
        CommandLineTest::SetUp();
        ASSERT_TRUE (images.createDirectory().wasOk());
        ASSERT_TRUE (out.createDirectory().wasOk());
        sheet = CueImages::write (images, "album",
                                  "CATALOG 4006381333931\nTITLE \"Album X\"\nPERFORMER \"Band Y\"\n" + file
                                      + track (1, "    TITLE \"One\"\n    ISRC DEAAA0000001\n" + index (1, 0))
                                      + track (2, "    TITLE \"Two\"\n" + index (0, 1000) + index (1, 1150)),
                                  3000, 6);
    }

    // sheet stays a default File until SetUp writes the CUE sheet; tests pass its full path after
    // image:.
    juce::File images = folder / "images", out = folder / "out", sheet;
};

TEST_F (CopyCommandTest, ADiscImageBecomesAProjectWithTheBinAsItsAudio)
{
    const auto project = out.getChildFile ("album.tavlo");
    const auto copied = tavlo ({ "copy", "--drive", "image:" + sheet.getFullPathName(), project.getFullPathName() });
    ASSERT_EQ (copied.exitCode, 0) << copied.err;
    // Standard output holds only this closing sentence, which names the audio after the project
    // with .wav beside it; progress goes to standard error.
    EXPECT_EQ (copied.out, "The CD was copied into " + project.getFullPathName() + ", its audio into "
                               + out.getChildFile ("album.wav").getFullPathName() + ".\n");
    // Not a terminal: plain lines of progress, every status.
    EXPECT_TRUE (copied.err.contains ("copy: Reading TOC...\ncopy: Reading audio...\ncopy: Reading CD Text...\n"))
        << copied.err;

    // sox's reading of the WAV file is the BIN, byte for byte.
    const auto raw = folder / "album.raw";
    // sox turns the WAV back into headerless samples, and cmp exits 0 only when they equal the BIN
    // byte for byte.
    ASSERT_EQ (TestHelpers::runTool (
                   { "sox", out.getChildFile ("album.wav").getFullPathName(), "-t", "raw", raw.getFullPathName() }),
               0);
    EXPECT_EQ (
        TestHelpers::runTool ({ "cmp", raw.getFullPathName(), images.getChildFile ("album.bin").getFullPathName() }),
        0);

    // The project opens as a copied CD with the sheet's rows, codes and texts; times at 75 frames a
    // second from the disc's 00:02:00 on.
    const auto info = tavlo ({ "info", project.getFullPathName() });
    ASSERT_EQ (info.exitCode, 0) << info.err;
    for (const auto* line : { "Master:       audio CD", "Title:        \"Album X\"", "MCN:          4006381333931",
                              "Running time: 00:42:00", "    1     1 00:02:00 00:13:25 DEAAA0000001",
                              "    2     0 00:15:25 00:02:00", "    2     1 00:17:25 00:24:50" })
        EXPECT_TRUE (info.out.contains (line)) << line << "\n" << info.out;
    // Exactly two entries are expected, the project and its WAV, with nothing left over from the
    // copy.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST_F (CopyCommandTest, WhatCannotBeCopiedIsRefusedAndNothingIsWritten)
{
    // These two files belong to the user; none of the cases below may replace or remove them.
    ASSERT_TRUE (out.getChildFile ("taken.wav").replaceWithText ("a file of the user's"));
    ASSERT_TRUE (out.getChildFile ("there.tavlo").replaceWithText ("a file of the user's"));
    const auto drive = "image:" + sheet.getFullPathName();
    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String err;
    };
    // Exit code 1 marks a refusal of arguments that parsed, and 2 marks a usage error, such as a
    // name without .tavlo or a missing --drive. The second case is refused for the WAV that would
    // be written beside taken.tavlo, even though taken.tavlo itself is free. A folder given as the
    // drive, with no sheet in it, reads as a blank disc, which has nothing to copy.
    const Case cases[] = {
        { { "--drive", drive, out.getChildFile ("there.tavlo").getFullPathName() },
          1,
          "error: " + out.getChildFile ("there.tavlo").getFullPathName()
              + " exists already: a copy never replaces a file.\n" },
        { { "--drive", drive, out.getChildFile ("taken.tavlo").getFullPathName() },
          1,
          "error: " + out.getChildFile ("taken.wav").getFullPathName()
              + " exists already: a copy never replaces a file.\n" },
        { { "--drive", drive, out.getChildFile ("none").getChildFile ("a.tavlo").getFullPathName() },
          1,
          "error: The folder " + out.getChildFile ("none").getFullPathName() + " does not exist.\n" },
        { { "--drive", drive, out.getChildFile ("album").getFullPathName() },
          2,
          "error: " + out.getChildFile ("album").getFullPathName()
              + " is not a project file: its name must end in .tavlo.\n" },
        { { "--drive", "image:" + images.getChildFile ("none.cue").getFullPathName(),
            out.getChildFile ("a.tavlo").getFullPathName() },
          1,
          "error: There is no CUE sheet " + images.getChildFile ("none.cue").getFullPathName() + ".\n" },
        { { "--drive", "image:" + images.getFullPathName(), out.getChildFile ("a.tavlo").getFullPathName() },
          1,
          "error: The disc in (Image:) - Disc Image Recorder (" + images.getFullPathName()
              + ") cannot be copied: 80 min free (a blank disc).\n" },
        { { "--drive", "7", out.getChildFile ("a.tavlo").getFullPathName() },
          1,
          "error: There is no drive 7: tavlo drives lists the drives.\n" },
        { { out.getChildFile ("a.tavlo").getFullPathName() },
          2,
          "--drive is required\nRun with --help for more information.\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        auto arguments = c.arguments;
        // copy is put in front here, so each case lists only its own arguments.
        arguments.insert (0, "copy");
        const auto run = tavlo (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_EQ (run.err, c.err);
        // A refused copy prints nothing on standard output.
        EXPECT_EQ (run.out, "");
    }
    // Still only the two files written above, so no case left a project or a WAV behind.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (out.getChildFile ("taken.wav").loadFileAsString(), "a file of the user's");
}

TEST_F (CopyCommandTest, CtrlCStopsACopyAndLeavesNoFile)
{
    // Over an hour of audio (a sparse BIN), long enough to be stopped while it is read.
    const auto bin = images.getChildFile ("long.bin");
    {
        juce::FileOutputStream stream (bin);
        // Seeking to one byte before 300000 blocks and writing that byte makes the file 300000
        // blocks long without writing the bytes before it.
        ASSERT_TRUE (stream.setPosition ((juce::int64) 300000 * CueImages::blockBytes - 1));
        ASSERT_TRUE (stream.writeByte (0));
    }
    ASSERT_TRUE (
        images.getChildFile ("long.cue").replaceWithText ("FILE \"long.bin\" BINARY\n" + track (1, index (1, 0))));

    // The helper waits for the audio stage to be announced before it interrupts, and the copy must
    // end with the user-abort warning; the fatal-failure check stops this test if an assertion
    // inside the helper fails.
    ASSERT_NO_FATAL_FAILURE (
        stopWithCtrlC ({ "copy", "--drive", "image:" + images.getChildFile ("long.cue").getFullPathName(),
                         out.getChildFile ("long.tavlo").getFullPathName() },
                       "copy: Reading audio...", "warning: User abort.\n"));
    // Neither the project nor a partly written WAV may remain after the stop.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (CopyCommandTest, DrivesListsEachDriveNumberedWithWhatItsDiscAllows)
{
    // Here only the image recorder of the settings, in its default folder.
    const auto recorder = "(Image:) - Disc Image Recorder ("
                          + home.getChildFile ("Documents").getChildFile ("Tavlo Disc Images").getFullPathName() + ")";
    // With the fixture's home there is a single drive, numbered from 1, and its line is followed
    // by what its disc allows for burning and for copying.
    const auto listed = tavlo ({ "drives" });
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_EQ (listed.out, "1: " + recorder + "\n   to burn: 80 min free (a blank disc)\n"
                               + "   to copy: 80 min free (a blank disc)\n");

    const auto json = tavlo ({ "drives", "--json" });
    ASSERT_EQ (json.exitCode, 0) << json.err;
    // The output is parsed as one JSON value after surrounding whitespace is trimmed.
    const auto result = juce::JSON::parse (json.out.trim());
    EXPECT_EQ (result["event"].toString(), "result");
    ASSERT_EQ (result["drives"].size(), 1);
    EXPECT_EQ ((int) result["drives"][0]["number"], 1);
    EXPECT_EQ (result["drives"][0]["name"].toString(), recorder);
    EXPECT_EQ (result["drives"][0]["burn"].toString(), "80 min free (a blank disc)");
}
} // namespace
