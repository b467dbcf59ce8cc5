#pragma once

#include "app/DisplayEventPump.h"
#include "app/JuceUserInteraction.h"
#include "app/QuitWhenIdle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainComponent;
class MainWindow;

class JucesApplication : public juce::JUCEApplication
{
public:
    JucesApplication();
    ~JucesApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    // Closing asks first when the project has unsaved changes, and while a burn, a copy or an
    // upload runs whether to stop it (QuitWhenIdle).
    void systemRequestedQuit() override;
    // A project file given to a second launch opens in this one.
    void anotherInstanceStarted (const juce::String& commandLine) override;

    MainWindow* getMainWindow() const { return mainWindow.get(); }

private:
    void showSplash();
    static juce::File projectFileIn (const juce::String& commandLine);

    JuceUserInteraction userInteraction;
    std::unique_ptr<DisplayEventPump> displayEvents;
    std::unique_ptr<MainWindow> mainWindow;
    QuitWhenIdle quitWhenIdle { [this] { return findScreen(); }, [] { quit(); } };

    MainComponent* findScreen() const;
};
