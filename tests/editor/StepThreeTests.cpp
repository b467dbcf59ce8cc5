#include "support/LocalServer.h"
#include "support/MainScreenFixture.h"
#include "support/ScopedSettings.h"

namespace
{
// Step 3 on the main screen, with the plant's FTP server and web service on 127.0.0.1.
class StepThree : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        ASSERT_TRUE (service.start ("http_server.py",
                                    { "--body", "Upload registered.", "--log", serviceLog().getFullPathName() }));
        settings.set ("remoteactivityurl", "http://" + service.address() + "/startremoteactivity.php");
        goOnAtPreflight();
    }

    void useServer (const juce::String& password = "secret") { useServer (ftp, password); }
    void useServer (const LocalFTPServer& server, const juce::String& password)
    {
        ASSERT_TRUE (server.isUp());
        settings.set ("ftphost", "127.0.0.1")
            .set ("ftpport", server.getPort())
            .set ("ftpuser", "plant")
            .set ("ftppassword", password)
            .set ("ftpsecurity", "none");
    }

    // A loaded master, then step 3 with "Ignore" (no test CD), "AGREED" and "Upload Anyway" (no
    // approval of the client's).
    void uploadFreshMaster()
    {
        auto& s = open();
        loadFiles (makeFiles ({ 400, 300 }));
        ui.clear();
        ui.answerOkCancel (true);
        ui.answerOkCancel (true);
        ui.answerOkCancel (true);
        click (s.getUploadButton());
    }

    void expectOpen()
    {
        EXPECT_FALSE (screen->getProject().isLocked());
        EXPECT_FALSE (screen->getAlbumTitleEditor().isReadOnly());
        EXPECT_TRUE (screen->getMultiDiscToggle().isEnabled());
        EXPECT_TRUE (screen->getStartButton().isEnabled()); // more files may still come
    }

    juce::File serviceLog() const { return service.folder().getChildFile ("requests.log"); }
    int noticesSent() const { return juce::StringArray::fromLines (serviceLog().loadFileAsString().trim()).size(); }

    ScopedSettings settings;
    LocalServer service;
    LocalFTPServer ftp;
};
} // namespace

TEST_F (StepThree, TheDeliveredMasterLocksTheProject)
{
    useServer();
    uploadFreshMaster();

    EXPECT_EQ (ui.getSummaries().strings.getLast(), "Ready!: Upload registered.");
    EXPECT_TRUE (
        ui.getSummaries().joinIntoString ("\n").contains ("No Approval: The client has not approved this master"));
    EXPECT_EQ (ui.getCalls ("question")[1].buttons, (juce::StringArray { "AGREED", "Cancel" }));
    EXPECT_TRUE (screen->getProject().isLocked());
    EXPECT_TRUE (screen->getAlbumTitleEditor().isReadOnly());
    EXPECT_FALSE (screen->getMultiDiscToggle().isEnabled());
    EXPECT_FALSE (screen->getStartButton().isEnabled());
    EXPECT_EQ (serviceLog().loadFileAsString().trim(),
               "/startremoteactivity.php?jobnr=AB12345&server=127.0.0.1&email=someone%40example.com");

    juce::String output;
    EXPECT_EQ (TestHelpers::runTool ({ "sh", "-c", "cd \"$1\" && md5sum -c MD5-Checksum.md5", "sh",
                                       ftp.root().getChildFile ("AB12345").getFullPathName() },
                                     &output),
               0)
        << output;
}

TEST_F (StepThree, ThePreflightReportLiesBesideTheDeliveredMasterNotInIt)
{
    useServer();
    uploadFreshMaster();
    ASSERT_EQ (ui.getSummaries().strings.getLast(), "Ready!: Upload registered.");
    waitForPreflight(); // of the table as it plays the master now, which is the one delivered

    const auto report = ftp.root().getChildFile ("AB12345-preflight.txt");
    ASSERT_TRUE (report.existsAsFile());
    const auto lines = juce::StringArray::fromLines (report.loadFileAsString());
    EXPECT_EQ (lines[0], "Preflight of AB12345");
    EXPECT_EQ (lines[1], screen->getPreflight().makeReport().counts());
    EXPECT_EQ (lines[2], "");
    EXPECT_EQ (report.loadFileAsString(), screen->getPreflight().makeReport().toText ("Preflight of AB12345"));

    // The job's folder holds the DDP set as its checksum file lists it, and nothing else.
    juce::StringArray listed, held;
    for (const auto& line :
         juce::StringArray::fromLines (ftp.root().getChildFile ("AB12345/MD5-Checksum.md5").loadFileAsString()))
        if (line.isNotEmpty())
            listed.add (line.fromFirstOccurrenceOf (" ", false, false).trim().trimCharactersAtStart ("*"));
    listed.add ("MD5-Checksum.md5");
    for (const auto& file : ftp.root().getChildFile ("AB12345").findChildFiles (juce::File::findFiles, false))
        held.add (file.getFileName());
    listed.sort (false);
    held.sort (false);
    EXPECT_EQ (held, listed);
}

