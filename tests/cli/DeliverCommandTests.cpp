/*
 * Runs tavlo deliver against a local FTP server and a local HTTP service that logs the request
 * telling the plant. Every test goes through deliver(), which appends the server, port, user,
 * password file, no transport security and the notify URL after the test's own options, so only
 * those options vary between tests. Results are judged on what lands in the FTP root, on the
 * service log, and on the project file's MASTER attributes as xmllint reads them. A project counts
 * as delivered only once the service has been told.
 */
#include "cli/CommandLineFixture.h"

#include "support/HandMadeSet.h"
#include "support/LocalServer.h"

namespace
{
using namespace CommandLineFixture;

class DeliverCommand : public CommandLineTest
{
protected:
    // SetUp stops the test at once if the FTP server is not up or the service fails to start. The
    // service's body, Upload registered., is what a delivery that notifies shows on standard
    // output.
    void SetUp() override
    {
        CommandLineTest::SetUp();
        ASSERT_TRUE (ftp.isUp());
        ASSERT_TRUE (
            service.start ("http_server.py", { "--body", "Upload registered.", "--log", log.getFullPathName() }));
        passwordFile.replaceWithText ("secret\n");
        project = makeProject ({ 300, 400 });
    }

    // The options of a delivery to the servers, with those given before them.
    TavloProcess::Outcome deliver (const juce::StringArray& options) { return deliver (project, options); }

    // This overload lets a test deliver a master other than the fixture's project, such as a
    // studio's image folder.
    TavloProcess::Outcome deliver (const juce::File& master, const juce::StringArray& options)
    {
        auto arguments = juce::StringArray { "deliver", master.getFullPathName() };
        arguments.addArray (options);
        arguments.addArray ({ "--server", "127.0.0.1", "--port", juce::String (ftp.getPort()), "--user", "plant",
                              "--password-file", passwordFile.getFullPathName(), "--security", "none", "--notify-url",
                              "http://" + service.address() + "/startremoteactivity.php" });
        return TavloProcess::run (arguments, home);
    }

    // An attribute of the project file's MASTER element, as xmllint reads it.
    juce::String masterAttribute (const juce::String& name) const
    {
        juce::String value;
        TestHelpers::runTool ({ "xmllint", "--xpath", "string(//MASTER/@" + name + ")", project.getFullPathName() },
                              &value);
        // xmllint's string() gives an empty result for a missing attribute, and trim removes the
        // whitespace around what it prints.
        return value.trim();
    }

