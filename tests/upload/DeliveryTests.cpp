#include "support/DeliveryFixture.h"

namespace
{
using DeliveryTest = DeliveryFixture;

juce::String toolDigest (const juce::String& tool, const juce::File& file)
{
    juce::String output;
    TestHelpers::runTool ({ tool, file.getFullPathName() }, &output);
    return output.upToFirstOccurrenceOf (" ", false, false);
}
} // namespace

TEST_F (DeliveryTest, ThePlantReceivesThePlainSetInTheJobsFolder)
{
    LocalFTPServer server;
    useServer (server);
    settings.set ("ftpfolder", "/incoming/masters/");

    ASSERT_TRUE (upload.exportFTP (master, "AB12345"));
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
    expectDelivered (server.root().getChildFile ("incoming/masters/AB12345"));

    EXPECT_EQ (ui.getCalls ("job")[0].title, "Transfer Progress");
    const auto statuses = ui.getJobStatuses();
    EXPECT_EQ (statuses[0], "Connecting to the plant's server...");
    EXPECT_TRUE (statuses.contains ("Uploading IMAGE.DAT (1 of 6)..."));
    EXPECT_TRUE (statuses.contains ("Uploading MD5-Checksum.md5 (6 of 6)..."));
    EXPECT_EQ (statuses[statuses.size() - 1], "Checking the master on the server...");
}

TEST_F (DeliveryTest, OverTLSWithThePlantsCertificate)
{
    for (const auto kind : { FTPServerKind::pyftpdlib, FTPServerKind::proftpd })
    {
        LocalFTPServer server ({}, true, kind);
        useServer (server, true);

        ASSERT_TRUE (upload.exportFTP (master, "AB12345")) << (int) kind;
        EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
        expectDelivered (server.root().getChildFile ("AB12345"));
    }
}

TEST_F (DeliveryTest, ABrokenConnectionResumesFromWhatThisDeliverySent)
{
    for (const auto* fault : { "--drop-after", "--stall-after" })
    {
        ui.clear();
        LocalFTPServer server ({ fault, "1500000" });
        useServer (server);

        ASSERT_TRUE (upload.exportFTP (master, "AB12345")) << fault;
        EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
        expectDelivered (server.root().getChildFile ("AB12345"));
        EXPECT_TRUE (ui.getJobStatuses().contains (
            juce::String::fromUTF8 ("Uploading IMAGE.DAT (1 of 6), resuming (1 of 2)\u2026")))
            << ui.getJobStatuses().joinIntoString ("\n");
    }
}

// Each server's way of checking what arrived: its hash command where it has one, else the size,
// or the bytes read back where the settings ask; a file changed on the way is an error.
TEST_F (DeliveryTest, EveryFileIsCheckedOnTheServer)
{
    struct Case
    {
        FTPServerKind kind;
        juce::StringArray options;
        juce::String verify, check, corruptedMessage, tool;
    };

    const auto image = master.getChildFile ("IMAGE.DAT");
    for (const auto& c : {
             Case { FTPServerKind::pyftpdlib, {}, "size", "size", {}, {} },
             Case { FTPServerKind::proftpd, {}, "size", "MD5 (HASH)", {}, {} },
             Case { FTPServerKind::pyftpdlib,
                    { "--hash", "SHA-256" },
                    "size",
                    "SHA-256 (HASH)",
                    "IMAGE.DAT did not arrive intact: the plant's server gives its SHA-256 as ",
                    "sha256sum" },
             Case { FTPServerKind::pyftpdlib,
                    { "--x-hash", "SHA-1" },
                    "size",
                    "SHA-1 (XSHA1)",
                    "IMAGE.DAT did not arrive intact: the plant's server gives its SHA-1 as ",
                    "sha1sum" },
             Case { FTPServerKind::pyftpdlib,
                    {},
                    "readback",
                    "MD5 read back",
                    "IMAGE.DAT did not arrive intact: read back from the plant's server, its MD5 is ",
                    "md5sum" },
         })
    {
        const auto name = c.check + " " + c.verify;
        LocalFTPServer server (c.options, false, c.kind);
        useServer (server);
        settings.set ("ftpverify", c.verify);

        juce::String problem;
        const auto set =
            DeliverySet::fromChecksumFile (master, "MD5-Checksum.md5", { "DDPID", "DDPMS", "PQDESCR" }, problem);
        ASSERT_TRUE (set.has_value()) << problem;
        DeliverJob delivery (PlantServer::fromSettings(), *set, "AB12345", cipher.get());
        ASSERT_TRUE (delivery.start());
        delivery.waitUntilEnded();
        EXPECT_EQ (delivery.getResult(), JobResult::succeeded) << name << ": " << delivery.getProblem();
        EXPECT_EQ (delivery.getCheck().describe(), c.check) << name;
        expectDelivered (server.root().getChildFile ("AB12345"));

        if (c.corruptedMessage.isEmpty())
            continue;

        // The server changes a byte of the image once it has it.
        auto corruptingOptions = c.options;
        corruptingOptions.addArray ({ "--corrupt", "IMAGE.DAT" });
        LocalFTPServer corrupting (corruptingOptions, false, c.kind);
        useServer (corrupting);
        ui.clear();
        EXPECT_FALSE (upload.exportFTP (master, "AB12345")) << name;
        const auto summary = ui.getSummaries().joinIntoString ("\n");
        EXPECT_TRUE (summary.startsWith ("Error!: " + c.corruptedMessage)) << summary;
        EXPECT_TRUE (summary.endsWith (", but the file sent has " + toolDigest (c.tool, image)
                                       + ". The master has not been delivered."))
            << summary;
        EXPECT_FALSE (corrupting.root().getChildFile ("AB12345/IMAGE.DAT").exists());
        EXPECT_TRUE (filesIn (corrupting.root().getChildFile ("AB12345")).isEmpty());
    }
}

