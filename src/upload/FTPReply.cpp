#include "upload/FTPReply.h"

namespace
{
bool startsWithCode (const juce::String& line)
{
    return line.length() >= 3 && line.substring (0, 3).containsOnly ("0123456789");
}

// "226 Done" or "226": the line that ends a reply.
bool isFinalLine (const juce::String& line) { return startsWithCode (line) && (line.length() == 3 || line[3] == ' '); }
} // namespace

juce::String FTPReply::summary() const
{
    if (lines.isEmpty())
        return {};
    const auto& first = lines[0];
    return (juce::String (code) + " " + first.substring (4).trim()).trim();
}

FTPReply FTPReply::lastOf (const juce::StringArray& received)
{
    int last = received.size();
    while (--last >= 0 && ! isFinalLine (received[last]))
    {
    }
    if (last < 0)
        return {};

    FTPReply reply;
    reply.code = received[last].substring (0, 3).getIntValue();

    // The reply starts at its first "552-" line after the reply before it.
    const auto opening = juce::String (reply.code) + "-";
    auto first = last;
    for (int i = last; --i >= 0 && ! isFinalLine (received[i]);)
        if (received[i].startsWith (opening))
            first = i;

    for (int i = first; i <= last; ++i)
        reply.lines.add (received[i]);
    return reply;
}

bool FTPReply::endsWithFinalLine (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text.trimEnd());
    return text.endsWith ("\n") && ! lines.isEmpty() && isFinalLine (lines[lines.size() - 1]);
}
