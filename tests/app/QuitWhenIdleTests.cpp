#include "app/QuitWhenIdle.h"
#include "app/StoredSettings.h"
#include "drive/AudioBurnerDialog.h"
#include "drive/RipperDialog.h"
#include "editor/PreflightView.h"
#include "formats/CueWavExport.h"
#include "formats/DDPChecksums.h"

#include "support/CueImages.h"
#include "support/LocalServer.h"
#include "support/MainScreenFixture.h"
#include "support/ScopedSettings.h"

namespace
{
// Quitting while a test CD is burned onto the paced image recorder or a CD image is copied: the
// program's own quitting, with the end of the program counted instead of done.
class QuitDuringWork : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        auto& settings = StoredSettings::getInstance()->getProps();
        settings.setValue ("imagerecorder", true);
        settings.setValue ("imagerecorderfolder", recorder.getFullPathName());
        settings.setValue ("imagerecorderpaced", true);
    }

    void TearDown() override
    {
        auto& settings = StoredSettings::getInstance()->getProps();
        for (auto* key : { "imagerecorder", "imagerecorderfolder", "imagerecorderpaced" })
            settings.removeValue (key);
        MainScreenFixture::TearDown();
    }

    // Starts the burn of the loaded master, asks to quit once the recorder writes, answers the
    // question, and lets the burn window run until it has closed.
    void burnAndQuit (bool stop)
    {
        ui.whileDialogIsOpen (
            [this, stop] (juce::Component& content)
            {
                if (auto* preflight = dynamic_cast<PreflightView*> (&content))
                {
                    preflight->getContinueButton().onClick();
                    return;
                }
                auto& dialog = dynamic_cast<AudioBurnerDialog&> (content);
                temporaryFolder = dialog.getTemporaryFolder();
                ASSERT_TRUE (dialog.startButton.isEnabled());
                dialog.buttonClicked (&dialog.startButton);
                ASSERT_TRUE (TestHelpers::pumpUntil (
                    [this] { return ! recorder.findChildFiles (juce::File::findFiles, true, "*.bin").isEmpty(); },
                    60000));

                ui.answerOkCancel (stop);
                if (! stop)
                    ui.answerAlert (0); // the closing box of the good burn
                quitter.request();
                asked = juce::Time::getMillisecondCounter();
                ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return dialog.hasClosedWindow(); }, 120000));
            });
        click (screen->getBurnButton());
    }

    const juce::File recorder = folder / "recorder";
    juce::File temporaryFolder;
    int quits = 0;
    juce::uint32 asked = 0;
    QuitWhenIdle quitter { [this] { return screen.get(); }, [this] { ++quits; } };
};
} // namespace

// Yes stops the burn at once, says nothing more of it, removes what it wrote and quits within
// seconds; the test CD does not count.
TEST_F (QuitDuringWork, YesStopsTheBurnCleansUpAndQuits)
{
    auto& s = open();
    loadFiles (makeFiles ({ 75 * 60 * 2 }));
    ui.clear();
    ui.answerAlert (2); // "Don't Save", asked once the burn has ended
    burnAndQuit (true);

    ASSERT_TRUE (TestHelpers::pumpUntil ([this] { return quits > 0; }, 10000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 5000u);
    EXPECT_EQ (quits, 1);

    const auto questions = ui.getCalls ("question");
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].summary(), "Quit: A test CD is being burned. Stop it and quit?");
    EXPECT_EQ (questions[0].buttons, (juce::StringArray { "Yes", "No" }));
    EXPECT_EQ (ui.getCalls ("message").size(), 0u) << ui.getSummaries().joinIntoString ("\n");
    EXPECT_EQ (ui.getCalls ("alert").back().alert.title, "Save Changes");

    EXPECT_FALSE (temporaryFolder.exists());
    EXPECT_TRUE (recorder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_FALSE (s.getProject().hasTestCd());
    EXPECT_EQ (s.getProject().getRunningJob(), nullptr);
    EXPECT_TRUE (s.getQuitQuestion().isEmpty());
}

// No goes on: the burn ends as ever and the program stays.
TEST_F (QuitDuringWork, NoLetsTheBurnGoOn)
{
    auto& s = open();
    loadFiles (makeFiles ({ 75 * 10 }));
    ui.clear();
    burnAndQuit (false);
    TestHelpers::pumpMessages (200);

    EXPECT_EQ (quits, 0);
    EXPECT_EQ (ui.getCalls ("question").size(), 1u);
    EXPECT_TRUE (s.getProject().hasTestCd());
    EXPECT_EQ (recorder.findChildFiles (juce::File::findDirectories, false, "TestCD *").size(), 1);
    EXPECT_TRUE (s.getQuitQuestion().isEmpty());
}

