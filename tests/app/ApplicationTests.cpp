#include "app/JucesApplication.h"
#include "app/KalmeraLookAndFeel.h"
#include "app/MainWindow.h"
#include "app/SplashDialog.h"
#include "app/StoredSettings.h"
#include "editor/MainComponent.h"
#include "formats/ProjectFile.h"

#include "support/DiscFixtures.h"
#include "support/LocalServer.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TestHelpers.h"
#include "support/XWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
template <typename ComponentType>
ComponentType* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* top = desktop.getComponent (i);
        if (auto* found = dynamic_cast<ComponentType*> (top))
            return found;
        for (auto* child : top->getChildren())
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (top))
            if (auto* found = dynamic_cast<ComponentType*> (window->getContentComponent()))
                return found;
    }
    return nullptr;
}

class HomeFolder
{
public:
    HomeFolder() : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        StoredSettings::deleteInstance();
        setenv ("HOME", folder.get().getFullPathName().toRawUTF8(), 1);
    }

    ~HomeFolder()
    {
        StoredSettings::deleteInstance();
        setenv ("HOME", previous.toRawUTF8(), 1);
    }

    juce::File settingsFile() const
    {
        return (folder / "Orvane_Inc._(Demo)_Tavlo").getChildFile ("Orvane_Inc.settings");
    }

    TestHelpers::TempFolder folder;
    juce::String previous;
};

TEST (Application, NameVersionAndSingleInstance)
{
    JucesApplication app;
    EXPECT_EQ (app.getApplicationName(), "Orvane Inc. (Demo) Tavlo");
    EXPECT_EQ (app.getApplicationVersion(), "3.0.1.0");
    EXPECT_FALSE (app.moreThanOneInstanceAllowed());
}

TEST (Application, StartsWithTheSplashThenTheMainWindowAndShutsDownInOrder)
{
    HomeFolder home;
    JucesApplication app;

    bool splashWasModal = false;
    bool mainWindowExistedDuringSplash = true;
    juce::Rectangle<int> splashWindowSize;
    bool mainWindowShownDuringQuestion = true;
    juce::String question;

    // The master type is asked once the splash is gone, before the main window is shown.
    std::function<void()> answerMasterType = [&]
    {
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (alert == nullptr)
        {
            juce::Timer::callAfterDelay (50, answerMasterType);
            return;
        }

        question = alert->getName();
        auto* mainWindow = findOnDesktop<MainWindow>();
        mainWindowShownDuringQuestion = mainWindow != nullptr && mainWindow->isShowing();
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == "Individual Files (Wav, Aiff or Flac)")
                    button->triggerClick();
    };

    juce::Timer::callAfterDelay (300,
                                 [&]
                                 {
                                     auto* splash = findOnDesktop<SplashDialog>();
                                     ASSERT_NE (splash, nullptr);
                                     auto* splashWindow = splash->findParentComponentOfClass<juce::ResizableWindow>();
                                     splashWasModal = splashWindow != nullptr && splashWindow->isCurrentlyModal();
                                     if (splashWindow != nullptr)
                                         splashWindowSize = splashWindow->getLocalBounds();
                                     mainWindowExistedDuringSplash = findOnDesktop<MainWindow>() != nullptr;
                                     splash->getContinueButton().triggerClick();
                                     juce::Timer::callAfterDelay (100, answerMasterType);
                                 });

    app.initialise ({});

    EXPECT_TRUE (splashWasModal);
    EXPECT_FALSE (mainWindowExistedDuringSplash);
    EXPECT_EQ (splashWindowSize, juce::Rectangle<int> (487, 314));
    EXPECT_EQ (findOnDesktop<SplashDialog>(), nullptr);
    EXPECT_EQ (question, "Master Type");
    EXPECT_FALSE (mainWindowShownDuringQuestion);

    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Orvane Inc. (Demo) Tavlo");
    EXPECT_EQ (window->getWidth(), 921);
    EXPECT_EQ (window->getHeight(), 610);
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 800);
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), 600);
    ASSERT_NE (window->getMainComponent(), nullptr);
    EXPECT_EQ (window->getMainComponent()->getStartButton().getButtonText(), "Load Files");
    EXPECT_NE (window->getMenuBarComponent(), nullptr);
    juce::StringArray fileMenu;
    const auto file = window->getMainComponent()->getCommands().getMenuForIndex (0, "File");
    for (juce::PopupMenu::MenuItemIterator item (file); item.next();)
        fileMenu.add (item.getItem().text);
    EXPECT_EQ (fileMenu.joinIntoString ("|"), "New|Open...|Open Recent||Save|Save As...||Edit Again|Keep "
                                              "Master...||Export Approval Page...|Record Approval...||Quit");
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), KalmeraLookAndFeel::getInstance());

    app.shutdown();
    EXPECT_EQ (app.getMainWindow(), nullptr);
    EXPECT_TRUE (home.settingsFile().existsAsFile());
}

