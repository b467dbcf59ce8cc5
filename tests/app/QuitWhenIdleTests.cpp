#include "app/QuitWhenIdle.h"
#include "app/StoredSettings.h"
#include "drive/AudioBurnerDialog.h"
#include "drive/RipperDialog.h"
#include "editor/PreflightView.h"

#include "support/CueImages.h"
#include "support/MainScreenFixture.h"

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
