#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

// Hands the bytes of a file to an upload. A control file that is kept enciphered leaves plain:
// its 8-byte groups count from the start of the file, whatever the position and size of a read,
// so a resumed or oddly sized read deciphers the same bytes as one read of the whole file.
namespace UploadReader
{
// Fills up to `bytes` bytes of buffer from the stream's position and moves the position past them;
// the number placed. With a cipher, whole groups are deciphered with it; a trailing group shorter
// than eight bytes is sent as stored.
size_t read (juce::InputStream& stream, void* buffer, size_t bytes, const juce::BlowFish* decipherWith);
} // namespace UploadReader
