#include "app/DisplayEventPump.h"
#include "app/JobProgressWindow.h"
#include "app/JuceUserInteraction.h"

#include "app/KalmeraLookAndFeel.h"

#include "support/ScriptedUserInteraction.h"
#include "support/TestHelpers.h"
#include "support/XWindows.h"

#include <gtest/gtest.h>

namespace
{
// The window leaves its custom components to whoever made them, as the program's own run does.
void deleteCustomComponents (juce::AlertWindow& window)
{
    for (int i = window.getNumCustomComponents(); --i >= 0;)
        delete window.removeCustomComponent (i);
}

TEST (UserInteraction, TheCommonBoxesCarryTheProgramsTitlesAndButtons)
{
    ScriptedUserInteraction ui;
    UserInteraction::current().showError ("Empty project.");
    UserInteraction::current().showWarning ("Careful.");
    ui.answerOkCancel (true);
    EXPECT_TRUE (UserInteraction::current().askYesNo ("Continue?"));

    const auto calls = ui.getCalls();
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0].icon, MessageIcon::warning);
    EXPECT_EQ (calls[0].summary(), "Error!: Empty project.");
    EXPECT_EQ (calls[0].buttons, juce::StringArray ("OK"));
    EXPECT_EQ (calls[1].summary(), "Warning!: Careful.");
    EXPECT_EQ (calls[2].icon, MessageIcon::question);
    EXPECT_EQ (calls[2].title, "");
    EXPECT_EQ (calls[2].buttons, juce::StringArray ({ "Yes", "No" }));
}

TEST (UserInteraction, ScopedInteractionsNestAndRestore)
{
    ScriptedUserInteraction outer;
    {
        ScriptedUserInteraction inner;
        EXPECT_EQ (&UserInteraction::current(), &inner);
    }
    EXPECT_EQ (&UserInteraction::current(), &outer);
}

TEST (UserInteraction, AlertWindowsAreBuiltFromTheRequest)
{
    AlertRequest request;
    request.icon = MessageIcon::question;
    request.title = "Client Information";
    request.textFields = { { "jobsrv", "Job Number", "" }, { "email", "Email Address", "a@b.example" } };
    request.note = AlertNote { "A note.", 330, 72 };
    request.slider = AlertSlider { 0.0, 4.0, 1.0, 2.0 };
    request.buttons = { { "Ok", 1, AlertButton::Key::returnKey }, { "Cancel", 0, AlertButton::Key::escapeKey } };

    auto window = JuceUserInteraction::createAlertWindow (request);
    EXPECT_EQ (window->getName(), "Client Information");
    EXPECT_EQ (window->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (window->getNumButtons(), 2);
    EXPECT_EQ (window->getTextEditorContents ("email"), "a@b.example");
    EXPECT_NE (window->getTextEditor ("jobsrv"), nullptr);
    ASSERT_EQ (window->getNumCustomComponents(), 3); // room below the icon, the note, the slider
    EXPECT_EQ (window->getCustomComponent (1)->getWidth(), 330);
    EXPECT_EQ (window->getCustomComponent (1)->getHeight(), 72);
    EXPECT_EQ (window->getCustomComponent (2)->getBounds().getWidth(), 240);

    auto* slider = dynamic_cast<juce::Slider*> (window->getCustomComponent (2)->getChildComponent (0));
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getValue(), 2.0);
    EXPECT_EQ (slider->getMaximum(), 4.0);
    EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (80, 0, 120, 16));

    deleteCustomComponents (*window);
}

class CountingJob : public Job
{
public:
    CountingJob() : Job ("counting", "Steps are being counted.") {}

    JobResult work (JobProgress& progress) override
    {
        for (int i = 0; i < 200 && ! shouldStop(); ++i)
        {
            progress.setStatusMessage ("step " + juce::String (i));
            juce::Thread::sleep (1);
            steps = i + 1;
        }
        return shouldStop() ? JobResult::cancelled : JobResult::succeeded;
    }

