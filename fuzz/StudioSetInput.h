#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The input of the studio target and of its seeds: a mastering studio's plain DDP set as parts
// separated by lines holding "#". First the files DDPID, DDPMS, PQDESCR, CDTEXT.BIN and checksum.md5
// (a part the input does not reach: no such file), then the folder's other entries, then the first
// bytes of every audio image. An entry is a letter, a name and a NUL byte:
//   f  an audio image: the first bytes, then zeros to 256 sectors (a sparse file)
//   i  a data image with an ISO 9660 volume descriptor
//   p  a named pipe
//   z  a link to /dev/zero
//   o  a link to a decoy outside the folder
//   l  a link to IMAGE.DAT in the folder
//   s  a subfolder
// Names that a folder cannot hold, or that name one of the five files, make no entry.
namespace StudioSetInput
{
const juce::StringArray files { "DDPID", "DDPMS", "PQDESCR", "CDTEXT.BIN", "checksum.md5" };
constexpr int parts = 7;

// Empties the folder and makes the set of the input in it.
void write (const juce::File& set, const uint8_t* data, size_t size);

// The bytes of an audio image entry that starts with these bytes.
juce::MemoryBlock audioImage (const juce::MemoryBlock& head);

// Decoys beside the set's folder: files with the names of its files and the target of 'o' links.
bool writeDecoys (const juce::File& parent);
} // namespace StudioSetInput