//==================================================================================================
// The real program in its own process, driven like a user would under the virtual X server.
class RunningApplication
{
public:
    explicit RunningApplication (const juce::File& home) : homeFolder (home)
    {
        homeFolder.getChildFile ("tmp").createDirectory();
    }

    ~RunningApplication()
    {
        if (process.isRunning())
            process.kill();
    }

    bool start (const juce::StringArray& arguments = {}) { return launch (process, arguments); }

    bool launch (juce::ChildProcess& child, const juce::StringArray& arguments = {}) const
    {
        juce::StringArray command { "env", "HOME=" + homeFolder.getFullPathName(),
                                    "TMPDIR=" + homeFolder.getChildFile ("tmp").getFullPathName(), TAVLO_APP_PATH };
        command.addArray (arguments);
        return child.start (command, 0);
    }

    juce::ChildProcess process;
    juce::File homeFolder;
};

const juce::String applicationTitle ("Orvane Inc. (Demo) Tavlo");

// Waits for the splash and presses Return in it until the window that follows it appears.
bool passSplash (const juce::String& nextWindow)
{
    unsigned long splash = 0;
    if (! TestHelpers::pumpUntil ([&] { return (splash = XWindows::findWindow (applicationTitle, 487, 314)) != 0; },
                                  20000))
        return false;

    return TestHelpers::pumpUntil (
        [&]
        {
            if (XWindows::findWindow (applicationTitle, 487, 314) != 0)
                XWindows::pressKeys (splash, { "Return" });
            TestHelpers::pumpMessages (300);
            return XWindows::findWindow (nextWindow) != 0;
        },
        20000);
}

// Presses the keys in the window until it is gone (keys typed before a window takes them are lost).
bool answerWithKeys (const juce::String& title, const juce::StringArray& keys)
{
    return TestHelpers::pumpUntil (
        [&]
        {
            if (const auto window = XWindows::findWindow (title); window != 0)
                XWindows::pressKeys (window, keys);
            TestHelpers::pumpMessages (300);
            return XWindows::findWindow (title) == 0;
        },
        20000);
}

// Whether the program ends within the time.
bool endsWithin (RunningApplication& app, int milliseconds)
{
    return TestHelpers::pumpUntil ([&] { return app.process.waitForProcessToFinish (200); }, milliseconds);
}

// Threads that keep both cores busy at the lowest priority while they live.
class BusyMachine
{
public:
    BusyMachine()
    {
        for (auto& thread : threads)
            thread = std::thread (
                [this]
                {
                    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), 19);
                    for (volatile unsigned spin = 0; ! stop; spin = spin + 1)
                    {
                    }
                });
    }

    ~BusyMachine()
    {
        stop = true;
        for (auto& thread : threads)
            thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::thread threads[2];
};

