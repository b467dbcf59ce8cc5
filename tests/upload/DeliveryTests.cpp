#include "formats/DDPCipher.h"
#include "upload/MasterUpload.h"

#include "support/DiscFixtures.h"
#include "support/LocalServer.h"
#include "support/ScopedSettings.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
using namespace DiscFixtures;

const juce::StringArray masterFiles { "IMAGE.DAT", "CDTEXT.BIN", "DDPID", "DDPMS", "PQDESCR", "MD5-Checksum.md5" };
const juce::StringArray controlFiles { "DDPID", "DDPMS", "PQDESCR" };

// A master as step 3 finds it: two tracks of about 25 seconds with CD-Text, exported by the
// program's own DDP writer with the run's cipher.
class DeliveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setIntakeDefaults (150, 10);
        CDItem disc;
        addFiles (disc, { makeWav (sources.get(), "a.wav", 44100 * 25, 1),
                          makeWav (sources.get(), "b.wav", 44100 * 24 + 7, 2) });
        disc.title = "Album";
        disc.items[1]->title = "Song";
        master = sources / "master";
        master.createDirectory();
        ASSERT_TRUE (disc.exportDDP (master.getFullPathName(), true, cipher.get()));
        ui.clear();
    }

    // Points the settings at the server: its user, no TLS unless asked, two-second stalls, two resumes.
    void useServer (const LocalFTPServer& server, bool tls = false)
    {
        ASSERT_TRUE (server.isUp());
        settings.set ("ftphost", "127.0.0.1")
            .set ("ftpport", server.getPort())
            .set ("ftpuser", "plant")
            .set ("ftppassword", "secret")
            .set ("ftpsecurity", tls ? "tls" : "none")
            .set ("ftpstalltimeout", 2)
            .set ("ftpresumeattempts", 2);
    }

    // The set as the plant received it equals the plain set, file for file and byte for byte.
    void expectDelivered (const juce::File& folder)
    {
        for (const auto& name : masterFiles)
        {
            juce::MemoryBlock received, plain;
            folder.getChildFile (name).loadFileAsData (received);
            if (controlFiles.contains (name))
                plain = decipherFile (master.getChildFile (name), *cipher);
            else
                master.getChildFile (name).loadFileAsData (plain);
            EXPECT_TRUE (received == plain) << name;
        }
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), masterFiles.size());

        juce::String output;
        EXPECT_EQ (
            TestHelpers::runTool (
                { "sh", "-c", "cd \"$1\" && md5sum -c MD5-Checksum.md5", "sh", folder.getFullPathName() }, &output),
            0)
            << output;
    }

    TestHelpers::TempFolder sources;
    juce::File master;
    ScriptedUserInteraction ui;
    ScopedSettings settings;
    std::unique_ptr<juce::BlowFish> cipher = DDPCipher::makeRunCipher();
    MasterUpload upload { *cipher };
};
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
    EXPECT_EQ (statuses[0], "Uploading IMAGE.DAT (1 of 6)...");
    EXPECT_EQ (statuses[5], "Uploading MD5-Checksum.md5 (6 of 6)...");
    EXPECT_EQ (statuses[6], "Checking the master on the server...");

    // A second delivery of the same job replaces what the first one left.
    ASSERT_TRUE (upload.exportFTP (master, "AB12345"));
    expectDelivered (server.root().getChildFile ("incoming/masters/AB12345"));
}

TEST_F (DeliveryTest, OverTLSWithThePlantsCertificate)
{
    LocalFTPServer server ({}, true);
    useServer (server, true);
    settings.set ("ftpcafile", server.certificate().getFullPathName());

    ASSERT_TRUE (upload.exportFTP (master, "AB12345"));
    EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
    expectDelivered (server.root().getChildFile ("AB12345"));
}

TEST_F (DeliveryTest, ABrokenConnectionResumesFromWhatTheServerHolds)
{
    for (const auto* fault : { "--drop-after", "--stall-after" })
    {
        ui.clear();
        LocalFTPServer server ({ fault, "1500000" });
        useServer (server);

        ASSERT_TRUE (upload.exportFTP (master, "AB12345")) << fault;
        EXPECT_TRUE (ui.getSummaries().isEmpty()) << ui.getSummaries().joinIntoString ("\n");
        expectDelivered (server.root().getChildFile ("AB12345"));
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
                "full quota",
                { "--quota", "1000000" },
                false,
                "secret",
                "Error!: The plant's server has no room for IMAGE.DAT: its disk or the quota of your account is full.\n\nThe server replied: 552 Disk quota exceeded." },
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
        useServer (server, fault.tls);
        settings.set ("ftppassword", fault.password);

        EXPECT_FALSE (upload.exportFTP (master, "AB12345")) << fault.name;
        const auto summaries = ui.getSummaries();
        ASSERT_EQ (summaries.size(), 1) << fault.name << ": " << summaries.joinIntoString ("\n");
        EXPECT_TRUE (summaries[0].startsWith (fault.expected.replace ("PORT", juce::String (server.getPort()))))
            << fault.name << ": " << summaries[0];
    }
}

TEST_F (DeliveryTest, CancelOnASlowLinkIsAUserAbort)
{
    LocalFTPServer server ({ "--throttle", "300000" });
    useServer (server);
    ui.dismissJobWhen ([] (const juce::String&, double progress) { return progress >= 0.1; });

    EXPECT_FALSE (upload.exportFTP (master, "AB12345"));
    EXPECT_EQ (ui.getSummaries(), juce::StringArray { "Ready!: User abort." });
    EXPECT_LT (server.root().getChildFile ("AB12345/IMAGE.DAT").getSize(), master.getChildFile ("IMAGE.DAT").getSize());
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