    std::atomic<int> steps { 0 };
};

TEST (UserInteraction, ScriptedJobsRunToTheirEndOrAreDismissed)
{
    ScriptedUserInteraction ui;
    JobWindowOptions window;
    window.title = "Please wait...";
    CountingJob job;
    EXPECT_EQ (runJob (JobStarter::direct(), job, window), JobResult::succeeded);
    EXPECT_EQ (job.steps, 200);

    CountingJob stopped;
    ui.dismissJobWhen ([] (const juce::String& status, double) { return status == "step 10"; });
    EXPECT_EQ (runJob (JobStarter::direct(), stopped, window), JobResult::cancelled);
    EXPECT_LT (stopped.steps, 200);
    EXPECT_EQ (ui.getCalls ("job").size(), 2u);
    EXPECT_EQ (ui.getCalls ("job")[0].title, "Please wait...");
}
} // namespace

namespace
{
// A job that reports from its own thread, as the DDP export does, then goes on.
class ReportingJob : public Job
{
public:
    ReportingJob() : Job ("reporting", "An image is being written.") {}

    JobResult work (JobProgress& progress) override
    {
        progress.setStatusMessage ("Writing image...");
        UserInteraction::current().showError ("Error writing data.");
        messageReturned = true;
        progress.setProgress (1.0);
        return JobResult::succeeded;
    }

    std::atomic<bool> messageReturned { false };
};

// Presses the first button of whatever alert window is modal, once one is.
void pressAlertButtonWhenShown (std::function<void (juce::AlertWindow&)> check)
{
    juce::Timer::callAfterDelay (50,
                                 [check]
                                 {
                                     auto* modal = juce::Component::getCurrentlyModalComponent();
                                     auto* alert = dynamic_cast<juce::AlertWindow*> (modal);
                                     if (alert == nullptr || alert->getNumButtons() == 0)
                                     {
                                         pressAlertButtonWhenShown (check);
                                         return;
                                     }
                                     check (*alert);
                                     alert->exitModalState (0);
                                 });
}

TEST (JuceUserInteraction, AJobBehindAProgressWindowWaitsForItsMessagesToBeAnswered)
{
    JuceUserInteraction ui;
    ScopedUserInteraction installed (ui);

    juce::String shownTitle;
    pressAlertButtonWhenShown ([&] (juce::AlertWindow& alert) { shownTitle = alert.getName(); });

    ReportingJob job;
    JobWindowOptions window;
    window.title = "Please wait...";
    EXPECT_EQ (runJob (JobStarter::direct(), job, window, ui), JobResult::succeeded);
    EXPECT_TRUE (job.messageReturned);
    EXPECT_EQ (shownTitle, "Error!");
}
} // namespace

