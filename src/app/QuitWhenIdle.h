#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainComponent;

// How the program quits (the window's close box, File > Quit, the system): while the project runs a
// job (the master's export or verification, a test burn, a copy, the CUE/WAV export, Keep Master,
// the upload) the user is asked the job's own question whether to stop it; stopped, the program
// quits once it has ended and every window that waited for it has closed. The message loop runs on
// meanwhile: no thread is waited for, and none is killed.
class QuitWhenIdle : private juce::Timer
{
public:
    // findScreen gives the main screen (none when there is no window); quit ends the program.
    QuitWhenIdle (std::function<MainComponent*()> findScreen, std::function<void()> quit);
    ~QuitWhenIdle() override;

    void request();
    // Whether it waits for stopped work to end before it quits.
    bool isWaiting() const { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::function<MainComponent*()> screenNow;
    std::function<void()> quitNow;
};
