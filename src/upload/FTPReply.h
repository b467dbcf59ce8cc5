#pragma once

#include <juce_core/juce_core.h>

// A reply of an FTP server: a three-digit code and one line ("226 Transfer complete.") or several,
// from "552-First line" to "552 Last line".
struct FTPReply
{
    int code = 0;
    juce::StringArray lines;

    bool isError() const { return code >= 400; }

    // The reply in one line: its first line, with the code ("552 Transfer aborted. Disk quota
    // exceeded"); empty for no reply.
    juce::String summary() const;

    // The last complete reply among lines a server sent (several replies, one line each).
    static FTPReply lastOf (const juce::StringArray& lines);

    // Whether text that a server sent ends with the last line of a reply.
    static bool endsWithFinalLine (const juce::String& text);
};
