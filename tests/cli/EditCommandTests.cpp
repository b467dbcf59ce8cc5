#include "cli/CommandLineFixture.h"

namespace
{
using namespace CommandLineFixture;

const juce::String burnedRefusal { "error: A test CD has been burned from this master, so it can not be changed. To "
                                   "change it, choose \"Edit Again\" in the File menu.\n" };
const juce::String deliveredRefusal {
    "error: This master has been delivered to the plant, so it can not be changed.\n"
};

// `tavlo set` and `tavlo edit-again` change a project file as the window's fields and File > Edit
// Again change the project: judged by xmllint on the file, by `tavlo info --json` read with Python's
// json, and by md5sum where the file must stay as it was.
class EditCommand : public CommandLineTest
{
protected:
    void SetUp() override
    {
        CommandLineTest::SetUp();
        project = makeProject ({ 300, 400 });
    }

    // The project saved again in that stage, as an earlier run of the window left it.
    void putInStage (ProjectStage stage, bool testCd, MasterType type = MasterType::files)
    {
        CDItem disc;
        ProjectState state;
        ASSERT_TRUE (ProjectFile::open (project, disc, state));
        state.stage = stage;
        state.testCdBurned = testCd;
        state.masterType = (int) type;
        ASSERT_TRUE (ProjectFile::save (project, disc, state));
    }

    // What xmllint reads in the project file.
    juce::String xpath (const juce::String& expression) const
    {
        juce::String value;
        EXPECT_EQ (TestHelpers::runTool (
                       { "xmllint", "--xpath", "string(" + expression + ")", project.getFullPathName() }, &value),
                   0);
        return value.trim();
    }

    juce::String md5sum() const
    {
        juce::String said;
        TestHelpers::runTool ({ "md5sum", project.getFullPathName() }, &said);
        return said.upToFirstOccurrenceOf (" ", false, false);
    }

    // Python's verdict on the last JSON line of standard output, bound to `last`.
    static juce::String pythonOnLastLine (const TavloProcess::Outcome& run, const juce::String& assertions)
    {
        TempFolder scratch;
        const auto file = scratch / "last.json";
        file.replaceWithText (run.out.trim().fromLastOccurrenceOf ("\n", false, false));
        juce::String said;
        const auto code = TestHelpers::runTool (
            { "python3", "-c", "import json, sys\nlast = json.load(open(sys.argv[1]))\n" + assertions,
              file.getFullPathName() },
            &said);
        return code == 0 ? juce::String ("passed") : said + run.out;
    }

    TavloProcess::Outcome set (const juce::StringArray& assignments)
    {
        auto arguments = juce::StringArray { "set", project.getFullPathName() };
        arguments.addArray (assignments);
        return tavlo (arguments);
    }

