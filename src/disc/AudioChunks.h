#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// The chunks of RIFF/RF64 WAVE and AIFF/AIFC files, walked the way JUCE's readers walk them, so
// that what the program checks is what those readers will see.
namespace AudioChunks
{
struct Chunk
{
    juce::uint32 id = 0; // the four characters, first one in the lowest byte
    juce::int64 start = 0, size = 0; // of the body, after the 8-byte header

    juce::int64 end() const { return start + size; }
    bool is (const char* name) const;
};

struct Container
{
    bool bigEndian = false; // AIFF sizes are big-endian, RIFF sizes little-endian
    juce::int64 firstChunk = 0, end = 0; // chunks are walked while they start before `end`
    std::optional<juce::int64> rf64DataSize; // the data size from an RF64 file's ds64 chunk
};

// The layout of a RIFF or RF64 WAVE file; nothing for anything else.
std::optional<Container> readWavContainer (juce::InputStream& in);

// The layout of an AIFF or AIFC file; nothing for anything else.
std::optional<Container> readAiffContainer (juce::InputStream& in);

// Visits every chunk of the container in file order until `visit` returns false. The walk ends
// where fewer than 8 bytes are left for a header.
void walk (juce::InputStream& in, const Container& container, const std::function<bool (const Chunk&)>& visit);

// The "data" chunk of a RIFF or RF64 WAVE file. An RF64 file's data size comes from its ds64 chunk.
std::optional<Chunk> findWavDataChunk (juce::InputStream& in);

// Where the sample frames of an AIFF/AIFC file start: after the SSND chunk's offset and block size.
std::optional<juce::int64> findAiffSoundData (juce::InputStream& in);
} // namespace AudioChunks
