#include "disc/AudioChunks.h"
#include "disc/AudioFileCheck.h"

#include <functional>
#include <optional>

// JUCE's WAV and AIFF readers allocate what a chunk announces, loop over the counts they find and
// take lengths as signed numbers. Every size and count they trust is checked here first.
namespace AudioFileCheck
{
namespace
{
using AudioChunks::Chunk;

// Real files carry a few kilobytes of the metadata chunks the readers parse; far more than that is
// an attack on the reader, not audio.
constexpr juce::int64 maximumParsedMetadata = 4 << 20;

bool isParsedMetadata (const Chunk& chunk, Container container)
{
    static const juce::StringArray wavIds { "fmt ", "bext", "smpl", "inst", "INST", "cue ",
                                            "axml", "iXML", "LIST", "acid", "Trkn" };
    static const juce::StringArray aiffIds { "COMM", "MARK", "COMT", "INST", "basc", "cate" };

    const auto& ids = container == Container::wav ? wavIds : aiffIds;
    return std::any_of (ids.begin(), ids.end(), [&] (const juce::String& id) { return chunk.is (id.toRawUTF8()); });
}

// Reads the fixed-size fields of a chunk body already in memory.
class Body
{
public:
    explicit Body (juce::MemoryBlock block) : data (std::move (block)) {}

    juce::int64 size() const { return (juce::int64) data.getSize(); }
    juce::uint32 littleEndian32 (juce::int64 at) const { return juce::ByteOrder::littleEndianInt (bytes (at)); }
    juce::uint32 bigEndian32 (juce::int64 at) const { return juce::ByteOrder::bigEndianInt (bytes (at)); }
    int bigEndian16 (juce::int64 at) const { return juce::ByteOrder::bigEndianShort (bytes (at)) & 0xffff; }
    int byte (juce::int64 at) const { return *bytes (at); }

    // Whole and well-formed UTF-8 by JUCE's own test, up to the end or a zero byte.
    bool isUtf8() const
    {
        return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data.getData()), (int) data.getSize());
    }

private:
    const juce::uint8* bytes (juce::int64 at) const { return static_cast<const juce::uint8*> (data.getData()) + at; }

    juce::MemoryBlock data;
};

bool isId (juce::uint32 id, const char* name) { return id == (juce::uint32) juce::ByteOrder::littleEndianInt (name); }

// JUCE decodes these texts as UTF-8; for a text that ends inside a character it reads the missing
// bytes from beyond the text.
bool endsInsideACharacter (const Body& body, juce::int64 from, juce::int64 to)
{
    for (auto i = to - 1; i >= from && i >= to - 4; --i)
    {
        const auto byte = body.byte (i);
        if ((byte & 0xc0) != 0x80)
            return to - 1 - i < (byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : byte >= 0xc0 ? 1 : 0);
    }

    return false;
}

// A little-endian count at `countAt` of fixed-size entries that follow a header of `headerSize` bytes.
bool countFits (const Body& body, juce::int64 countAt, juce::int64 headerSize, juce::int64 entrySize)
{
    return body.size() >= headerSize && headerSize + body.littleEndian32 (countAt) * entrySize <= body.size();
}

// The labels, notes and text regions of a LIST adtl chunk: sub-chunks that fill it, each long
// enough for the fields read before its text, and texts that end with a whole character.
bool adtlFits (const Body& body)
{
    for (juce::int64 at = 4; at < body.size();)
    {
        if (at > body.size() - 8)
            return false;

        const auto id = body.littleEndian32 (at);
        const auto length = (juce::int64) body.littleEndian32 (at + 4);
        const auto minimum = isId (id, "ltxt") ? 20 : (isId (id, "labl") || isId (id, "note") ? 4 : 0);
        if (length < minimum || length > body.size() - at - 8
            || (minimum > 0 && endsInsideACharacter (body, at + 8 + minimum, at + 8 + length)))
            return false;

        at += 8 + length + (length & 1);
    }

    return true;
}

bool wavChunkFits (const Chunk& chunk, const Body& body)
{
    if (chunk.is ("fmt "))
        return body.size() >= 16;
    if (chunk.is ("smpl"))
        return countFits (body, 28, 36, 24);
    if (chunk.is ("cue "))
        return countFits (body, 0, 4, 24);
    if (chunk.is ("iXML") || chunk.is ("axml")) // JUCE's XML parser loses its way in anything else
        return body.isUtf8();
    if (chunk.is ("Trkn"))
        return ! endsInsideACharacter (body, 0, body.size());
    if (chunk.is ("LIST"))
        return body.size() >= 4 && (! isId (body.littleEndian32 (0), "adtl") || adtlFits (body));
    return true;
}

