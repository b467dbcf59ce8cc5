#include "support/DeliveryFixture.h"

namespace
{
enum class OldSize
{
    same,
    shorter,
    longer
};

const char* nameOf (FTPServerKind kind) { return kind == FTPServerKind::proftpd ? "proftpd" : "pyftpdlib"; }

// A customer delivering a corrected master into a job folder that holds the first one.
class Redelivery : public DeliveryFixture
{
protected:
    // The plain set of a master (the one to deliver unless told), its image changed to the size
    // asked for, with a checksum file of its own written by md5sum, in a job folder of the root.
    juce::File writeOldMaster (const juce::File& root, OldSize size, const juce::String& job = "AB12345",
                               juce::File from = {})
    {
        from = from == juce::File() ? master : from;
        const auto folder = root.getChildFile (job);
        folder.createDirectory();
        for (const auto& name : filesIn (from))
            if (name != "MD5-Checksum.md5")
            {
                const auto data = plainFile (from, name);
                folder.getChildFile (name).replaceWithData (data.getData(), data.getSize());
            }

        auto image = plainFile (from, "IMAGE.DAT");
        const auto imageSize = image.getSize();
        if (size == OldSize::shorter)
            image.setSize (imageSize - 3 * 2352 - 1000);
        else if (size == OldSize::longer)
            image.setSize (imageSize + 5 * 2352 + 11, true);
        for (size_t i = 0; i < image.getSize(); i += 4096)
            image[i] = (char) (image[i] ^ 0x5a); // another take: not one block the same
        folder.getChildFile ("IMAGE.DAT").replaceWithData (image.getData(), image.getSize());

        EXPECT_EQ (TestHelpers::runTool (
                       { "sh", "-c", "cd \"$1\" && md5sum -b * > MD5-Checksum.md5", "sh", folder.getFullPathName() }),
                   0);
        return folder;
    }

    // The commands a relay passed that start with one of the words and name the file.
    static juce::StringArray commandsOn (const LocalFTPRelay& relay, const juce::String& file)
    {
        juce::StringArray found;
        for (const auto& command : relay.commands())
            for (const auto* word : { "STOR ", "APPE ", "SIZE " })
                if (command == word + file)
                    found.add (command);
        return found;
    }

    // A snapshot of a folder's files: names and MD5s.
    static juce::StringPairArray snapshot (const juce::File& folder)
    {
        juce::StringPairArray files;
        for (const auto& name : filesIn (folder))
            files.set (name, DiscFixtures::md5sum (folder.getChildFile (name)));
        return files;
    }
};
} // namespace

// The link breaks before the server has seen STOR, or before its greeting: the retry must never go
// on from the older master's file of the same name. The folder ends with exactly the new set.
TEST_F (Redelivery, ABrokenFirstAttemptNeverSplicesTheOlderMaster)
{
    for (const auto kind : { FTPServerKind::pyftpdlib, FTPServerKind::proftpd })
        for (const auto size : { OldSize::same, OldSize::shorter, OldSize::longer })
            for (const auto& fault :
                 { juce::StringArray { "--cut-at", "STOR" }, juce::StringArray { "--reset-before-greeting", "1" } })
            {
                const auto name = juce::String (nameOf (kind)) + " " + juce::String ((int) size) + " " + fault[0];
                ui.clear();
                LocalFTPServer server ({}, false, kind);
                LocalFTPRelay relay (server.getPort(), fault);
                ASSERT_TRUE (relay.isUp());
                useServer (relay.getPort());
                const auto folder = writeOldMaster (server.root(), size);
                ui.answerOkCancel (true); // "Replace"

                ASSERT_TRUE (upload.exportFTP (master, "AB12345"))
                    << name << ": " << ui.getSummaries().joinIntoString ("\n");
                EXPECT_EQ (ui.getCalls ("question").size(), 1u) << name;
                expectDelivered (folder);
                EXPECT_TRUE (commandsOn (relay, "IMAGE.DAT").isEmpty()) << name;
            }
}

// A link that breaks at every attempt leaves the older master as it was, and says so.
TEST_F (Redelivery, ADeliveryThatCannotEndLeavesTheOlderMasterUntouched)
{
    LocalFTPServer server;
    LocalFTPRelay relay (server.getPort(), { "--cut-at", "STOR", "--cut-times", "100" });
    useServer (relay.getPort());
    const auto folder = writeOldMaster (server.root(), OldSize::longer);
    const auto before = snapshot (folder);
    ui.answerOkCancel (true);

    EXPECT_FALSE (upload.exportFTP (master, "AB12345"));
    EXPECT_TRUE (ui.getSummaries()[1].startsWith (
        "Error!: The connection to the plant's server broke off while sending IMAGE.DAT and could not be resumed (3 attempts): "))
        << ui.getSummaries().joinIntoString ("\n");
    EXPECT_EQ (snapshot (folder), before);
    EXPECT_TRUE (checksumsPass (folder));
}

