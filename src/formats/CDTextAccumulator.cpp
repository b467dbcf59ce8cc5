/*
 * Collects CD-Text strings, tracking where the current and previous lines start, so TAB repeats
 * can copy them.
 */
#include "formats/CDTextAccumulator.h"

#include <algorithm>

void CDTextAccumulator::append (wchar_t c)
{
    if (text.size() >= maximumLength)
        return;

    if (c == L'\n')
    {
        previousLineStart = lineStart;
        lineStart = text.size() + 1;
    }

    text.push_back (c);
}

void CDTextAccumulator::repeatPrevious()
{
    if (text.empty() || text.size() >= maximumLength)
        return;

    const auto from = text.back() == L'\n' ? previousLineStart : lineStart;
    // E.g. "AB\nCD" gives from 3 and length 1, appending "C"; after "AB\n", from is 0 and length
    // 2, appending "AB".
    const auto length = std::min (text.size() - 1 - from, maximumLength - text.size());

    // Within one line: the repeated part holds no line break.
    text.append (text.substr (from, length));
}
