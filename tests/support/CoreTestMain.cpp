#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The tests of the headless core: a message manager on this thread (jobs report their ends through
// it), no display, and a home and temporary folder of their own.
int main (int argc, char** argv)
{
    const TestHelpers::ProcessFolders folders;
    if (! folders.isReady())
        return 1;

    ::testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI messageManager;
    return RUN_ALL_TESTS();
}
