#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The files of a disc image come from whoever made the image: its sheet names them, and only
// regular files inside the sheet's folder are ever opened, never a device, a pipe or a file that a
// name or a link leads to elsewhere.
namespace CueImageFiles
{
// The file a sheet names, resolved against the sheet's folder; nothing when the name leads out of
// it: an absolute name, a ".." that climbs above the folder, or a link to a place outside.
std::optional<juce::File> resolve (const juce::File& folder, const juce::String& name);

// True for a regular file (after links); false for folders, devices, pipes and missing files.
bool isRegularFile (const juce::File& file);

enum class Read
{
    done,
    unreadable, // missing, or a read failed
    notRegular,
    tooLarge
};

// Reads the whole of a small file, never more than `largest` bytes of it.
Read readWhole (const juce::File& file, juce::int64 largest, juce::MemoryBlock& bytes);
} // namespace CueImageFiles