// Started again and again on a busy machine, the program shows its splash at its size and acts on
// the first key pressed in it: nothing the display sent is left waiting inside the program.
TEST (Application, StartsAndTakesTheFirstKeyEveryTimeOnABusyMachine)
{
    if (! XWindows::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    BusyMachine busy;
    for (int start = 1; start <= 6; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        TestHelpers::TempFolder home;
        RunningApplication app (home.get());
        ASSERT_TRUE (app.start());

        unsigned long splash = 0;
        ASSERT_TRUE (TestHelpers::pumpUntil (
            [&] { return (splash = XWindows::findWindow (applicationTitle, 487, 314)) != 0; }, 20000))
            << XWindows::describeWindows();
        TestHelpers::pumpMessages (500); // the window takes keys once it has the focus
        XWindows::pressKeys (splash, { "Return" });
        EXPECT_TRUE (TestHelpers::pumpUntil ([] { return XWindows::findWindow ("Master Type") != 0; }, 10000))
            << XWindows::describeWindows();
    }
}

TEST (Application, RunsAsOneInstanceAndQuitsWhenTheWindowCloses)
{
    if (! XWindows::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    TestHelpers::TempFolder home;
    RunningApplication app (home.get());
    ASSERT_TRUE (app.start());

    const auto& title = applicationTitle;

    // The splash comes first, alone.
    ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return XWindows::findWindow (title, 487, 314) != 0; }, 20000))
        << XWindows::describeWindows();
    EXPECT_EQ (XWindows::findWindow (title, 921, 610), 0u);
    EXPECT_TRUE (passSplash ("Master Type")) << XWindows::describeWindows();

    // Then the master type, answered from the keyboard.
    EXPECT_TRUE (answerWithKeys ("Master Type", { "Tab", "Return" })) << XWindows::describeWindows();

    unsigned long mainWindow = 0;
    ASSERT_TRUE (
        TestHelpers::pumpUntil ([&] { return (mainWindow = XWindows::findWindow (title, 921, 610)) != 0; }, 20000))
        << XWindows::describeWindows();

    // A second launch ends at once and opens nothing.
    juce::ChildProcess second;
    ASSERT_TRUE (app.launch (second));
    EXPECT_TRUE (second.waitForProcessToFinish (60000));
    EXPECT_EQ (XWindows::countWindows (title), 1);

    XWindows::requestClose (mainWindow);
    EXPECT_TRUE (endsWithin (app, 60000));

    const auto settings = (home / "Orvane_Inc._(Demo)_Tavlo").getChildFile ("Orvane_Inc.settings");
    ASSERT_TRUE (settings.existsAsFile());
    auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 7);
}

TEST (Application, TheWorkOfARunThatWasKilledIsRestoredAtTheNextStart)
{
    if (! XWindows::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    TestHelpers::TempFolder home;
    const auto project = home / "album.tavlo";
    {
        ScriptedUserInteraction ui;
        CDItem disc;
        DiscFixtures::addFiles (disc, { DiscFixtures::makeWav (home.get(), "a.wav", 588 * 300, 1) });
        disc.title = "Before";
        ASSERT_TRUE (ProjectFile::save (project, disc,
                                        { 0, "AB12345", 2, "someone@example.com", false, ProjectStage::editing }));
    }

    // The project given to the program opens without the master type question.
    RunningApplication app (home.get());
    ASSERT_TRUE (app.start ({ project.getFullPathName() }));
    ASSERT_TRUE (passSplash (applicationTitle + " - album")) << XWindows::describeWindows();

    // The album title typed over; Return leaves the field and makes it an edit.
    const auto recovery = (home / "Orvane_Inc._(Demo)_Tavlo").getChildFile ("Recovered project.tavlo");
    ASSERT_TRUE (TestHelpers::pumpUntil (
        [&]
        {
            if (const auto window = XWindows::findWindow (applicationTitle + " - album"); window != 0)
            {
                XWindows::click (window, 921 - 150 + 60, 290 + 12);
                XWindows::pressKeys (window, { "ctrl+a", "S", "u", "r", "v", "i", "v", "o", "r", "Return" });
            }
            TestHelpers::pumpMessages (300);
            return recovery.loadFileAsString().contains ("title=\"Survivor\"");
        },
        30000))
        << XWindows::describeWindows();
    EXPECT_NE (XWindows::findWindow (applicationTitle + " - album *"), 0u);

    // A crash: nothing is cleaned up.
    app.process.kill();
    ASSERT_TRUE (app.process.waitForProcessToFinish (10000));
    EXPECT_TRUE (recovery.existsAsFile());

    // The next start offers the work back, and it comes back changed, under its project's name.
    RunningApplication again (home.get());
    ASSERT_TRUE (again.start());
    ASSERT_TRUE (passSplash ("Restore Project")) << XWindows::describeWindows();
    ASSERT_TRUE (answerWithKeys ("Restore Project", { "Return" })) << XWindows::describeWindows();
    unsigned long window = 0;
    ASSERT_TRUE (TestHelpers::pumpUntil (
        [&] { return (window = XWindows::findWindow (applicationTitle + " - album *")) != 0; }, 20000))
        << XWindows::describeWindows();

    // Closing asks to save; Return saves into the project file, and the program ends.
    XWindows::requestClose (window);
    ASSERT_TRUE (answerWithKeys ("Save Changes", { "Return" })) << XWindows::describeWindows();
    EXPECT_TRUE (endsWithin (again, 30000));

    const auto saved = juce::parseXML (project);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getChildByName ("DISC")->getStringAttribute ("title"), "Survivor");
    EXPECT_EQ (saved->getChildByName ("CLIENT")->getStringAttribute ("jobNumber"), "AB12345");
    EXPECT_FALSE (recovery.existsAsFile());
}
} // namespace

