#pragma once

#include "app/DisplayEventPump.h"
#include "app/JuceUserInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
    // Closing asks first when the project has unsaved changes, and while an upload runs whether
    // to stop it.
    void systemRequestedQuit() override;
    // A project file given to a second launch opens in this one.
    void anotherInstanceStarted (const juce::String& commandLine) override;

    MainWindow* getMainWindow() const { return mainWindow.get(); }

private:
    void showSplash();
    void quitOnceIdle();
    static juce::File projectFileIn (const juce::String& commandLine);

    JuceUserInteraction userInteraction;
    std::unique_ptr<DisplayEventPump> displayEvents;
    std::unique_ptr<MainWindow> mainWindow;
};
