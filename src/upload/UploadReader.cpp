#include "upload/UploadReader.h"

#include "formats/DDPCipher.h"

namespace UploadReader
{
namespace
{
size_t readPlain (juce::InputStream& stream, void* buffer, size_t bytes)
{
    const auto got = stream.read (buffer, (size_t) juce::jmin (bytes, (size_t) std::numeric_limits<int>::max()));
    return got > 0 ? (size_t) got : 0;
}
} // namespace

size_t read (juce::InputStream& stream, void* buffer, size_t bytes, const juce::BlowFish* decipherWith)
{
    if (decipherWith == nullptr)
        return readPlain (stream, buffer, bytes);

    // Read from the start of the group that holds the position to the end of the group that holds
    // the last byte wanted, so that every group is deciphered whole.
    const auto position = stream.getPosition();
    const auto total = stream.getTotalLength();
    const auto end = juce::jmin (total, position + (juce::int64) bytes);
    if (end <= position)
        return 0;

    const auto groupStart = position - position % 8;
    const auto groupEnd = juce::jmin (total, (end + 7) / 8 * 8);

    juce::MemoryBlock block ((size_t) (groupEnd - groupStart));
    if (! stream.setPosition (groupStart))
        return 0;

    const auto got = (juce::int64) readPlain (stream, block.getData(), block.getSize());
    if (got < end - groupStart)
        return 0;

    // Whole groups only: a shorter one at the end of the file stays as stored.
    DDPCipher::decipher (block.getData(), (size_t) got, *decipherWith);

    const auto count = (size_t) (end - position);
    std::memcpy (buffer, static_cast<const char*> (block.getData()) + (position - groupStart), count);
    stream.setPosition (end);
    return count;
}
} // namespace UploadReader