// Closing the window while the master goes out asks first; "No" lets the upload go on, "Yes" stops
// it, clears up on the server and ends the program within seconds. Nothing counts as delivered.
TEST (Application, ClosingTheWindowDuringAnUploadAsksThenStopsAndQuits)
{
    if (! XWindows::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    TestHelpers::TempFolder home;
    LocalFTPServer ftp ({ "--throttle", "200000" });
    LocalServer service;
    const auto serviceLog = service.folder().getChildFile ("requests.log");
    ASSERT_TRUE (ftp.isUp());
    ASSERT_TRUE (service.start ("http_server.py", { "--log", serviceLog.getFullPathName() }));

    // The plant's installer put the server into the settings file.
    ASSERT_TRUE (writePlantSettings (home.get(), ftp, service));

    const auto project = home / "album.tavlo";
    {
        ScriptedUserInteraction ui;
        CDItem disc;
        DiscFixtures::addFiles (disc, { DiscFixtures::makeWav (home.get(), "a.wav", 44100 * 30, 1) });
        ASSERT_TRUE (ProjectFile::save (project, disc,
                                        { 0, "AB12345", 2, "someone@example.com", false, ProjectStage::editing }));
    }

    RunningApplication app (home.get());
    ASSERT_TRUE (app.start ({ project.getFullPathName() }));
    const auto title = applicationTitle + " - album";
    ASSERT_TRUE (passSplash (title)) << XWindows::describeWindows();
    const auto mainWindow = XWindows::findWindow (title);

    // Step 3: "Ignore" the missing test CD, go on past the preflight's warnings, "AGREED", "Upload
    // Anyway" without the client's approval, and the master starts to go out.
    const auto job = ftp.root().getChildFile ("AB12345");
    const auto sending = [&]
    {
        const auto parts = job.findChildFiles (juce::File::findFiles, false, "*.part");
        return parts.isEmpty() ? (juce::int64) 0 : parts[0].getSize();
    };
    ASSERT_TRUE (TestHelpers::pumpUntil (
        [&]
        {
            if (XWindows::findWindow ("Transfer Progress") == 0)
            {
                if (const auto warning = XWindows::findWindow ("Warning!"); warning != 0)
                    XWindows::pressKeys (warning, { "Return" });
                else if (const auto preflight = XWindows::findWindow ("Preflight"); preflight != 0)
                    XWindows::pressKeys (preflight, { "Return" });
                else if (const auto reminder = XWindows::findWindow ("No Approval"); reminder != 0)
                    XWindows::pressKeys (reminder, { "Return" });
                else if (const auto agreement = XWindows::findWindow (""); agreement != 0)
                    XWindows::pressKeys (agreement, { "Return" });
                else
                    XWindows::click (mainWindow, 921 - 150 + 60, 150 + 13);
            }
            TestHelpers::pumpMessages (300);
            return sending() > 0;
        },
        60000))
        << XWindows::describeWindows();

    // "No": the upload goes on.
    XWindows::requestClose (mainWindow);
    ASSERT_TRUE (answerWithKeys ("Quit", { "Escape" })) << XWindows::describeWindows();
    const auto sentBefore = sending();
    EXPECT_TRUE (TestHelpers::pumpUntil ([&] { return sending() > sentBefore + 200000; }, 20000));
    EXPECT_TRUE (app.process.isRunning());

    // "Yes": the program ends within seconds.
    XWindows::requestClose (mainWindow);
    ASSERT_TRUE (answerWithKeys ("Quit", { "Return" })) << XWindows::describeWindows();
    EXPECT_TRUE (endsWithin (app, 10000)) << XWindows::describeWindows();

    EXPECT_FALSE (serviceLog.exists());
    EXPECT_TRUE (job.findChildFiles (juce::File::findFiles, false, "*").isEmpty());
}