// A big-endian count of entries of their own sizes; `entrySize` gives the size of the entry at a
// position, or nothing when it does not fit.
bool countedEntriesFit (const Body& body, const std::function<std::optional<juce::int64> (juce::int64)>& entrySize)
{
    if (body.size() < 2)
        return false;

    juce::int64 at = 2;
    for (auto remaining = body.bigEndian16 (0); remaining > 0; --remaining)
    {
        const auto size = entrySize (at);
        if (! size)
            return false;
        at += *size;
    }

    return true;
}

// Markers: an id, a position and a Pascal string padded to an even length with its count byte.
std::optional<juce::int64> markerSize (const Body& body, juce::int64 at)
{
    if (at > body.size() - 7)
        return {};
    const auto length = body.byte (at + 6);
    const juce::int64 size = 7 + length + ((length & 1) == 0 ? 1 : 0);
    if (size > body.size() - at || endsInsideACharacter (body, at + 7, at + 7 + length))
        return {};
    return size;
}

// Comments: a time stamp, a marker id, a count and a text padded to an even length.
std::optional<juce::int64> commentSize (const Body& body, juce::int64 at)
{
    if (at > body.size() - 8)
        return {};
    const auto length = body.bigEndian16 (at + 6);
    const juce::int64 size = 8 + length + (length & 1);
    if (size > body.size() - at || endsInsideACharacter (body, at + 8, at + size))
        return {};
    return size;
}

bool aiffChunkFits (const Chunk& chunk, const Body& body)
{
    if (chunk.is ("COMM")) // the frame count is unsigned, but the reader takes it as signed
        return body.size() >= 18 && (body.bigEndian32 (2) & 0x80000000u) == 0;
    if (chunk.is ("MARK"))
        return countedEntriesFit (body, [&] (juce::int64 at) { return markerSize (body, at); });
    if (chunk.is ("COMT"))
        return countedEntriesFit (body, [&] (juce::int64 at) { return commentSize (body, at); });
    if (chunk.is ("cate")) // tags are texts that end in a zero byte
        return body.size() == 4 || (body.size() > 4 && body.byte (body.size() - 1) == 0);
    return true;
}

// The sample data may be cut short (that is told apart later); its header and offset must be there.
bool soundDataFits (juce::InputStream& in, const Chunk& chunk, Container container)
{
    if (container == Container::wav)
        return true;

    const auto total = in.getTotalLength();
    return chunk.size >= 8 && chunk.start <= total - 8 && in.setPosition (chunk.start)
           && (juce::int64) (juce::uint32) in.readIntBigEndian() <= chunk.size - 8;
}

class StructureWalk
{
public:
    StructureWalk (juce::InputStream& source, Container kind) : in (source), container (kind) {}

    bool chunkFits (const Chunk& chunk)
    {
        if (chunk.is (container == Container::wav ? "data" : "SSND"))
            return soundDataFits (in, chunk, container);

        if (chunk.size > in.getTotalLength() - chunk.start)
            return false;

        if (! isParsedMetadata (chunk, container))
            return true;

        parsedMetadata += chunk.size;
        if (parsedMetadata > maximumParsedMetadata)
            return false;

        juce::MemoryBlock block;
        if (! in.setPosition (chunk.start)
            || in.readIntoMemoryBlock (block, (ssize_t) chunk.size) != (size_t) chunk.size)
            return false;

        const Body body (std::move (block));
        return container == Container::wav ? wavChunkFits (chunk, body) : aiffChunkFits (chunk, body);
    }

private:
    juce::InputStream& in;
    const Container container;
    juce::int64 parsedMetadata = 0;
};
} // namespace

bool hasSoundStructure (const juce::File& file, Container container)
{
    if (container == Container::flac)
        return true;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return true; // the reader will fail to open it and say so

    const auto layout =
        container == Container::wav ? AudioChunks::readWavContainer (in) : AudioChunks::readAiffContainer (in);
    if (! layout)
        return true; // not this container at all: the reader refuses it

    if (layout->rf64DataSize && *layout->rf64DataSize < 0)
        return false;

    StructureWalk walk (in, container);
    bool fits = true;
    AudioChunks::walk (in, *layout, [&] (const Chunk& chunk) { return fits = walk.chunkFits (chunk); });
    return fits;
}
} // namespace AudioFileCheck
