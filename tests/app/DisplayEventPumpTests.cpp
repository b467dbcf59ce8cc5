#include "app/DisplayEventPump.h"

#include "support/TestHelpers.h"
#include "support/XWindows.h"
#include "support/XlibQueue.h"

#include <gtest/gtest.h>

namespace
{
// A window that notes the close request a window manager sends it.
struct CloseTaker : juce::Component
{
    void userTriedToCloseWindow() override { closeRequested = true; }
    bool closeRequested = false;
};

// Without the pump the request would wait until the display next sends something.
TEST (DisplayEventPump, HandsOnEventsThatWaitInXlibsQueue)
{
    if (! XWindows::displayAvailable())
        GTEST_SKIP() << "needs an X display";

    DisplayEventPump pump;
    CloseTaker window;
    window.setSize (120, 80);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    TestHelpers::pumpMessages (200);
    ASSERT_NE (window.getPeer(), nullptr);

    queueCloseRequestInXlib (window);
    EXPECT_TRUE (TestHelpers::pumpUntil ([&] { return window.closeRequested; }, 2000));
}
} // namespace
