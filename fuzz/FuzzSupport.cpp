#include "FuzzSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace FuzzSupport
{
namespace
{
using SilentUser = SilentUserInteraction;

// A fresh folder inside TMPDIR, removed when the run ends.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* base = std::getenv ("TMPDIR");
        const auto pattern = juce::String (base != nullptr && *base != 0 ? base : "/tmp") + "/tavlo-fuzz-XXXXXX";
        std::string path = pattern.toStdString();
        if (mkdtemp (path.data()) == nullptr)
            std::abort();

        folder = juce::File (path);
        setenv ("HOME", path.c_str(), 1);
        setenv ("TMPDIR", path.c_str(), 1);
        UserInteraction::setCurrent (&user);
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;

private:
    SilentUser user;
};
} // namespace

const juce::File& scratchFolder()
{
    static const ScratchFolder scratch;
    return scratch.folder;
}

bool writeInput (const juce::File& file, const uint8_t* data, size_t size) { return file.replaceWithData (data, size); }

std::vector<std::optional<juce::MemoryBlock>> splitInput (const uint8_t* data, size_t size, int parts)
{
    const auto* end = data + size;
    const auto* marker = reinterpret_cast<const uint8_t*> (partSeparator);
    const auto markerLength = std::strlen (partSeparator);

    std::vector<std::optional<juce::MemoryBlock>> result ((size_t) parts);
    const auto* begin = data;
    for (auto& part : result)
    {
        const auto* next = std::search (begin, end, marker, marker + markerLength);
        part = juce::MemoryBlock (begin, (size_t) (next - begin));
        if (next == end)
            break;
        begin = next + markerLength;
    }
    return result;
}

juce::MemoryBlock minimalDataImage()
{
    juce::MemoryBlock data ((size_t) 32768 + 2048, true);
    std::memcpy (static_cast<char*> (data.getData()) + 32768, "\001CD001\001", 7);
    return data;
}

void require (bool rule)
{
    if (! rule)
        std::abort();
}
} // namespace FuzzSupport
