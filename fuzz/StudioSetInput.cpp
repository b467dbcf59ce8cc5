#include "StudioSetInput.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <sys/stat.h>

namespace StudioSetInput
{
namespace
{
constexpr size_t longestName = 100;
const juce::String decoyName ("IMAGE.DAT");

constexpr size_t sectorBytes = 2352, imageSectors = 256;

size_t audioImageSize (const juce::MemoryBlock& head)
{
    return std::max (imageSectors * sectorBytes, (head.getSize() + sectorBytes - 1) / sectorBytes * sectorBytes);
}

// The zeros after the first bytes cost nothing to write or keep: the file is sparse.
void writeAudioImage (const juce::File& file, const juce::MemoryBlock& head)
{
    juce::FileOutputStream out (file);
    FuzzSupport::require (out.openedOk() && (head.isEmpty() || out.write (head.getData(), head.getSize()))
                          && out.setPosition ((juce::int64) audioImageSize (head)) && out.truncate().wasOk());
}

void makeEntry (const juce::File& set, char kind, const juce::String& name, const juce::MemoryBlock& head)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsChar ('/') || files.contains (name))
        return;

    const juce::File entry (set.getFullPathName() + "/" + name);
    if (entry.exists() || entry.isSymbolicLink())
        return;

    switch (kind)
    {
        case 'f':
            writeAudioImage (entry, head);
            break;
        case 'i':
        {
            const auto image = FuzzSupport::minimalDataImage();
            entry.replaceWithData (image.getData(), image.getSize());
            break;
        }
        case 'p':
            mkfifo (entry.getFullPathName().toRawUTF8(), 0600);
            break;
        case 'z':
            juce::File ("/dev/zero").createSymbolicLink (entry, false);
            break;
        case 'o':
            set.getSiblingFile (decoyName).createSymbolicLink (entry, false);
            break;
        case 'l':
            set.getChildFile (decoyName).createSymbolicLink (entry, false);
            break;
        case 's':
            entry.createDirectory();
            break;
        default:
            break;
    }
}

void makeEntries (const juce::File& set, const juce::MemoryBlock& list, const juce::MemoryBlock& head)
{
    const auto* begin = static_cast<const char*> (list.getData());
    const auto* end = begin + list.getSize();

    for (const auto* entry = begin; entry < end;)
    {
        const auto* entryEnd = std::find (entry, end, '\0');
        const auto nameLength = (size_t) (entryEnd - entry) - 1;
        if (entryEnd - entry >= 2 && nameLength <= longestName
            && juce::CharPointer_UTF8::isValidString (entry + 1, (int) nameLength))
            makeEntry (set, *entry, juce::String::fromUTF8 (entry + 1, (int) nameLength), head);
        entry = entryEnd + 1;
    }
}
} // namespace

void write (const juce::File& set, const uint8_t* data, size_t size)
{
    FuzzSupport::require (set.deleteRecursively() && set.createDirectory());
    const auto input = FuzzSupport::splitInput (data, size, parts);

    if (input[5].has_value())
        makeEntries (set, *input[5], input[6].value_or (juce::MemoryBlock()));

    for (int i = 0; i < files.size(); ++i)
        if (const auto& part = input[(size_t) i])
            FuzzSupport::require (set.getChildFile (files[i]).replaceWithData (part->getData(), part->getSize()));
}

juce::MemoryBlock audioImage (const juce::MemoryBlock& head)
{
    juce::MemoryBlock image (audioImageSize (head), true);
    image.copyFrom (head.getData(), 0, head.getSize());
    return image;
}

bool writeDecoys (const juce::File& parent)
{
    for (const auto& name : files)
        if (! parent.getChildFile (name).replaceWithText ("A decoy outside the set."))
            return false;
    writeAudioImage (parent.getChildFile (decoyName), {});
    return true;
}
} // namespace StudioSetInput
