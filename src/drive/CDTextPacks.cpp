#include "drive/CDTextPacks.h"

#include "drive/CueImageFiles.h"

#include "disc/CDItem.h"
#include "formats/CDTextCodec.h"

namespace
{
constexpr size_t packBytes = 18;
constexpr size_t headerBytes = 4;
constexpr std::uint8_t firstPackType = 0x80;
constexpr int mostTracks = 99;

} // namespace

std::unique_ptr<ICDText> decodeCDTextPacks (const juce::MemoryBlock& bytes)
{
    auto* packs = static_cast<const std::uint8_t*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= headerBytes && packs[0] != firstPackType)
    {
        packs += headerBytes;
        size -= headerBytes;
    }
    if (size < packBytes)
        return nullptr;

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
        return nullptr;

    auto text = std::make_unique<ICDText>();
    text->setLanguageCode (scratch.languageCode);
    setTrackTexts (*text, 0, scratch);
    if (scratch.identification.isNotEmpty())
        text->setItem (CDText::PackType::identification, 0, scratch.identification);
    if (scratch.genreCode != 0)
        text->setItem (CDText::PackType::genre, 0, juce::String (scratch.genreCode));
    for (const auto* row : scratch.items)
        setTrackTexts (*text, row->trackNumber, *row);
    return text;
}

std::unique_ptr<ICDText> readCDTextPackFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (CueImageFiles::readWhole (file, largestPackFileBytes, bytes) != CueImageFiles::Read::done)
        return nullptr;
    return decodeCDTextPacks (bytes);
}
