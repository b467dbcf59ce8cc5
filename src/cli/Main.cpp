#include "app/StoredSettings.h"
#include "cli/CommandLine.h"
#include "cli/Interrupt.h"

#include <juce_events/juce_events.h>

// The command line: the message manager only (jobs report their ends through it), no display.
// The settings are read, never written: the command line runs beside the window.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI messageManager;
    StoredSettings::setReadOnly (true);
    Interrupt::install();

    const auto exitCode = CommandLine::run (argc, argv);
    StoredSettings::deleteInstance();
    return exitCode;
}