TEST_F (DeliveryTest, EachFaultEndsInItsMessageAndNothingCountsAsDelivered)
{
    struct Fault
    {
        const char* name;
        juce::StringArray options;
        bool tls;
        juce::String password;
        juce::String expected; // the message, up to the server's own words; PORT stands for the port
    };

    for (
        const auto& fault : {
            Fault {
                "wrong password",
                {},
                false,
                "wrong",
                "Error!: The plant's server 127.0.0.1:PORT refused the login of \"plant\": check the user name and password in the settings.\n\nThe server replied: 530 Authentication failed." },
            Fault {
                "server killed",
                { "--exit-after", "1500000" },
                false,
                "secret",
                "Error!: The plant's server 127.0.0.1:PORT could not be reached: Failed to connect to 127.0.0.1 port PORT" },
            Fault {
                "a file shorter on the server",
                { "--shorten", "DDPMS" },
                false,
                "secret",
                "Error!: The plant's server holds 383 bytes of DDPMS instead of 384. The master has not been delivered.",
            },
            Fault {
                "TLS without the plant's certificate",
                {},
                true,
                "secret",
                "Error!: The secure connection (TLS) to the plant's server 127.0.0.1:PORT failed: SSL certificate problem: self-signed certificate." },
        })
    {
        ui.clear();
        LocalFTPServer server (fault.options, fault.tls);
        useServer (server.getPort(), fault.tls);
        settings.set ("ftppassword", fault.password);

        EXPECT_FALSE (upload.exportFTP (master, "AB12345")) << fault.name;
        const auto summaries = ui.getSummaries();
        ASSERT_EQ (summaries.size(), 1) << fault.name << ": " << summaries.joinIntoString ("\n");
        EXPECT_TRUE (summaries[0].startsWith (fault.expected.replace ("PORT", juce::String (server.getPort()))))
            << fault.name << ": " << summaries[0];
        EXPECT_FALSE (server.root().getChildFile ("AB12345/MD5-Checksum.md5").exists()) << fault.name;
    }
}

TEST_F (DeliveryTest, CancelOnASlowLinkIsAUserAbortAndLeavesNothing)
{
    LocalFTPServer server ({ "--throttle", "300000" });
    useServer (server);
    ui.dismissJobWhen ([] (const juce::String&, double progress) { return progress >= 0.1; });

    EXPECT_FALSE (upload.exportFTP (master, "AB12345"));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray { "Ready!: User abort." });
    EXPECT_TRUE (filesIn (server.root().getChildFile ("AB12345")).isEmpty());

    // On the way, the window told the speed and the time left.
    const auto statuses = ui.getJobStatuses();
    EXPECT_TRUE (std::any_of (statuses.begin(), statuses.end(),
                              [] (const juce::String& s)
                              { return s.startsWith ("Uploading IMAGE.DAT (1 of 6) at ") && s.endsWith (" left"); }))
        << statuses.joinIntoString ("\n");
}

TEST_F (DeliveryTest, TheServerKeysAreReadFromTheFileAtEveryUpload)
{
    LocalFTPServer first, second;
    useServer (first);
    StoredSettings::getInstance()->flush();
    ASSERT_TRUE (upload.exportFTP (master, "AB12345"));

    // A plant's installer moves the server in the settings file while the program runs.
    {
        juce::PropertiesFile onDisk (StoredSettings::getOptions());
        onDisk.setValue ("ftpport", second.getPort());
        ASSERT_TRUE (onDisk.save());
    }
    ASSERT_TRUE (upload.exportFTP (master, "CD67890"));
    expectDelivered (second.root().getChildFile ("CD67890"));
    EXPECT_FALSE (first.root().getChildFile ("CD67890").exists());
}

TEST_F (DeliveryTest, AMasterWithoutItsChecksumFileIsNotSent)
{
    LocalFTPServer server;
    useServer (server);
    master.getChildFile ("MD5-Checksum.md5").deleteFile();

    EXPECT_FALSE (upload.exportFTP (master, "AB12345"));
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray { "Error!: The master in " + master.getFullPathName() + " has no MD5-Checksum.md5." });
    EXPECT_FALSE (server.root().getChildFile ("AB12345").exists());
}
