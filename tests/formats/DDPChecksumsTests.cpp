#include "formats/DDPChecksums.h"
#include "formats/DDPCipher.h"

#include "support/DiscFixtures.h"
#include "support/DiscItemsView.h"
#include "support/HandMadeSet.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
using namespace DiscFixtures;
using namespace DDPChecksums;
using TestHelpers::TempFolder;
using Style = HandMadeSet::Md5Style;

class DDPChecksumsTest : public ::testing::Test
{
protected:
    // A plain two-track set of 1,500 frames of silence.
    void makeStudioSet()
    {
        made.plainControlFiles = true;
        made.id ("DDP 2.00")
            .image ("IMAGE.DAT", 1500)
            .pqRecord ("00", "00", mmssff (0))
            .pqRecord ("01", "01", mmssff (150))
            .pqRecord ("02", "01", mmssff (900))
            .pqRecord ("AA", "01", mmssff (1500))
            .pqRecord ("AA", "01", mmssff (1500))
            .write();
    }

    std::optional<Report> check() { return verify (set, cipher.get()); }

    TempFolder folder;
    juce::File set = folder / "set";
    ScriptedUserInteraction ui;
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
    HandMadeSet made { set, *cipher };
};

const auto allFour = "DDPID: OK\nDDPMS: OK\nIMAGE.DAT: OK\nPQDESCR: OK";

TEST_F (DDPChecksumsTest, EveryFormatToolsWriteIsRead)
{
    struct Case
    {
        const char* fileName;
        Style style;
    };
    for (const auto& c : { Case { "studio.md5", Style::text }, Case { "checksum.md5", Style::binary },
                           Case { "CHECKSUM.MD5", Style::bsd }, Case { "Album.MD5", Style::text } })
    {
        TempFolder f;
        HandMadeSet s (f / "set", *cipher);
        s.plainControlFiles = true;
        s.id ("DDP 2.00")
            .image ("IMAGE.DAT", 10)
            .pqRecord ("01", "01", "000000")
            .pqRecord ("AA", "01", "000010")
            .write();
        s.md5sumFile (c.fileName, c.style);

        const auto report = verify (f / "set", nullptr);
        ASSERT_TRUE (report.has_value()) << c.fileName;
        EXPECT_EQ (report->checksumFiles, juce::StringArray (c.fileName));
        EXPECT_TRUE (report->allMatch()) << c.fileName;
        EXPECT_EQ (report->describe(), allFour) << c.fileName;
    }
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
}

TEST_F (DDPChecksumsTest, LinesOfEveryKindAreParsed)
{
    const auto digest = juce::String ("0123456789abcdef0123456789ABCDEF");
    const auto lines = parse ("# made by a tool\r\n" + digest + "  IMAGE.DAT\r\n" + digest + " *DDPID\n" + digest
                              + " PQDESCR\n" + "MD5 (CD TEXT.BIN) = " + digest + "\n\\" + digest
                              + " *back\\\\slash\nnot a checksum line\n" + digest.substring (1) + "  short\n\n");

    juce::StringArray names;
    for (const auto& line : lines)
    {
        EXPECT_EQ (line.digest, digest.toLowerCase());
        names.add (line.name);
    }
    EXPECT_EQ (names, juce::StringArray ({ "IMAGE.DAT", "DDPID", "PQDESCR", "CD TEXT.BIN", "back\\slash" }));
}

TEST_F (DDPChecksumsTest, ThisProgramsOwnChecksumFileIsCheckedWithItsDecipheredControlFiles)
{
    setIntakeDefaults (150, 10);
    CDItem original;
    makeThreeTrackDisc (original, folder.get());
    set.createDirectory();
    ASSERT_TRUE (original.exportDDP (set.getFullPathName(), false, cipher.get()));

    const auto report = check();
    ASSERT_TRUE (report.has_value());
    EXPECT_EQ (report->checksumFiles, juce::StringArray ("MD5-Checksum.md5"));
    EXPECT_EQ (report->describe(), "DDPID: OK\nDDPMS: OK\nPQDESCR: OK\nIMAGE.DAT: OK");
    EXPECT_TRUE (report->allMatch());
}

TEST_F (DDPChecksumsTest, AFlippedByteAMissingFileAndAnExtraFileAreEachReported)
{
    makeStudioSet();
    made.md5sumFile ("checksum.md5", Style::binary);

    // A flipped byte deep inside the audio image.
    {
        juce::FileOutputStream out (set.getChildFile ("IMAGE.DAT"));
        ASSERT_TRUE (out.setPosition (2352 * 1000 + 7));
        out.writeByte (1);
    }
    set.getChildFile ("DDPID").deleteFile();
    set.getChildFile ("notes.txt").replaceWithText ("from the studio");
    set.getChildFile ("checksum.md5").appendText ("d41d8cd98f00b204e9800998ecf8427e *../outside\n");
    (folder / "outside").create(); // empty, so its checksum would match: it must not be opened

    const auto report = check();
    ASSERT_TRUE (report.has_value());
    EXPECT_FALSE (report->allMatch());
    EXPECT_EQ (report->describe(), "DDPID: missing\nDDPMS: OK\nIMAGE.DAT: FAILED\nPQDESCR: OK\n../outside: missing\n"
                                   "notes.txt: no checksum");
}

