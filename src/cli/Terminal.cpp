/*
 * Reports on the terminal through the standard descriptors 0, 1 and 2: whether a stream is a
 * terminal, and how wide it is.
 */
#include "cli/Terminal.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace
{
int descriptorOf (Terminal::Stream stream)
{
    return stream == Terminal::Stream::input ? 0 : stream == Terminal::Stream::output ? 1 : 2;
}
} // namespace

bool Terminal::isTerminal (Stream stream)
{
#if JUCE_WINDOWS
    return _isatty (descriptorOf (stream)) != 0;
#else
    return isatty (descriptorOf (stream)) != 0;
#endif
}

int Terminal::width()
{
#if ! JUCE_WINDOWS
    winsize size {};
    if (ioctl (descriptorOf (Stream::errors), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    // Windows, a failed query and a zero column count all fall back to 80 columns.
    return 80;
}