    juce::File project, passwordFile = folder / "password", log = folder / "service.log";
    LocalFTPServer ftp;
    LocalServer service;
};

TEST_F (DeliverCommand, SendsTheMasterAndItsPreflightAndTellsThePlant)
{
    // The job AB12345-2 leads to the folder AB12345, the file AB12345-preflight.txt and
    // jobnr=AB12345, so only the part before the hyphen names the job on the server and at the
    // plant.
    const auto run = deliver ({ "--agree", "--yes", "--job", "AB12345-2", "--plain" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("Upload registered.")) << run.out;
    // Every step of the delivery ends where it got to: the audio measured, the preflight's file sent,
    // the plant told.
    juce::StringArray preflightLines;
    // Only the preflight lines are kept, so that their last one can be checked apart from the
    // deliver lines that follow.
    for (const auto& line : juce::StringArray::fromLines (run.err))
        if (line.startsWith ("preflight: "))
            preflightLines.add (line);
    EXPECT_EQ (preflightLines.strings.getLast(), "preflight: 100% (00:00:00 left)") << run.err;
    EXPECT_TRUE (run.err.endsWith ("deliver: Checking the master on the server...\n"
                                   "deliver: Uploading AB12345-preflight.txt...\n"
                                   "deliver: 100% (00:00:00 left)\n"
                                   "deliver: Waiting for remote server...\n"
                                   "deliver: 100% (00:00:00 left)\n"))
        << run.err;

    const auto job = ftp.root().getChildFile ("AB12345");
    // Each file of the job folder must be reported OK, so every file arrived matching its
    // checksum.
    EXPECT_EQ (md5sumCheck (job), "DDPID: OK\nDDPMS: OK\nPQDESCR: OK\nIMAGE.DAT: OK\nCDTEXT.BIN: OK");
    EXPECT_TRUE (
        ftp.root().getChildFile ("AB12345-preflight.txt").loadFileAsString().startsWith ("Preflight of AB12345\n"));
    EXPECT_TRUE (log.loadFileAsString().contains ("/startremoteactivity.php?jobnr=AB12345")) << log.loadFileAsString();

    // The project file records the delivery as the window does: delivered, locked, for that client.
    EXPECT_EQ (masterAttribute ("stage"), "delivered");
    // A delivered master is also locked against further changes.
    EXPECT_EQ (masterAttribute ("locked"), "true");
    const auto info = TavloProcess::run ({ "info", project.getFullPathName(), "--plain" }, home);
    ASSERT_EQ (info.exitCode, 0) << info.err;
    EXPECT_TRUE (info.out.contains ("Locked:       yes")) << info.out;
}

// Until the plant has been told, a project is not delivered: its file stays as it was.
TEST_F (DeliverCommand, AProjectIsRecordedAsDeliveredOnlyOnceThePlantKnows)
{
    // An MD5 of the whole file shows that not one byte changes when --no-notify keeps the plant
    // from being told.
    const auto before = juce::MD5 (project).toHexString();
    const auto run = deliver ({ "--agree", "--yes", "--job", "AB12345-2", "--no-notify" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (juce::MD5 (project).toHexString(), before);
    EXPECT_EQ (masterAttribute ("stage"), "editing");
}

TEST_F (DeliverCommand, IsRefusedWithoutTheAgreementTheServerOrAnAnswer)
{
    struct Case
    {
        juce::StringArray arguments;
        juce::String err;
    };
    // Each case drops one of --agree and --yes, and each is refused with exit code 1.
    for (const auto& c : {
             Case { { "--yes" },
                    "error: The master is only sent when you agree to the acknowledgement: add --agree (tavlo deliver "
                    "--help shows its text).\n" },
             Case { { "--agree" },
                    "error: You have chosen to skip Step 2. We strongly advise you to either burn a test CD or preview "
                    "your loaded master before proceeding. (answered no; give --yes to go on)\n" },
         })
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = deliver (c.arguments);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_EQ (run.err, c.err);
    }

    // This run bypasses deliver(), so no --server or other server option is given.
    const auto noServer = TavloProcess::run ({ "deliver", project.getFullPathName(), "--agree", "--yes" }, home);
    EXPECT_EQ (noServer.exitCode, 1);
    EXPECT_EQ (noServer.err, "error: No plant server is set: give --server or set ftphost in the settings.\n");
    // The FTP root is still empty, so none of the refused runs sent anything.
    EXPECT_TRUE (ftp.root().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (DeliverCommand, AStudiosImageGoesAsTheStudioMadeIt)
{
    const auto set = folder / "studio";
    const juce::BlowFish unused ("unused", 6);
    // The set is written by hand with plain control files and its own md5 file, studio.md5, so the
    // comparison below covers files that tavlo did not make.
    HandMadeSet studio (set, unused);
    studio.plainControlFiles = true;
    studio.id ("DDP 2.00")
        .image ("IMAGE.DAT", 900)
        .pqRecord ("01", "01", mmssff (150))
        .pqRecord ("AA", "01", mmssff (900));
    studio.write();
    studio.md5sumFile ("studio.md5", HandMadeSet::Md5Style::text);

    const auto run = deliver (set, { "--agree", "--yes", "--job", "XY999-1", "--no-notify" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto job = ftp.root().getChildFile ("XY999");
    // cmp exits 0 only when the server's copy matches the studio's file byte for byte.
    for (const auto& name : { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT", "studio.md5" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (TestHelpers::runTool (
                       { "cmp", set.getChildFile (name).getFullPathName(), job.getChildFile (name).getFullPathName() }),
                   0);
    }
    // With --no-notify the service is never called, so its log stays empty.
    EXPECT_TRUE (log.loadFileAsString().isEmpty());
}
} // namespace
