/*
 * Runs the command-line program through the fixture's tavlo helper on projects built by
 * makeProject, and checks its exit codes, what it prints and the files it writes. Outside tools
 * (sox, pdftotext, flac, unzip, cmp, script) read the written files back, so the checks cover what
 * those tools see rather than the program's own view. The cue, pq and approval-page commands are
 * each run a second time onto the same target, and each must then fail with exit code 1 and leave
 * what is already there.
 */
#include "cli/CommandLineFixture.h"

// The command line's reports and sheets: the preflight, the CUE/WAV export, the PQ sheet and the
// approval page, and its progress on a terminal.
namespace
{
using namespace CommandLineFixture;

TEST_F (CommandLineTest, PreflightPrintsTheReportAndFailsOnErrors)
{
    struct Case
    {
        const char* name;
        std::vector<int> frames;
        int exitCode;
        const char* line; // a line of the report
    };
    for (const auto& c : {
             // At 75 frames a second, 3 * 75 frames is 3 seconds, which is under the 4-second
             // minimum. The second track is therefore reported as an ERROR, and the command exits
             // with 1.
             Case { "tracks long enough", { framesOf4s, framesOf4s }, 0, "0 errors" },
             Case { "a track too short",
                    { framesOf4s, 3 * 75 },
                    1,
                    "ERROR    Track 2   00:06:00  Track length: Track 2 is 00:03:00 long, shorter than 4 seconds." },
         })
    {
        SCOPED_TRACE (c.name);
        const auto project = makeProject (c.frames);
        const auto run = tavlo ({ "preflight", project.getFullPathName() });
        EXPECT_EQ (run.exitCode, c.exitCode) << run.err;
        // The report heading comes first whether or not the preflight fails.
        EXPECT_TRUE (run.out.startsWith ("Preflight of Job AB12345")) << run.out;
        EXPECT_TRUE (run.out.contains (c.line)) << run.out;
    }
}

TEST_F (CommandLineTest, CueAndPqWriteTheirFilesAsSoxAndPdftotextReadThem)
{
    // The second track is 75 frames, one second, longer than the first.
    const auto project = makeProject ({ framesOf4s, framesOf4s + 75 });

    // The cue command writes Disc.wav and Disc.cue into the folder it is given.
    const auto cue = tavlo ({ "cue", project.getFullPathName(), (folder / "cue").getFullPathName() });
    ASSERT_EQ (cue.exitCode, 0) << cue.err;
    const auto discRaw = folder / "disc.raw";
    // sox strips the WAV header and writes 16-bit signed little-endian samples. cmp can then
    // compare them byte for byte with the image the fixture expects for two tracks.
    ASSERT_EQ (TestHelpers::runTool ({ "sox", (folder / "cue").getChildFile ("Disc.wav").getFullPathName(), "-t", "raw",
                                       "-e", "signed-integer", "-b", "16", "-L", discRaw.getFullPathName() }),
               0);
    EXPECT_EQ (TestHelpers::runTool ({ "cmp", expectedImage (2).getFullPathName(), discRaw.getFullPathName() }), 0);
    const auto sheet = (folder / "cue").getChildFile ("Disc.cue").loadFileAsString();
    EXPECT_TRUE (sheet.contains ("TRACK 02 AUDIO")) << sheet;
    EXPECT_TRUE (sheet.contains ("INDEX 01 00:06:00")) << sheet;

    const auto pdf = folder / "sheet.pdf";
    const auto pq = tavlo ({ "pq", project.getFullPathName(), pdf.getFullPathName() });
    ASSERT_EQ (pq.exitCode, 0) << pq.err;
    juce::String text;
    // The "-" argument sends the text to standard output, which runTool collects into text. The
    // -layout option keeps the sheet's columns on their lines.
    ASSERT_EQ (TestHelpers::runTool ({ "pdftotext", "-layout", pdf.getFullPathName(), "-" }, &text), 0);
    EXPECT_TRUE (text.contains ("USS1Z9900002")) << text;
    EXPECT_TRUE (text.contains ("Preflight of Job AB12345")) << text;

    // Neither writes over what is there.
    const auto size = pdf.getSize();
    // The second pq run onto the same file must fail, and the unchanged size shows the PDF was not
    // rewritten.
    EXPECT_EQ (tavlo ({ "pq", project.getFullPathName(), pdf.getFullPathName() }).exitCode, 1);
    EXPECT_EQ (pdf.getSize(), size);
    const auto again = tavlo ({ "cue", project.getFullPathName(), (folder / "cue").getFullPathName() });
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_TRUE (again.err.startsWith ("error: ")) << again.err;
    EXPECT_TRUE ((folder / "cue").getChildFile ("Disc.wav").existsAsFile());
}

TEST_F (CommandLineTest, OnATerminalTheProgressIsOneLineRedrawn)
{
    // script gives the command line a terminal of its own.
    const auto project = makeProject ({ framesOf4s });
    juce::String said;
    // script runs the command in a pseudo-terminal of its own. -q keeps script quiet, -e passes on
    // the command's exit code, -c gives the command, and /dev/null takes the typescript. Because
    // the command is one shell string, every path is put in single quotes. HOME and TMPDIR point
    // at the fixture's home, and what the program printed comes back in said.
    ASSERT_EQ (TestHelpers::runTool ({ "script", "-qec",
                                       "env HOME='" + home.getFullPathName() + "' TMPDIR='" + home.getFullPathName()
                                           + "' '" + TAVLO_CLI_PATH + "' export '" + project.getFullPathName() + "' '"
                                           + (folder / "set").getFullPathName() + "'",
                                       "/dev/null" },
                                     &said),
               0)
        << said;
    // The carriage return before the line shows that each update is drawn over the last one on the
    // same line.
    EXPECT_TRUE (said.contains ("\rWriting the DDP image  [")) << said;
    EXPECT_FALSE (said.contains ("export: ")) << said;
    EXPECT_TRUE (said.contains ("The DDP image and its checksum file were written to ")) << said;
}

TEST_F (CommandLineTest, TheApprovalPagePlaysTheMasterAsFlacDecodesIt)
{
    const auto project = makeProject ({ framesOf4s, framesOf4s + 75 });
    const auto page = folder / "approval";

    // With --zip an approval.zip is also written beside the page's folder, and the check further
    // down lists that archive.
    const auto run = tavlo ({ "approval-page", project.getFullPathName(), page.getFullPathName(), "--zip" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    for (const auto* name : { "index.html", "master.flac", "levels.png" })
        EXPECT_TRUE (page.getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (page.getChildFile ("index.html").loadFileAsString().contains ("USS1Z9900002"));

    const auto decoded = folder / "decoded.raw";
    // flac decodes the master to raw 16-bit signed little-endian samples. Comparing them with the
    // same expected image as the CUE export shows that the master is lossless.
    ASSERT_EQ (
        TestHelpers::runTool ({ "flac", "-s", "-d", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                                decoded.getFullPathName(), page.getChildFile ("master.flac").getFullPathName() }),
        0);
    EXPECT_EQ (TestHelpers::runTool ({ "cmp", expectedImage (2).getFullPathName(), decoded.getFullPathName() }), 0);

    juce::String listed;
    ASSERT_EQ (TestHelpers::runTool ({ "unzip", "-l", (folder / "approval.zip").getFullPathName() }, &listed), 0);
    EXPECT_TRUE (listed.contains ("master.flac")) << listed;

    // Never into a folder that is there already.
    const auto again = tavlo ({ "approval-page", project.getFullPathName(), page.getFullPathName() });
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_EQ (again.err, "error: " + page.getFullPathName()
                              + " exists already: the approval page is only written into a new folder.\n");
}
} // namespace
