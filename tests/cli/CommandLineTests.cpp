/*
 * Runs the `tavlo` command line as scripts do and judges each run by its exit code, standard
 * output and standard error. `export` is checked against md5sum, sox and cmp, and `verify` must
 * agree with md5sum, including on hand-made sets spoiled in various ways. Usage errors must exit
 * with 2, and `--json` must give one object per line with the result last, as a Python script
 * checks. Questions are answered by `--yes`/`--no` and otherwise no, a project whose source has
 * moved is refused, and Ctrl+C during an export must leave no set.
 */
#include "cli/CommandLineFixture.h"

#include "support/HandMadeSet.h"

namespace
{
using namespace CommandLineFixture;

TEST_F (CommandLineTest, ExportWritesASetThatMd5sumAndSoxConfirmAndVerifyAgreesWithMd5sum)
{
    const auto project = makeProject ({ framesOf4s, framesOf4s + 75 });
    // The set is placed one level inside the `out` folder.
    const auto set = (folder / "out").getChildFile ("set");

    const auto exported = tavlo ({ "export", project.getFullPathName(), set.getFullPathName() });
    ASSERT_EQ (exported.exitCode, 0) << exported.err;
    // Standard output holds only the closing sentence. Progress goes to standard error.
    EXPECT_EQ (exported.out.trim(),
               "The DDP image and its checksum file were written to " + set.getFullPathName() + ".");
    // Not a terminal: plain lines of progress.
    EXPECT_TRUE (exported.err.contains ("export: Writing image...\n")) << exported.err;
    EXPECT_TRUE (exported.err.contains ("export: Calculating MD5 checksums... (this can take a while)\n"))
        << exported.err;

    const auto md5sumSays = md5sumCheck (set);
    EXPECT_EQ (md5sumSays, "DDPID: OK\nDDPMS: OK\nPQDESCR: OK\nIMAGE.DAT: OK\nCDTEXT.BIN: OK");
    // No offset here: IMAGE.DAT holds the first pregap followed by the sources, exactly as
    // expectedImage builds it.
    EXPECT_EQ (TestHelpers::runTool (
                   { "cmp", expectedImage (2).getFullPathName(), set.getChildFile ("IMAGE.DAT").getFullPathName() }),
               0);

    const auto verified = tavlo ({ "verify", "--quiet", set.getFullPathName() });
    EXPECT_EQ (verified.exitCode, 0) << verified.err;
    // `verify --quiet` must print exactly the lines md5sum printed for the same set, and nothing
    // on standard error.
    EXPECT_EQ (verified.out.trim(), md5sumSays);
    EXPECT_EQ (verified.err, "");

    // The set reads back as the project made it.
    const auto info = tavlo ({ "info", set.getFullPathName() });
    EXPECT_EQ (info.exitCode, 0) << info.err;
    // 150 pregap frames + 300 + 375 = 825 frames, and 825 / 75 = 11 seconds.
    EXPECT_TRUE (info.out.contains ("Running time: 00:11:00")) << info.out;
    // Track 2, index 1, starts at 150 + 300 = 450 frames (00:06:00) and runs 375 frames
    // (00:05:00).
    EXPECT_TRUE (info.out.contains ("    2     1 00:06:00 00:05:00 USS1Z9900002")) << info.out;

    // A second export into the full folder is refused and leaves the set as it was.
    const auto again = tavlo ({ "export", project.getFullPathName(), set.getFullPathName() });
    EXPECT_EQ (again.exitCode, 1);
    // Exporting into a folder that already holds the set is refused with exit 1. The md5sum check
    // that follows proves the set was not touched.
    EXPECT_EQ (again.err, "error: The DDP image can not be written to " + set.getFullPathName()
                              + ": the folder must exist and be empty.\n");
    EXPECT_EQ (md5sumCheck (set), md5sumSays);

    // The settings are read, never written.
    EXPECT_TRUE (home.findChildFiles (juce::File::findFiles, true, "*.settings").isEmpty());
}

TEST_F (CommandLineTest, VerifyNamesEveryFileAndFailsUnlessAllMatch)
{
    // The key is passed to HandMadeSet and plays no other part in the test.
    const auto cipher = juce::BlowFish ("unused", 6);
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& set)> spoil;
        int exitCode;
        const char* out;
        const char* err;
    };
    // Overwrites the byte at offset 1000 of IMAGE.DAT with 1.
    const auto flipByte = [] (const juce::File& set)
    {
        juce::FileOutputStream image (set.getChildFile ("IMAGE.DAT"));
        image.setPosition (1000);
        image.writeByte (1);
    };

    for (const auto& c :
         {
             // Every failing case exits with 1. A spoiled file reads FAILED and a deleted one
             // reads missing. Without a checksum file nothing is listed, and only a warning is
             // written.
             Case { "good", [] (const juce::File&) {}, 0, "DDPID: OK\nDDPMS: OK\nIMAGE.DAT: OK\nPQDESCR: OK", "" },
             Case { "a spoiled byte", flipByte, 1, "DDPID: OK\nDDPMS: OK\nIMAGE.DAT: FAILED\nPQDESCR: OK",
                    "error: The DDP image does not match its checksums: it can not be burned or uploaded.\n" },
             Case { "a missing file", [] (const juce::File& set) { set.getChildFile ("PQDESCR").deleteFile(); }, 1,
                    "DDPID: OK\nDDPMS: OK\nIMAGE.DAT: OK\nPQDESCR: missing",
                    "error: The DDP image does not match its checksums: it can not be burned or uploaded.\n" },
             Case { "no checksum file", [] (const juce::File& set) { set.getChildFile ("set.md5").deleteFile(); }, 1,
                    "",
                    "warning: The DDP image has no checksum file: its files cannot be verified. A checksum file of "
                    "this program will be added when it is uploaded.\n" },
         })
    {
        SCOPED_TRACE (c.name);
        // Each case builds its own set in a fresh folder, so one case's damage cannot reach the
        // next.
        TempFolder made;
        const auto set = made / "set";
        HandMadeSet hand (set, cipher);
        hand.plainControlFiles = true;
        // A 600-frame image with track 01 starting at frame 150 and the lead-out (`AA`) at frame
        // 600.
        hand.id ("DDP 2.00")
            .image ("IMAGE.DAT", 600)
            .pqRecord ("01", "01", mmssff (150))
            .pqRecord ("AA", "01", mmssff (600))
            .write();
        // Named `set.md5`, which is the file the "no checksum file" case deletes.
        hand.md5sumFile ("set.md5", HandMadeSet::Md5Style::binary);
        c.spoil (set);

        const auto verified = tavlo ({ "verify", "--quiet", set.getFullPathName() });
        EXPECT_EQ (verified.exitCode, c.exitCode);
        EXPECT_EQ (verified.out.trim(), c.out);
        EXPECT_EQ (verified.err, c.err);
    }
}

