#include "upload/DeliverySet.h"

#include "app/UserInteraction.h"
#include "formats/DDPChecksums.h"
#include "formats/DDPReader.h"
#include "formats/DDPRecords.h"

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

std::optional<DeliverySet> DeliverySet::ofStudioImage (const juce::File& folder, const juce::File& scratchFolder)
{
    auto checksumFiles = DDPChecksums::findChecksumFiles (folder);
    if (checksumFiles.isEmpty())
    {
        const auto ours = scratchFolder.getChildFile (DDPRecords::checksumFileName);
        if (! DDPChecksums::writeChecksumFile (folder, ours))
        {
            UserInteraction::current().showError ("The checksum file " + ours.getFullPathName()
                                                  + " could not be written.");
            return std::nullopt;
        }
        checksumFiles.add (ours);
        UserInteraction::current().showMessage (
            MessageIcon::information, "Checksum file added",
            "The DDP image has no checksum file: MD5-Checksum.md5 of this program is delivered with it.", "OK");
    }

    DeliverySet set;
    set.folder = folder;
    for (const auto& file : DDPReader::setFilesOf (folder))
        if (! checksumFiles.contains (file))
            set.files.push_back ({ file, file.getSize(), false });

    // The set looks complete on the server only once its checksums have arrived.
    std::stable_sort (set.files.begin(), set.files.end(),
                      [] (const auto& a, const auto& b) { return a.size > b.size; });
    for (const auto& file : checksumFiles)
        set.files.push_back ({ file, file.getSize(), false });
    return set;
}
