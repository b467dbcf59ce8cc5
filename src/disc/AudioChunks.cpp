/*
 * Reads the chunk layout of WAVE and AIFF files the way JUCE's readers do. The read*Container
 * functions check the file header and return where chunks start and end, plus the ds64 data size
 * for RF64. walk steps through the chunk headers under that layout and hands each one to a
 * visitor. The find functions stop it at the first data or SSND chunk.
 */
#include "disc/AudioChunks.h"

#include <limits>

namespace AudioChunks
{
namespace
{
// Packs four characters little-endian, so an id read with readInt compares equal for the same
// characters.
juce::uint32 idOf (const char* name) { return (juce::uint32) juce::ByteOrder::littleEndianInt (name); }

juce::uint32 readSize (juce::InputStream& in, bool bigEndian)
{
    return (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
}

// RF64 keeps its sizes in a ds64 chunk that must come first; JUCE refuses the file without one.
std::optional<Container> readRf64Sizes (juce::InputStream& in)
{
    if ((juce::uint32) in.readInt() != idOf ("ds64"))
        return {};

    // Read as unsigned so the size cannot come out negative; a body under 28 bytes is refused.
    const auto ds64Size = (juce::int64) (juce::uint32) in.readInt();
    if (ds64Size < 28)
        return {};

    const auto riffSize = in.readInt64();
    Container container;
    // Chunks follow the 12-byte RF64 header and the ds64 chunk, padded to even: a 28-byte body
    // puts the first chunk at 20 + 28 = 48, and a 29-byte one at 50.
    container.firstChunk = 20 + ds64Size + (ds64Size & 1);
    // The 8 covers the id and size fields. A negative or near-maximum size lets the walk run to
    // the file's end instead of overflowing.
    container.end = riffSize >= 0 && riffSize < std::numeric_limits<juce::int64>::max() - 8
                        ? 8 + riffSize
                        : std::numeric_limits<juce::int64>::max();
    container.rf64DataSize = in.readInt64();
    return container;
}
} // namespace

bool Chunk::is (const char* name) const { return id == idOf (name); }

std::optional<Container> readWavContainer (juce::InputStream& in)
{
    if (! in.setPosition (0))
        return {};

    const auto riff = (juce::uint32) in.readInt();
    const auto riffSize = (juce::int64) (juce::uint32) in.readInt();
    if ((juce::uint32) in.readInt() != idOf ("WAVE"))
        return {};

    if (riff == idOf ("RF64"))
        return readRf64Sizes (in);

    if (riff != idOf ("RIFF"))
        return {};

    Container container;
    container.firstChunk = 12;
    container.end = 8 + riffSize;
    return container;
}

std::optional<Container> readAiffContainer (juce::InputStream& in)
{
    if (! in.setPosition (0) || (juce::uint32) in.readInt() != idOf ("FORM"))
        return {};

    const auto formSize = in.readIntBigEndian(); // JUCE takes it as signed
    const auto kind = (juce::uint32) in.readInt();
    if (kind != idOf ("AIFF") && kind != idOf ("AIFC"))
        return {};

    Container container;
    container.bigEndian = true;
    container.firstChunk = 12;
    container.end = 8 + (juce::int64) formSize;
    return container;
}

void walk (juce::InputStream& in, const Container& container, const std::function<bool (const Chunk&)>& visit)
{
    const auto total = in.getTotalLength();

    // Requiring position <= total - 8 keeps a whole header readable, which also cuts a container
    // end that lies past the file.
    for (auto position = container.firstChunk; position < container.end && position <= total - 8;)
    {
        if (! in.setPosition (position))
            return;

        Chunk chunk;
        chunk.id = (juce::uint32) in.readInt();
        chunk.size = readSize (in, container.bigEndian);
        chunk.start = position + 8;

        if (container.rf64DataSize.value_or (0) > 0 && chunk.is ("data"))
            chunk.size = *container.rf64DataSize; // JUCE's rule: a size of 0 or less leaves the chunk's own

        if (! visit (chunk) || chunk.size > total - chunk.start) // nothing follows a chunk that runs out
            return;

        position = chunk.end() + (chunk.size & 1); // bodies are padded to even sizes
    }
}

std::optional<Chunk> findWavDataChunk (juce::InputStream& in)
{
    const auto container = readWavContainer (in);
    if (! container)
        return {};

    std::optional<Chunk> data;
    walk (in, *container,
          [&] (const Chunk& chunk)
          {
              if (chunk.is ("data"))
                  data = chunk;
              // Returning false once a data chunk is seen stops the walk at the first one.
              return ! data;
          });
    return data;
}

std::optional<juce::int64> findAiffSoundData (juce::InputStream& in)
{
    const auto container = readAiffContainer (in);
    if (! container)
        return {};

    std::optional<juce::int64> data;
    walk (in, *container,
          [&] (const Chunk& chunk)
          {
              if (chunk.is ("SSND") && in.setPosition (chunk.start))
                  data = chunk.start + 8 + (juce::uint32) in.readIntBigEndian();
              return ! data;
          });
    return data;
}
} // namespace AudioChunks