TEST_F (CommandLineTest, UsageErrorsExitWithTwo)
{
    const auto text = folder / "notes.txt";
    text.replaceWithText ("not a master");
    const auto project = makeProject ({ framesOf4s });

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        juce::String err; // contained in standard error
    };
    for (const auto& c : {
             // The cases in order: a missing argument, an unknown subcommand, an unknown option,
             // `--yes` together with `--no`, a path of the wrong kind for `info`, `verify` and
             // `export`, and finally `--version`, which succeeds.
             Case { { "verify" }, 2, "DDP is required" },
             Case { { "frobnicate" }, 2, "A subcommand is required" },
             Case { { "verify", (folder / "nowhere").getFullPathName(), "--bogus" }, 2, "--bogus" },
             Case { { "verify", "--yes", "--no", folder.get().getFullPathName() }, 2, "excludes" },
             Case { { "info", text.getFullPathName() },
                    2,
                    "error: " + text.getFullPathName()
                        + " is neither a project file (.tavlo) nor a DDP image folder.\n" },
             Case { { "verify", project.getFullPathName() },
                    2,
                    "error: " + project.getFullPathName() + " is not a DDP image folder.\n" },
             Case { { "export", folder.get().getFullPathName(), "out" },
                    2,
                    "error: " + folder.get().getFullPathName() + " is not a project file (.tavlo).\n" },
             Case { { "--version" }, 0, {} },
         })
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = tavlo (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.err.contains (c.err)) << run.err;
        // Only a successful run has standard output to compare: the program's name line.
        if (c.exitCode == 0)
        {
            EXPECT_EQ (run.out, "Orvane Inc. (Demo) Tavlo 3.0.1.0\n");
        }
    }
}

