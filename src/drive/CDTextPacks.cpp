#include "drive/CDTextPacks.h"

#include "disc/CDItem.h"

namespace
{
constexpr size_t packBytes = 18;
constexpr size_t headerBytes = 4;
constexpr std::uint8_t firstPackType = 0x80;
constexpr int mostTracks = 99;

TrackTexts textsOf (const IndexItem& item)
{
    return { item.title, item.performer, item.songwriter, item.composer, item.arranger, item.message };
}
} // namespace

std::optional<CDTextReading> decodeCDTextPacks (const juce::MemoryBlock& bytes)
{
    auto* packs = static_cast<const std::uint8_t*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= headerBytes && packs[0] != firstPackType)
    {
        packs += headerBytes;
        size -= headerBytes;
    }
    if (size < packBytes)
        return std::nullopt;

    // The codec fills a disc: one whose tracks 1 to 99 each start with an index-1 row.
    CDItem scratch;
    for (int track = 1; track <= mostTracks; ++track)
    {
        IndexItem row;
        row.trackNumber = track;
        row.indexNumber = 1;
        scratch.items.add (scratch.createItem (row));
    }

    juce::MemoryInputStream stream (packs, size, false);
    if (! scratch.importCDText (stream))
        return std::nullopt;

    CDTextReading reading;
    reading.languageCode = scratch.languageCode;
    if (scratch.genreCode != 0)
        reading.genre = juce::String (scratch.genreCode);
    reading.tracks.push_back (
        { scratch.title, scratch.performer, scratch.songwriter, scratch.composer, scratch.arranger, scratch.message });
    for (const auto* row : scratch.items)
        reading.tracks.push_back (textsOf (*row));
    return reading;
}

std::optional<CDTextReading> readCDTextPackFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return std::nullopt;
    return decodeCDTextPacks (bytes);
}
