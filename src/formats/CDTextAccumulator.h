#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The strings of one reading pass of the CD-Text reader, each ended by a line break. Its length is
// bounded: a hostile file of chained TAB repeats would otherwise double it with every byte.
class CDTextAccumulator
{
public:
    void append (wchar_t c);
    void endString() { append (L'\n'); }

    // The TAB rule: the text without its last character, from its last line break on, is appended;
    // right after a terminator that repeats the previous string.
    void repeatPrevious();

    juce::String toString() const { return juce::String (text.c_str()); }

    // Far beyond the text a block of 256 packs can carry, even with every track repeating a long one.
    static constexpr std::size_t maximumLength = 1 << 20;

private:
    std::wstring text;
    std::size_t lineStart = 0, previousLineStart = 0;
};
