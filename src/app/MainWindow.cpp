#include "app/MainWindow.h"

#include "editor/MainComponent.h"

MainWindow::MainWindow (const juce::String& name, const juce::File& projectToOpen)
    : juce::DocumentWindow (name, juce::Colours::lightgrey, juce::DocumentWindow::allButtons, true)
{
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
    commandManager = std::make_unique<juce::ApplicationCommandManager>();

    setResizable (true, true);
    setResizeLimits (800, 600, 32768, 32768);
    setUsingNativeTitleBar (true);

    auto* mainComponent = new MainComponent (this, projectToOpen);
    auto& commands = mainComponent->getCommands();

    // The screen's commands come first wherever the keyboard focus is.
    commandManager->registerAllCommandsForTarget (&commands);
    commandManager->registerAllCommandsForTarget (juce::JUCEApplication::getInstance());
    commandManager->setFirstCommandTarget (&commands);
    addKeyListener (commandManager->getKeyMappings());

    setContentOwned (mainComponent, false);

    setMenuBar (&commands);
    commands.setApplicationCommandManagerToWatch (commandManager.get());

    mainComponent->setHeader (false);
    setVisible (true);
}

MainWindow::~MainWindow()
{
    setMenuBar (nullptr);
    commandManager->setFirstCommandTarget (nullptr);
    removeKeyListener (commandManager->getKeyMappings());
    clearContentComponent();
    commandManager.reset();
    tooltipWindow.reset();
}

void MainWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

MainComponent* MainWindow::getMainComponent() const { return dynamic_cast<MainComponent*> (getContentComponent()); }