// The client's dialog as a user meets it: typing goes into the job number at once, Tab moves to the
// address with the focus drawn around it, and the question icon stays clear of the labels.
TEST (JuceUserInteraction, TheFirstFieldHasTheFocusAndTabMovesOnVisibly)
{
    if (! XWindows::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    DisplayEventPump displayEvents; // as the program runs its windows
    juce::LookAndFeel::setDefaultLookAndFeel (KalmeraLookAndFeel::getInstance());
    AlertRequest request;
    request.icon = MessageIcon::question;
    request.title = "Client Information";
    request.textFields = { { "jobsrv", "Job Number", "" }, { "email", "Email Address", "a@b.example" } };
    request.note = AlertNote { "A note.", 330, 72 };
    request.buttons = { { "Ok", 1, AlertButton::Key::returnKey }, { "Cancel", 0, AlertButton::Key::escapeKey } };

    auto window = JuceUserInteraction::createAlertWindow (request);
    JuceUserInteraction::showModally (*window);
    auto& job = *window->getTextEditor ("jobsrv");
    auto& email = *window->getTextEditor ("email");
    EXPECT_TRUE (job.hasKeyboardFocus (false));

    const auto icon = KalmeraLookAndFeel::getAlertIcon (juce::MessageBoxIconType::QuestionIcon);
    const juce::Rectangle<int> iconArea (KalmeraLookAndFeel::alertIconInset, KalmeraLookAndFeel::alertIconInset,
                                         icon.getWidth(), icon.getHeight());
    for (auto* field : { &job, &email })
        EXPECT_FALSE (iconArea.intersects (field->getBounds().withTop (field->getY() - 14)))
            << iconArea.toString() << " " << field->getBounds().toString();

    unsigned long shown = 0;
    ASSERT_TRUE (
        TestHelpers::pumpUntil ([&] { return (shown = XWindows::findWindow ("Client Information")) != 0; }, 10000));
    ASSERT_TRUE (TestHelpers::pumpUntil (
        [&]
        {
            if (! email.hasKeyboardFocus (false))
                XWindows::pressKeys (shown, { "Tab" });
            TestHelpers::pumpMessages (200);
            return email.hasKeyboardFocus (false);
        },
        10000));
    EXPECT_FALSE (job.hasKeyboardFocus (false));

    // The focused field's frame is drawn in the focus colour, the other's not.
    const auto frameColour = [&] (juce::TextEditor& field)
    { return window->createComponentSnapshot (field.getBounds()).getPixelAt (field.getWidth() / 2, 0); };
    const auto focusColour = KalmeraLookAndFeel::getInstance()->findColour (juce::TextEditor::focusedOutlineColourId);
    EXPECT_EQ (frameColour (email), focusColour);
    EXPECT_NE (frameColour (job), focusColour);

    window->exitModalState (0);
    deleteCustomComponents (*window);
}

namespace
{
// Runs until asked to stop, then takes a while to end, as a transfer that closes its connection.
class SlowToStopJob : public Job
{
public:
    SlowToStopJob() : Job ("slow job", "The master is being uploaded.") {}
    ~SlowToStopJob() override { waitUntilEnded(); }

private:
    JobResult work (JobProgress& progress) override
    {
        progress.setStatusMessage ("Uploading to server...");
        progress.setProgress (0.25);
        while (! shouldStop())
            juce::Thread::sleep (2);
        juce::Thread::sleep (300);
        return JobResult::cancelled;
    }
};

void whenJobWindowShown (std::function<void (JobProgressWindow&)> action)
{
    juce::Timer::callAfterDelay (20,
                                 [action]
                                 {
                                     auto* window = dynamic_cast<JobProgressWindow*> (
                                         juce::Component::getCurrentlyModalComponent());
                                     if (window == nullptr)
                                         whenJobWindowShown (action);
                                     else
                                         action (*window);
                                 });
}

TEST (JuceUserInteraction, CancelAsksTheJobToStopAndOnlyItsEndClosesTheWindow)
{
    JuceUserInteraction ui;
    ScopedUserInteraction installed (ui);

    juce::String message, buttonAfterClick;
    bool enabledAfterClick = true, shownWhileStopping = false;
    whenJobWindowShown (
        [&] (JobProgressWindow& window)
        {
            message = window.getDescription();
            window.getCancelButton()->onClick();
            buttonAfterClick = window.getCancelButton()->getButtonText();
            enabledAfterClick = window.getCancelButton()->isEnabled();
            juce::Timer::callAfterDelay (
                100, [&] { shownWhileStopping = juce::Component::getCurrentlyModalComponent() != nullptr; });
        });

    SlowToStopJob job;
    JobWindowOptions window;
    window.title = "Transfer Progress";
    window.hasCancelButton = true;
    window.cancelButtonText = "Cancel";
    EXPECT_EQ (runJob (JobStarter::direct(), job, window, ui), JobResult::cancelled);
    EXPECT_FALSE (job.isRunning());
    EXPECT_TRUE (message.startsWith ("Transfer Progress. Uploading to server...")) << message;
    EXPECT_EQ (buttonAfterClick, "Stopping...");
    EXPECT_FALSE (enabledAfterClick);
    EXPECT_TRUE (shownWhileStopping);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
} // namespace