// A job folder with files outside the new set: the customer is asked; replacing leaves exactly the
// new set, declining leaves everything as it was. Other jobs' folders are never touched.
TEST_F (Redelivery, StaleFilesAreReplacedOnlyWhenTheCustomerAgrees)
{
    LocalFTPServer server;
    useServer (server);
    master = makeMaster ("plain", false); // no CD-Text this time
    writeOldMaster (server.root(), OldSize::same, "ZZ99999");
    const auto otherJob = snapshot (server.root().getChildFile ("ZZ99999"));

    const auto first = makeMaster ("first", true);
    for (const bool replace : { false, true })
    {
        ui.clear();
        const auto folder = server.root().getChildFile ("AB12345");
        folder.deleteRecursively();
        writeOldMaster (server.root(), OldSize::same, "AB12345", first);
        const auto before = snapshot (folder);
        ASSERT_TRUE (before.containsKey ("CDTEXT.BIN"));
        ui.answerOkCancel (replace);

        EXPECT_EQ (upload.exportFTP (master, "AB12345"), replace);
        ASSERT_EQ (ui.getCalls ("question").size(), 1u);
        const auto question = ui.getCalls ("question")[0];
        EXPECT_EQ (question.summary(),
                   "Replace Master: The plant's server already holds a master for job AB12345 (CDTEXT.BIN, DDPID, "
                   "DDPMS, IMAGE.DAT, MD5-Checksum.md5, PQDESCR). Replace it?");
        EXPECT_EQ (question.buttons, (juce::StringArray { "Replace", "Cancel" }));
        EXPECT_EQ (ui.getSummaries().size(), 1) << ui.getSummaries().joinIntoString ("\n");

        if (replace)
            expectDelivered (folder);
        else
            EXPECT_EQ (snapshot (folder), before);
        EXPECT_EQ (snapshot (server.root().getChildFile ("ZZ99999")), otherJob);
    }
}

// A full disk or quota is said to be one, with the server's reply, and is not tried again: at the
// first byte and in the middle of a file, on both servers, and what was sent is cleared away.
TEST_F (Redelivery, AFullQuotaIsNamedAndNotRetried)
{
    const auto imageSize = master.getChildFile ("IMAGE.DAT").getSize();
    struct Case
    {
        FTPServerKind kind;
        juce::int64 quota, used;
        juce::String file, reply;
    };

    for (const auto& c : {
             Case { FTPServerKind::pyftpdlib, 1000000, 0, "IMAGE.DAT", "552 Disk quota exceeded." },
             Case { FTPServerKind::pyftpdlib, 1000000, 1200000, "IMAGE.DAT", "552 Disk quota exceeded." },
             Case { FTPServerKind::proftpd, 1000000, 0, "IMAGE.DAT", "552 Transfer aborted. Disk quota exceeded" },
             Case { FTPServerKind::proftpd, imageSize, 0, "PQDESCR",
                    "552 STOR denied: quota exceeded: used " + juce::String (imageSize) + ".00 of "
                        + juce::String (imageSize) + ".00 upload bytes" },
         })
    {
        const auto name = juce::String (nameOf (c.kind)) + " " + juce::String (c.quota) + " " + juce::String (c.used);
        ui.clear();
        LocalFTPServer server ({ "--quota", juce::String (c.quota) }, false, c.kind);
        LocalFTPRelay relay (server.getPort(), {});
        useServer (relay.getPort());
        if (c.used > 0)
            server.root()
                .getChildFile ("earlier.bin")
                .replaceWithData (juce::MemoryBlock ((size_t) c.used, true).getData(), (size_t) c.used);

        EXPECT_FALSE (upload.exportFTP (master, "AB12345")) << name;
        EXPECT_EQ (ui.getSummaries(),
                   juce::StringArray { "Error!: The plant's server has no room for " + c.file
                                       + ": its disk or the quota of your account is full.\n\nThe server replied: "
                                       + c.reply })
            << name << ": " << ui.getSummaries().joinIntoString ("\n");
        const auto sent = relay.commands().joinIntoString ("\n");
        EXPECT_EQ (sent.indexOf ("STOR ." + c.file), sent.lastIndexOf ("STOR ." + c.file)) << name << ": " << sent;
        EXPECT_TRUE (filesIn (server.root().getChildFile ("AB12345")).isEmpty()) << name;
    }
}

// Over TLS the reply that some servers send as they reset the data connection cannot be read once
// libcurl has failed to send: the transfer is still not tried again, and the message says what
// most likely happened.
TEST_F (Redelivery, AFullQuotaOverTLSIsNotRetriedEither)
{
    LocalFTPServer server ({ "--quota", "1000000" }, true, FTPServerKind::proftpd);
    useServer (server, true);

    EXPECT_FALSE (upload.exportFTP (master, "AB12345"));
    const auto summary = ui.getSummaries().joinIntoString ("\n");
    const auto named = "Error!: The plant's server has no room for IMAGE.DAT: its disk or the quota of your account is "
                       "full.\n\nThe server replied: 552 Transfer aborted. Disk quota exceeded";
    const auto unread = "Error!: The plant's server stopped taking IMAGE.DAT and closed the connection; its reply "
                        "cannot be read over the secure connection. Most likely its disk or the quota of your "
                        "account is full. (";
    EXPECT_TRUE (summary == named || summary.startsWith (unread)) << summary;
    EXPECT_FALSE (ui.getJobStatuses().joinIntoString ("\n").contains ("resuming"))
        << ui.getJobStatuses().joinIntoString ("\n");
}