// Names with a line break, a carriage return or a backslash are written as md5sum writes them, so
// that md5sum -c at the plant checks them, and read back as the names they are.
TEST_F (DDPChecksumsTest, NamesThatMd5sumEscapesAreWrittenAsItWritesThem)
{
    const juce::StringArray names { "IMAGE\nDAT", "back\\slash", "cr\rname", "plain name" };
    set.createDirectory();
    for (const auto& name : names)
        ASSERT_TRUE (set.getChildFile (name).replaceWithText (name + " holds this"));

    const auto ours = folder / "ours.md5";
    ASSERT_TRUE (writeChecksumFile (set, ours));

    juce::StringArray command { "sh", "-c", "cd \"$0\" && md5sum -b -- \"$@\"", set.getFullPathName() };
    command.addArray (names);
    juce::String expected;
    ASSERT_EQ (TestHelpers::runTool (command, &expected), 0) << expected;
    EXPECT_EQ (ours.loadFileAsString(), expected.replace ("\n", "\r\n"));

    juce::String checked;
    EXPECT_EQ (
        TestHelpers::runTool (
            { "sh", "-c", "cd \"$0\" && md5sum -c \"$1\"", set.getFullPathName(), ours.getFullPathName() }, &checked),
        0)
        << checked;

    // Ours and md5sum's BSD style, which escapes the same way, read back as the names.
    juce::String tagged;
    command.set (2, "cd \"$0\" && md5sum --tag -- \"$@\"");
    ASSERT_EQ (TestHelpers::runTool (command, &tagged), 0) << tagged;
    for (const auto& text : { ours.loadFileAsString(), tagged })
    {
        juce::StringArray readBack;
        for (const auto& line : parse (text))
            readBack.add (line.name);
        EXPECT_EQ (readBack, names);
    }
}

// Pipes, devices and links that lead out of the folder are no files of the set: never opened,
// checked, listed or written into a checksum file.
TEST_F (DDPChecksumsTest, OnlyRegularFilesOfTheFolderBelongToTheSet)
{
    makeStudioSet();
    ASSERT_EQ (TestHelpers::runTool ({ "mkfifo", set.getChildFile ("pipe.md5").getFullPathName() }), 0);
    ASSERT_EQ (TestHelpers::runTool ({ "mkfifo", set.getChildFile ("pipe").getFullPathName() }), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (set.getChildFile ("zero.md5"), false));
    (folder / "private.txt").replaceWithText ("not the studio's");
    ASSERT_TRUE ((folder / "private.txt").createSymbolicLink (set.getChildFile ("private.txt"), false));
    ASSERT_TRUE (
        set.getChildFile ("IMAGE.DAT").createSymbolicLink (set.getChildFile ("link.dat"), false)); // one of its own

    const auto report = check();
    ASSERT_TRUE (report.has_value());
    EXPECT_FALSE (report->hasChecksums());
    EXPECT_EQ (report->unlisted, juce::StringArray ({ "DDPID", "DDPMS", "IMAGE.DAT", "PQDESCR", "link.dat" }));

    const auto ours = folder / "ours.md5";
    ASSERT_TRUE (writeChecksumFile (set, ours));
    juce::StringArray written;
    for (const auto& line : parse (ours.loadFileAsString()))
        written.add (line.name);
    EXPECT_EQ (written, report->unlisted);
}

TEST_F (DDPChecksumsTest, ASetWithoutChecksumFileListsEveryFileAsUnchecked)
{
    makeStudioSet();

    const auto report = check();
    ASSERT_TRUE (report.has_value());
    EXPECT_FALSE (report->hasChecksums());
    EXPECT_EQ (report->unlisted, juce::StringArray ({ "DDPID", "DDPMS", "IMAGE.DAT", "PQDESCR" }));
}

TEST_F (DDPChecksumsTest, CancelDuringVerificationEndsWithUserAbort)
{
    made.plainControlFiles = true;
    made.id ("DDP 2.00")
        .image ("IMAGE.DAT", 3000)
        .pqRecord ("01", "01", "000000")
        .pqRecord ("AA", "01", "004000")
        .write();
    made.md5sumFile ("checksum.md5", Style::text);

    ui.dismissJobWhen ([] (const juce::String&, double progress) { return progress > 0.05 && progress < 0.95; });
    EXPECT_FALSE (check().has_value());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray ("Ready: User abort."));
    EXPECT_TRUE (ui.getJobStatuses().contains ("Verifying IMAGE.DAT..."));
}
} // namespace
