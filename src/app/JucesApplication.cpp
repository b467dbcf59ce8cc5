#include "app/JucesApplication.h"

#include "app/Branding.h"
#include "app/KalmeraLookAndFeel.h"
#include "app/MainWindow.h"
#include "app/SplashDialog.h"
#include "app/StoredSettings.h"
#include "editor/MainComponent.h"

JucesApplication::JucesApplication() = default;
JucesApplication::~JucesApplication() = default;

const juce::String JucesApplication::getApplicationName() { return Branding::applicationName; }

const juce::String JucesApplication::getApplicationVersion() { return Branding::applicationVersion; }

bool JucesApplication::moreThanOneInstanceAllowed() { return false; }

void JucesApplication::initialise (const juce::String& commandLine)
{
    juce::LookAndFeel::setDefaultLookAndFeel (KalmeraLookAndFeel::getInstance());
    UserInteraction::setCurrent (&userInteraction);
    displayEvents = std::make_unique<DisplayEventPump>();

    showSplash();

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), projectFileIn (commandLine));
    mainWindow->centreWithSize (921, 610);
    mainWindow->setVisible (true);
}

void JucesApplication::showSplash()
{
    SplashDialog splash;
    auto window = std::make_unique<SplashDialogWindow> (getApplicationName(), juce::Colours::white, true);
    window->setUsingNativeTitleBar (true);
    window->centreWithSize (487, 338);
    window->setContentNonOwned (&splash, true);
    window->setVisible (true);
    window->runModalLoop();
}

void JucesApplication::shutdown()
{
    mainWindow.reset();
    displayEvents.reset();
    StoredSettings::deleteInstance();
    UserInteraction::setCurrent (nullptr);
}

void JucesApplication::systemRequestedQuit() { quitWhenIdle.request(); }

MainComponent* JucesApplication::findScreen() const
{
    return mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr;
}

void JucesApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    const auto file = projectFileIn (commandLine);
    if (auto* screen = mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr;
        screen != nullptr && file.existsAsFile())
        screen->getDocument().open (file);
}

juce::File JucesApplication::projectFileIn (const juce::String& commandLine)
{
    for (const auto& argument : juce::StringArray::fromTokens (commandLine, true))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argument.unquoted());
        if (file.hasFileExtension (ProjectFile::fileExtension))
            return file;
    }
    return {};
}
