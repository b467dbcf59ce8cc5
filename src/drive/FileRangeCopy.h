#pragma once

#include <juce_core/juce_core.h>

// Copies a range of bytes from one file into another at given offsets. Where the system can copy
// inside the kernel (copy_file_range on Linux), the bytes never pass through the program; otherwise,
// or for what the kernel would not copy, they go through a buffer.
namespace FileRangeCopy
{
// False when not every byte could be copied (a source shorter than asked, a full disk...).
bool copy (const juce::File& source, juce::int64 sourceOffset, const juce::File& target, juce::int64 targetOffset,
           juce::int64 bytes);

// The way through a buffer alone, as on systems without a kernel copy.
bool copyThroughBuffer (const juce::File& source, juce::int64 sourceOffset, const juce::File& target,
                        juce::int64 targetOffset, juce::int64 bytes);
} // namespace FileRangeCopy