// Quitting while a CD is copied: the copy stops, its audio file goes, the project's disc stays as
// it was and the program quits.
TEST_F (QuitDuringWork, YesStopsACopyAndLeavesTheProjectAsItWas)
{
    CueImages::write (recorder, "album", "FILE \"@BIN@\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
                      75 * 60 * 5);
    auto& s = open (1);
    ui.whileDialogIsOpen (
        [this] (juce::Component& content)
        {
            auto& dialog = dynamic_cast<RipperDialog&> (content);
            auto& selector = dialog.getDriveSelector();
            selector.setSelectedItemIndex (selector.getNumItems() - 1, juce::sendNotificationSync);
            dialog.UpdateDeviceInformation();
            // The copy waits for the message thread before it reads: it runs when quitting is asked.
            dialog.buttonClicked (&dialog.getStartButton());
            ui.answerOkCancel (true);
            quitter.request();
            asked = juce::Time::getMillisecondCounter();
            ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return dialog.isIdle(); }, 60000));
            TestHelpers::pumpMessages (100);
        });
    ui.answerAlert (clientReply ("ab12345-2", "someone@example.com"));
    ui.answerAlert (2); // "Don't Save"
    click (s.getStartButton());

    ASSERT_TRUE (TestHelpers::pumpUntil ([this] { return quits > 0; }, 10000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 5000u);
    const auto questions = ui.getCalls ("question");
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].summary(), "Quit: A CD is being copied. Stop it and quit?");
    EXPECT_EQ (ui.getCalls ("message").size(), 0u) << ui.getSummaries().joinIntoString ("\n");
    EXPECT_TRUE (disc().items.isEmpty());
    EXPECT_FALSE (temporary.getChildFile ("audio.wav").exists());
    EXPECT_TRUE (s.getQuitQuestion().isEmpty());
}

namespace
{
// Quitting during the jobs of the project's master: each is asked about in its own words, stopped
// without another word from it, leaves nothing behind and counts as not done.
class QuitDuringJob : public MainScreenFixture
{
protected:
    struct Case
    {
        juce::String question;
        bool finishFirst = false;
        std::function<void (MainComponent&)> start; // runs the job to its end
        std::function<void (MainComponent&)> expectNothingLeft;
    };

    // Asks to quit once the job has made progress and answers Yes: the program quits within
    // seconds and nothing but the question was said.
    void quitDuring (const Case& c)
    {
        screen.reset();
        quits = 0;
        auto& s = open();
        loadFiles (makeFiles ({ 75 * 60, 75 * 60, 75 * 60, 75 * 60, 75 * 60 })); // progress counts tracks
        if (c.finishFirst)
        {
            ASSERT_TRUE (s.getProject().finishProject());
        }
        const auto stage = s.getProject().getStage();
        ui.clear();
        ui.whileJobRuns ([] (const juce::String&, double progress) { return progress > 0.0; },
                         [this]
                         {
                             ui.answerOkCancel (true);
                             ui.answerAlert (2); // "Don't Save", asked once the job has ended
                             quitter.request();
                             asked = juce::Time::getMillisecondCounter();
                         });
        c.start (s);

        ASSERT_TRUE (TestHelpers::pumpUntil ([this] { return quits > 0; }, 10000)) << c.question;
        EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 5000u);
        const auto questions = ui.getCalls ("question");
        ASSERT_EQ (questions.size(), 1u) << c.question;
        EXPECT_EQ (questions[0].summary(), "Quit: " + c.question);
        EXPECT_EQ (ui.getCalls ("message").size(), 0u) << ui.getSummaries().joinIntoString ("\n");
        EXPECT_EQ (s.getProject().getRunningJob(), nullptr);
        EXPECT_EQ (s.getProject().getStage(), stage) << c.question;
        c.expectNothingLeft (s);
    }

    static bool holdsNoFiles (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no).isEmpty();
    }

    const juce::File out = folder / "out";
    int quits = 0;
    juce::uint32 asked = 0;
    QuitWhenIdle quitter { [this] { return screen.get(); }, [this] { ++quits; } };
};
} // namespace

TEST_F (QuitDuringJob, EveryJobOfTheMasterStopsCleanlyForQuitting)
{
    LocalFTPServer plant ({ "--throttle", "300000" });
    ASSERT_TRUE (plant.isUp());
    ScopedSettings settings;
    settings.set ("ftphost", "127.0.0.1")
        .set ("ftpport", plant.getPort())
        .set ("ftpuser", "plant")
        .set ("ftppassword", "secret")
        .set ("ftpsecurity", "none");
    out.createDirectory();

    const std::vector<Case> cases {
        { "The master is being written. Stop it and quit?", false,
          [] (MainComponent& s) { EXPECT_FALSE (s.getProject().finishProject()); },
          [this] (MainComponent& s)
          {
              EXPECT_FALSE (s.getProject().getMaster().getExportFolder().isDirectory());
              EXPECT_TRUE (temporary.findChildFiles (juce::File::findFiles, true, "IMAGE.DAT").isEmpty());
          } },
        { "The DDP image is being verified. Stop it and quit?", true,
          [] (MainComponent& s)
          {
              EXPECT_FALSE (DDPChecksums::verify (s.getProject().getMaster().getExportFolder(),
                                                  &s.getProject().getMaster().getCipher(), s.getProject())
                                .has_value());
          },
          [] (MainComponent& s) { EXPECT_TRUE (s.getProject().getMaster().getExportFolder().isDirectory()); } },
        { "The CUE sheet and the WAV files are being written. Stop it and quit?", false,
          [this] (MainComponent& s)
          { EXPECT_FALSE (CueWavExport (s.getProject().getDiscToReplace(), out).run (s.getProject())); },
          [this] (MainComponent&) { EXPECT_TRUE (holdsNoFiles (out)); } },
        { "The master is being copied into your folder. Stop it and quit?", true,
          [this] (MainComponent& s)
          {
              ui.answerFiles ({ out });
              s.getDocument().keepMaster();
          },
          [this] (MainComponent&) { EXPECT_TRUE (holdsNoFiles (out)); } },
        { "Stop the upload and quit?", true,
          [] (MainComponent& s) {
              EXPECT_FALSE (
                  s.getSteps().getUpload().exportFTP (s.getProject().getMaster().getExportFolder(), "AB12345"));
          },
          [&plant] (MainComponent&) { EXPECT_TRUE (holdsNoFiles (plant.root())); } },
    };
    for (const auto& c : cases)
        quitDuring (c);
}