// A refused login, or a master that the server's own digest shows damaged on the way.
TEST_F (StepThree, AFailedDeliveryLeavesTheProjectOpenAndTellsNoOne)
{
    struct Case
    {
        juce::StringArray options;
        juce::String password, error;
    };

    for (const auto& c : { Case { {}, "wrong", "Error!: The plant's server 127.0.0.1:" },
                           Case { { "--hash", "MD5", "--corrupt", "IMAGE.DAT" },
                                  "secret",
                                  "Error!: IMAGE.DAT did not arrive intact: the plant's server gives its MD5 as " } })
    {
        LocalFTPServer server (c.options);
        useServer (server, c.password);
        uploadFreshMaster();

        EXPECT_TRUE (ui.getSummaries().strings.getLast().startsWith (c.error)) << ui.getSummaries().strings.getLast();
        EXPECT_FALSE (serviceLog().exists());
        expectOpen();
    }
}

TEST_F (StepThree, WithoutAServerTheTimedStageCanBeCancelled)
{
    auto& s = open();
    loadFiles (makeFiles ({ 400, 300 }));
    ui.answerOkCancel (true);
    ui.answerOkCancel (true);
    ui.answerOkCancel (true); // "Upload Anyway"
    ui.dismissJobWhen ([] (const juce::String&, double progress) { return progress >= 0.05; }, "Transfer Progress");
    click (s.getUploadButton());

    EXPECT_EQ (ui.getSummaries().strings.getLast(), "Ready!: User abort.");
    EXPECT_FALSE (serviceLog().exists());
    expectOpen();
}

// The master arrived, but the plant's web service failed: the customer hears just that and may
// tell the plant again, at once or with the next click on Upload, without sending the master again;
// the project stays open until the plant has been told.
TEST_F (StepThree, AFailedNoticeAfterADeliveryIsOfferedAgainWithoutSendingTheMasterAgain)
{
    LocalServer failingTwice;
    ASSERT_TRUE (failingTwice.start ("http_server.py", { "--body", "Upload registered.", "--log",
                                                         serviceLog().getFullPathName(), "--fail-first", "2" }));
    settings.set ("remoteactivityurl", "http://" + failingTwice.address() + "/startremoteactivity.php");
    useServer();

    auto& s = open();
    loadFiles (makeFiles ({ 400, 300 }));
    ui.clear();
    for (const bool answer : { true, true, true, true, false }) // Ignore, AGREED, Upload Anyway, Tell Again, Later
        ui.answerOkCancel (answer);
    click (s.getUploadButton());

    const juce::String untold =
        "Plant Not Told: The master of job AB12345 has arrived on the plant's server, but the plant has not been "
        "told: The plant's web service answered with status 500: the upload was not registered.\n\nDatabase down"
        "\n\nTell the plant again? The master is not sent again.";
    const auto questions = ui.getCalls ("question");
    ASSERT_EQ (questions.size(), 5u);
    EXPECT_EQ (questions[3].summary(), untold);
    EXPECT_EQ (questions[4].summary(), untold);
    EXPECT_EQ (questions[4].buttons, (juce::StringArray { "Tell Again", "Later" }));
    EXPECT_EQ (noticesSent(), 2);
    expectOpen();
    const auto image = ftp.root().getChildFile ("AB12345/IMAGE.DAT");
    ASSERT_TRUE (image.existsAsFile());
    const auto sentAt = image.getLastModificationTime();

    // Step 3 again: the plant is told, nothing is asked or sent again, and the project is locked.
    ui.clear();
    click (s.getUploadButton());
    EXPECT_EQ (ui.getSummaries(), juce::StringArray { "Ready!: Upload registered." });
    EXPECT_EQ (noticesSent(), 3);
    EXPECT_EQ (image.getLastModificationTime(), sentAt);
    EXPECT_TRUE (screen->getProject().isLocked());
}