    juce::File project;
};

TEST_F (EditCommand, SetsTheDiscsAndTracksTextsAndCodesInTheFile)
{
    // The window's copy of a CD keeps its audio in the temporary folder: a command beside it leaves it.
    const auto scratchAudio = home.getChildFile ("tmp").getChildFile ("audio.wav");
    ASSERT_TRUE (scratchAudio.create().wasOk());

    // A value set and set back leaves the bytes the program saved: nothing else of the project
    // changes on the way.
    const auto asSaved = md5sum();
    EXPECT_EQ (set ({ "track2.performer=Someone" }).exitCode, 0);
    EXPECT_EQ (set ({ "track2.performer=" }).exitCode, 0);
    EXPECT_EQ (md5sum(), asSaved);

    const auto run = set ({ "disc.title=Blue = Green", "disc.performer=X", "disc.mcn=4006-381333931",
                            "disc.songwriter=Writer", "track2.title=Song two", "track2.performer=P2",
                            "track2.isrc=gb-abc-26-00001", "track1.composer=Comp", "track1.isrc=", "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.err << run.out;
    EXPECT_EQ (pythonOnLastLine (run, "assert last['command'] == 'set' and last['ok'], last\n"
                                      "changed = {c['field']: (c['before'], c['after']) for c in last['changed']}\n"
                                      "assert len(last['changed']) == 9, last\n"
                                      "assert changed['disc.title'] == ('Tones', 'Blue = Green'), changed\n"
                                      "assert changed['disc.mcn'] == ('', '4006381333931'), changed\n"
                                      "assert changed['track2.isrc'] == ('USS1Z9900002', 'GBABC2600001'), changed\n"
                                      "assert changed['track1.isrc'] == ('USS1Z9900001', ''), changed\n"),
               "passed");
    EXPECT_TRUE (scratchAudio.existsAsFile());

    // The file, as xmllint reads it: a track's ISRC on its first row, its texts on its index-1 row.
    EXPECT_EQ (xpath ("//DISC/@title"), "Blue = Green");
    EXPECT_EQ (xpath ("//DISC/@performer"), "X");
    EXPECT_EQ (xpath ("//DISC/@mcn"), "4006381333931");
    EXPECT_EQ (xpath ("//DISC/@songwriter"), "Writer");
    EXPECT_EQ (xpath ("//AUDIO/ITEM[@track=2 and @index=1]/@title"), "Song two");
    EXPECT_EQ (xpath ("//AUDIO/ITEM[@track=2 and @index=1]/@performer"), "P2");
    EXPECT_EQ (xpath ("(//AUDIO/ITEM[@track=2])[1]/@isrc"), "GBABC2600001");
    EXPECT_EQ (xpath ("//AUDIO/ITEM[@track=1 and @index=1]/@composer"), "Comp");
    EXPECT_EQ (xpath ("count(//PREGAP[@isrc] | //AUDIO/ITEM[@track=1][@isrc])"), "0");
    EXPECT_EQ (xpath ("//MASTER/@stage"), "editing");
    EXPECT_EQ (xpath ("//CLIENT/@jobNumber"), "AB12345");

    const auto info = tavlo ({ "info", project.getFullPathName(), "--json" });
    ASSERT_EQ (info.exitCode, 0) << info.err;
    EXPECT_EQ (pythonOnLastLine (info, "disc = last['disc']\n"
                                       "assert (disc['title'], disc['performer'], disc['mcn']) == "
                                       "('Blue = Green', 'X', '4006381333931'), disc\n"
                                       "assert [t['isrc'] for t in disc['tracks']] == ['', 'GBABC2600001'], disc\n"
                                       "assert [t['title'] for t in disc['tracks']] == ['', 'Song two'], disc\n"),
               "passed");

    // An MCN whose check digit is wrong is taken, as its field takes it, with the field's note.
    const auto doubtful = set ({ "disc.mcn=4006381333932" });
    EXPECT_EQ (doubtful.exitCode, 0);
    EXPECT_EQ (doubtful.err, "warning: The check digit of the UPC/EAN 4006381333932 is 1, not 2.\n");
    EXPECT_EQ (doubtful.out, "disc.mcn: \"4006381333931\" -> \"4006381333932\"\nThe project "
                                 + project.getFullPathName() + " was saved.\n");
    EXPECT_EQ (xpath ("//DISC/@mcn"), "4006381333932");

    // Values the fields hold already change nothing, not even the file's bytes.
    const auto before = md5sum();
    const auto again = set ({ "disc.title=Blue = Green", "track2.isrc=GBABC2600001", "disc.mcn=4006381333932" });
    EXPECT_EQ (again.exitCode, 0) << again.err;
    EXPECT_EQ (md5sum(), before);
}

// Every refusal leaves the file byte for byte as it was, whatever else the command was given.
TEST_F (EditCommand, RefusesWhatTheWindowRefusesAndLeavesTheFile)
{
    struct Case
    {
        juce::StringArray assignments;
        int exitCode;
        juce::String err; // empty: the argument parser's own text
    };
    const auto notAField = [] (const juce::String& given)
    {
        return "error: \"" + given
               + "\" is not a field to set: give disc.FIELD=VALUE or trackN.FIELD=VALUE, FIELD one of title, "
                 "performer, songwriter, composer, arranger, message, and mcn for the disc or isrc for a track.\n";
    };
    const auto invalidIsrc = juce::String (
        "error: Invalid ISRC format, use CCXXXYYNNNNN, where CC is the 2-character country code (uppercase), XXX is "
        "the alphanumeric registrant code (uppercase), YY are the last two digits of the year and NNNNN is a unique "
        "5-digit number.\n");
    for (const auto& c : {
             Case { { "disc.title=Blue", "track2.isrc=GB-ABC-26-0001" }, 1, invalidIsrc },
             Case { { "track1.isrc=US-S1Z-99-0000A" }, 1, invalidIsrc },
             Case { { "disc.mcn=400638133393" }, 1, "error: MCN should be a 13 digit number!\n" },
             Case { { "disc.mcn=400638133393X" }, 1, "error: MCN should be a 13 digit number!\n" },
             Case { { "track3.title=Three" }, 1, "error: The disc has no track 3.\n" },
             Case { { "disc.title=" + juce::String::repeatedString ("x", 161) },
                    1,
                    "error: Expression too long, 160 characters allowed.\n" },
             Case { { juce::String (juce::CharPointer_UTF8 ("track1.title=\xce\xa9mega")) },
                    1,
                    "error: Only ISO 8859-1 characters accepted.\n" },
             Case { { "disc.colour=red" }, 2, notAField ("disc.colour=red") },
             Case { { "disc.isrc=USS1Z9900001" }, 2, notAField ("disc.isrc=USS1Z9900001") },
             Case { { "track0.title=Zero" }, 2, notAField ("track0.title=Zero") },
             Case { { "title=Blue" }, 2, notAField ("title=Blue") },
             Case { { "disc.title" }, 2, notAField ("disc.title") },
             Case { {}, 2, {} },
         })
    {
        SCOPED_TRACE (c.assignments.joinIntoString (" "));
        const auto before = md5sum();
        const auto run = set (c.assignments);
        EXPECT_EQ (run.exitCode, c.exitCode);
        if (c.err.isNotEmpty())
            EXPECT_EQ (run.err, c.err);
        else
            EXPECT_TRUE (run.err.isNotEmpty());
        EXPECT_EQ (md5sum(), before);
    }

    const auto notAProject = tavlo ({ "set", folder.get().getFullPathName(), "disc.title=Blue" });
    EXPECT_EQ (notAProject.exitCode, 2);
    EXPECT_EQ (notAProject.err, "error: " + folder.get().getFullPathName() + " is not a project file (.tavlo).\n");
}

// A project locked in its file by its test CD or its delivery, or a studio's image, takes no field;
// a finished one does, and must be finished again, as in the window.
TEST_F (EditCommand, AProjectLockedInItsFileTakesNoChange)
{
    struct Case
    {
        ProjectStage stage;
        bool testCd;
        int exitCode;
        juce::String err, stageAfter;
        MasterType type = MasterType::files;
    };
    for (const auto& c : {
             Case { ProjectStage::testCdBurned, true, 1, burnedRefusal, "testcd" },
             Case { ProjectStage::delivered, true, 1, deliveredRefusal, "delivered" },
             Case { ProjectStage::delivered, false, 1, deliveredRefusal, "delivered" },
             Case { ProjectStage::finished, false, 0, {}, "editing" },
             Case { ProjectStage::editing, false, 1,
                    "error: A studio's DDP image is delivered as the studio made it, so it can not be changed.\n",
                    "editing", MasterType::ddpImage },
         })
    {
        SCOPED_TRACE (c.stageAfter);
        ASSERT_NO_FATAL_FAILURE (putInStage (c.stage, c.testCd, c.type));
        const auto before = md5sum();
        const auto titleBefore = xpath ("//DISC/@title");
        const auto run = set ({ "disc.title=Late", "track1.isrc=GBABC2600001" });
        EXPECT_EQ (run.exitCode, c.exitCode);
        if (c.exitCode != 0)
        {
            EXPECT_EQ (run.err, c.err);
            EXPECT_EQ (md5sum(), before);
        }
        EXPECT_EQ (xpath ("//MASTER/@stage"), c.stageAfter);
        EXPECT_EQ (xpath ("//DISC/@title"), c.exitCode == 0 ? "Late" : titleBefore);
    }
}

// Edit Again asks first, unlocks a master proofed by its test CD, and never a delivered one.
TEST_F (EditCommand, EditAgainUnlocksATestCdButNotADelivery)
{
    ASSERT_NO_FATAL_FAILURE (putInStage (ProjectStage::testCdBurned, true));
    const auto before = md5sum();
    const auto unanswered = tavlo ({ "edit-again", project.getFullPathName() });
    EXPECT_EQ (unanswered.exitCode, 1);
    EXPECT_EQ (unanswered.err,
               "error: Change the master again?\n\n  The test CD burned from it will no longer count as proofed: burn "
               "and listen to a new test CD before you upload the master. (answered no; give --yes to go on)\n");
    EXPECT_EQ (md5sum(), before);

    const auto agreed = tavlo ({ "edit-again", project.getFullPathName(), "--yes", "--quiet" });
    ASSERT_EQ (agreed.exitCode, 0) << agreed.err;
    EXPECT_EQ (xpath ("//MASTER/@stage"), "editing");
    EXPECT_EQ (xpath ("//MASTER/@testCdBurned"), "false");
    EXPECT_EQ (xpath ("//MASTER/@locked"), "false");
    const auto edited = set ({ "disc.title=Corrected" });
    EXPECT_EQ (edited.exitCode, 0) << edited.err;
    EXPECT_EQ (xpath ("//DISC/@title"), "Corrected");

    const auto editable = tavlo ({ "edit-again", project.getFullPathName(), "--yes" });
    EXPECT_EQ (editable.exitCode, 1);
    EXPECT_EQ (editable.err, "error: The master can already be changed.\n");

    ASSERT_NO_FATAL_FAILURE (putInStage (ProjectStage::delivered, true));
    const auto delivered = md5sum();
    const auto refused = tavlo ({ "edit-again", project.getFullPathName(), "--yes" });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_EQ (refused.err,
               "error: This master has been delivered to the plant, so it can not be changed. To deliver a "
               "corrected master, start a new project.\n");
    EXPECT_EQ (set ({ "disc.title=Later" }).err, deliveredRefusal);
    EXPECT_EQ (md5sum(), delivered);
}
} // namespace
