#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Sends the window on the desktop a close request on the program's own display connection and
// syncs, as JUCE does when it raises a window: Xlib reads the request into its queue and the
// connection has nothing left to read, so a loop that waits on the connection does not see it.
void queueCloseRequestInXlib (juce::Component& window);
