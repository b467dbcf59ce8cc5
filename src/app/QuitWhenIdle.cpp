#include "app/QuitWhenIdle.h"

#include "app/UserInteraction.h"
#include "editor/MainComponent.h"

QuitWhenIdle::QuitWhenIdle (std::function<MainComponent*()> findScreen, std::function<void()> quit)
    : screenNow (std::move (findScreen)), quitNow (std::move (quit))
{
}

QuitWhenIdle::~QuitWhenIdle() { stopTimer(); }

void QuitWhenIdle::request()
{
    if (isTimerRunning())
        return; // already stopping

    if (auto* screen = screenNow())
    {
        if (const auto question = screen->getQuitQuestion(); question.isNotEmpty())
        {
            if (UserInteraction::current().askOkCancel (MessageIcon::question, "Quit", question,
                                                        juce::translate ("Yes"), juce::translate ("No")))
            {
                screen->stopForQuit();
                startTimer (50);
            }
            return;
        }

        if (! screen->getDocument().saveChangesIfWanted())
            return;
    }

    quitNow();
}

// The stopped work ends through its usual way out, the windows that waited for it close, and only
// then is the program asked to quit again (saving changes is offered as ever).
void QuitWhenIdle::timerCallback()
{
    auto* screen = screenNow();
    if ((screen != nullptr && screen->getQuitQuestion().isNotEmpty())
        || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    stopTimer();
    request();
}