TEST_F (CommandLineTest, JsonGivesOneObjectPerLineWithTheResultLast)
{
    const auto project = makeProject ({ framesOf4s, framesOf4s });
    // Writes the output to a file and runs Python over it. Every line must parse as JSON, the last
    // must be the result and no earlier line may be one; then the case's own assertions run.
    const auto check = [] (const TavloProcess::Outcome& run, const juce::String& python)
    {
        const auto lines = run.out.trim();
        TempFolder scratch;
        (scratch / "out.ndjson").replaceWithText (lines);
        juce::String said;
        const auto code = TestHelpers::runTool ({ "python3", "-c",
                                                  "import json, sys\n"
                                                  "events = [json.loads(line) for line in open(sys.argv[1])]\n"
                                                  "last = events[-1]\n"
                                                  "assert last['event'] == 'result', last\n"
                                                  "assert all(e['event'] != 'result' for e in events[:-1])\n"
                                                      + python,
                                                  (scratch / "out.ndjson").getFullPathName() },
                                                &said);
        EXPECT_EQ (code, 0) << said << lines;
        EXPECT_EQ (run.err, "");
    };

    const auto exported = tavlo ({ "export", project.getFullPathName(), (folder / "set").getFullPathName(), "--json" });
    EXPECT_EQ (exported.exitCode, 0);
    // The export must also emit status events tagged with the job `export`.
    check (exported, "assert last['command'] == 'export' and last['ok'] and last['exitCode'] == 0\n"
                     "assert any(e['event'] == 'status' and e['job'] == 'export' for e in events)\n");

    const auto info = tavlo ({ "--json", "info", project.getFullPathName() });
    EXPECT_EQ (info.exitCode, 0);
    // Two 300-frame tracks after the 150-frame pregap: track 2's first index starts at 450 frames,
    // and the disc runs 150 + 300 + 300 = 750 frames.
    check (info, "disc = last['disc']\n"
                 "assert [t['isrc'] for t in disc['tracks']] == ['USS1Z9900001', 'USS1Z9900002'], disc\n"
                 "assert disc['tracks'][1]['indexes'][0]['startFrames'] == 450, disc\n"
                 "assert disc['title'] == 'Tones' and disc['runningFrames'] == 750, disc\n");

    (folder / "set").getChildFile ("IMAGE.DAT").appendText ("x");
    // The appended byte makes IMAGE.DAT fail its checksum, so `verify` must report failure in the
    // result and in an error-level message event.
    const auto verified = tavlo ({ "verify", (folder / "set").getFullPathName(), "--json" });
    EXPECT_EQ (verified.exitCode, 1);
    check (verified, "assert not last['ok'] and last['exitCode'] == 1\n"
                     "assert {f['name']: f['status'] for f in last['files']}['IMAGE.DAT'] == 'FAILED'\n"
                     "assert any(e['event'] == 'message' and e['level'] == 'error' for e in events)\n");
}

TEST_F (CommandLineTest, QuestionsAreAnsweredByTheOptionsElseNo)
{
    // A wrong MCN is a question of the disc check.
    const auto project = makeProject ({ framesOf4s }, [] (CDItem& disc) { disc.mcn = "123"; });
    // An MCN of 3 digits instead of 13 raises this question during the disc check.
    const auto question = juce::String ("MCN should be a 13 digit number!\n\n  Ignore?");

    struct Case
    {
        juce::StringArray options;
        int exitCode;
        juce::String err;
    };
    for (const auto& c : {
             // With no option the answer is no and the message suggests `--yes`. `--no` refuses
             // without that hint. `--yes` goes on, turning the question into a warning, and exits
             // 0.
             Case { {}, 1, "error: " + question + " (answered no; give --yes to go on)\n" },
             Case { { "--no" }, 1, "error: " + question + " (answered no)\n" },
             Case { { "--yes", "--quiet" }, 0, "warning: " + question + " (answered yes)\n" },
         })
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        TempFolder out;
        auto arguments = c.options;
        arguments.addArray ({ "export", project.getFullPathName(), (out / "set").getFullPathName() });
        const auto run = tavlo (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_EQ (run.err, c.err);
        // The set folder exists only when the export went ahead.
        EXPECT_EQ ((out / "set").exists(), c.exitCode == 0);
        // Standard output stays empty: the refused runs write nothing there, and the accepted run
        // has `--quiet`.
        EXPECT_EQ (run.out, ""); // refused, or quiet
    }

    // The disc check lists every finding, each on a line.
    const auto checked = tavlo ({ "check", project.getFullPathName() });
    EXPECT_EQ (checked.exitCode, 0);
    EXPECT_EQ (checked.out, "warning: MCN should be a 13 digit number! Ignore?\n0 errors, 1 warning\n");
    // `--strict` turns the single warning into a failing exit code.
    EXPECT_EQ (tavlo ({ "check", "--strict", project.getFullPathName() }).exitCode, 1);
}

TEST_F (CommandLineTest, AProjectWhoseSourcesMovedIsRefusedWithTheSourceCheck)
{
    const auto project = makeProject ({ framesOf4s });
    ASSERT_TRUE (sources.getChildFile ("t1.flac").moveFileTo (folder / "t1.flac"));

    // Even with `--yes` the missing source stops the command with exit 1 and the source check's
    // message, and nothing goes to standard output.
    const auto run = tavlo ({ "--yes", "info", project.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.err, "error: The file t1.flac that the project uses was not found in " + sources.getFullPathName()
                            + ".\n\n  Would you like to show where the file is now? Otherwise the project stays "
                              "closed.\n");
    EXPECT_EQ (run.out, "");
}

TEST_F (CommandLineTest, CtrlCStopsAnExportAndLeavesNoSet)
{
    // Half an hour of audio, long enough to be stopped while the image is written.
    const auto wav = makeWav (sources, "three minutes.wav", 44100 * 180, 1);
    // 44100 × 180 samples make three minutes, and ten tracks of that file make half an hour.
    const auto project = saveProject ({ wav, wav, wav, wav, wav, wav, wav, wav, wav, wav });
    const auto set = folder / "set";
    // Sends SIGINT once any `export: ` progress appears. The export must end with a warning and
    // leave no set folder.
    ASSERT_NO_FATAL_FAILURE (stopWithCtrlC ({ "export", project.getFullPathName(), set.getFullPathName() },
                                            "export: ", "warning: User abort.\n"));
    EXPECT_FALSE (set.exists());
}

} // namespace
