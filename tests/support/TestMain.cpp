#include "app/KalmeraLookAndFeel.h"
#include "support/TestHelpers.h"
#include "support/XWindows.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    // Tests never touch the real home folder, nor the shared temporary folder.
    const TestHelpers::ProcessFolders folders;
    if (! folders.isReady())
        return 1;

    // The application ignores X errors (a display without a window manager lacks some of the
    // atoms JUCE asks for); so do the tests, which open windows in-process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    XWindows::createWindowManagerAtoms();

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        juce::LookAndFeel::setDefaultLookAndFeel (KalmeraLookAndFeel::getInstance());
        result = RUN_ALL_TESTS();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    return result;
}
