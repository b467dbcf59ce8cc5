// Xlib's headers first: JUCE declares its X11 helpers only where they come before its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/XlibQueue.h"

void queueCloseRequestInXlib (juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window.getPeer()->getNativeHandle();
    event.xclient.message_type = x11.xInternAtom (display, "WM_PROTOCOLS", True);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x11.xInternAtom (display, "WM_DELETE_WINDOW", True);
    x11.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x11.xSync (display, False);
}
