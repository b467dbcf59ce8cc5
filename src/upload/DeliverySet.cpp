#include "upload/DeliverySet.h"

#include <algorithm>

namespace
{
// A line of an MD5 file: 32 hexadecimal digits, a space, then " name" or "*name".
std::optional<juce::String> fileNameOfLine (const juce::String& line)
{
    if (line.length() < 35 || ! line.substring (0, 32).containsOnly ("0123456789abcdefABCDEF") || line[32] != ' '
        || (line[33] != ' ' && line[33] != '*'))
        return std::nullopt;
    return line.substring (34);
}

// Only plain names of files beside the checksum file: no folders, nothing outside it.
bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\") && ! name.containsChar (0);
}
} // namespace

juce::int64 DeliverySet::totalBytes() const
{
    juce::int64 total = 0;
    for (const auto& entry : files)
        total += entry.size;
    return total;
}

std::optional<DeliverySet> DeliverySet::fromChecksumFile (const juce::File& folder,
                                                          const juce::String& checksumFileName,
                                                          const juce::StringArray& encipheredNames,
                                                          juce::String& problem)
{
    const auto checksumFile = folder.getChildFile (checksumFileName);
    if (! checksumFile.existsAsFile())
    {
        problem = "The master in " + folder.getFullPathName() + " has no " + checksumFileName + ".";
        return std::nullopt;
    }

    DeliverySet set;
    set.folder = folder;
    juce::StringArray seen;

    juce::StringArray lines;
    lines.addLines (checksumFile.loadFileAsString());
    for (const auto& text : lines)
    {
        const auto line = text.trimEnd();
        if (line.isEmpty())
            continue;

        const auto name = fileNameOfLine (line);
        if (! name.has_value() || ! isPlainFileName (*name) || seen.contains (*name) || *name == checksumFileName)
        {
            problem = checksumFileName + " holds a line that names no file of the master: \"" + line + "\".";
            return std::nullopt;
        }

        const auto file = folder.getChildFile (*name);
        if (! file.existsAsFile())
        {
            problem = "The master lacks " + *name + ", which " + checksumFileName + " lists.";
            return std::nullopt;
        }

        seen.add (*name);
        set.files.push_back ({ file, file.getSize(), encipheredNames.contains (*name) });
    }

    if (set.files.empty())
    {
        problem = checksumFileName + " lists no files.";
        return std::nullopt;
    }

    std::stable_sort (set.files.begin(), set.files.end(),
                      [] (const Entry& a, const Entry& b) { return a.size > b.size; });
    set.files.push_back ({ checksumFile, checksumFile.getSize(), false });
    return set;
}
