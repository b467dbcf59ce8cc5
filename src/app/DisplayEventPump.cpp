#include "app/DisplayEventPump.h"

#if JUCE_LINUX || JUCE_BSD
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>
#endif

namespace
{
// Long enough to cost nothing, short enough that a stalled window is not noticed.
constexpr int intervalMs = 40;
} // namespace

DisplayEventPump::DisplayEventPump()
{
#if JUCE_LINUX || JUCE_BSD
    startTimer (intervalMs);
#endif
}

DisplayEventPump::~DisplayEventPump() { stopTimer(); }

void DisplayEventPump::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    bool eventsWaiting = false;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        eventsWaiting = x11.xEventsQueued (display, QueuedAfterFlush) > 0;
    }

    if (eventsWaiting)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
#endif
}
