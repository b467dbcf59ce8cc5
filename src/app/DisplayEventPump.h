#pragma once

#include <juce_events/juce_events.h>

// Keeps the window system's events flowing while the program waits for them. On X11 the message
// loop sleeps until the display's socket has something to read, but Xlib may already have read
// events into its own queue while it waited for a reply (JUCE syncs when it raises a window), and
// requests may still sit in Xlib's buffer: a window then stays unshown, unpainted or deaf to keys
// until some later event arrives, which on a busy machine may be never. A short timer on the
// message thread flushes the requests and hands any waiting events to JUCE's handler.
// Elsewhere it does nothing.
class DisplayEventPump : private juce::Timer
{
public:
    DisplayEventPump();
    ~DisplayEventPump() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DisplayEventPump)
};
