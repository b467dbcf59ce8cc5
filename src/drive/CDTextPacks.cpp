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
    putDiscTexts (*text, scratch);
    return text;
}

void putDiscTexts (ICDText& text, const CDItem& disc)
{
    for (int block = 0; block < disc.getCDTextBlockCount(); ++block)
    {
        const auto texts = disc.getCDTextBlock (block);
        text.setLanguageCode (texts.languageCode, block);
        text.setCharacterCode (texts.characterCode, block);
        text.setGenreText (texts.genreText, block);
        setTrackTexts (text, 0, texts.texts, block);
        if (texts.identification.isNotEmpty())
            text.setItem (CDText::PackType::identification, 0, texts.identification, block);
        text.setItem (CDText::PackType::genre, 0, juce::String (texts.genreCode), block);

        for (const auto* row : disc.items)
            if (row->indexNumber == 1)
                setTrackTexts (text, row->trackNumber, CDItem::getTrackTexts (*row, block), block);
    }
}

void takeDiscTexts (CDItem& disc, const ICDText& text, const std::function<juce::String (const juce::String&)>& clean)
{
    using namespace CDText::PackType;
    const auto textsOf = [&] (int track, int block)
    {
        CDTextStrings texts;
        texts.title = clean (text.getItem (title, track, block));
        texts.performer = clean (text.getItem (performer, track, block));
        texts.songwriter = clean (text.getItem (songwriter, track, block));
        texts.composer = clean (text.getItem (composer, track, block));
        texts.arranger = clean (text.getItem (arranger, track, block));
        texts.message = clean (text.getItem (message, track, block));
        return texts;
    };

    disc.otherCDTextBlocks.resize ((size_t) text.getBlockCount() - 1);
    for (auto* row : disc.items)
        row->otherBlockTexts.clear();

    for (int block = 0; block < text.getBlockCount(); ++block)
    {
        CDTextBlock texts;
        texts.texts = textsOf (0, block);
        texts.identification = clean (text.getItem (identification, 0, block));
        texts.genreCode = text.getItem (genre, 0, block).getIntValue();
        texts.genreText = clean (text.getGenreText (block));
        texts.languageCode = text.getLanguageCode (block);
        texts.characterCode = text.getCharacterCode (block);
        disc.setCDTextBlock (block, texts);

        for (auto* row : disc.items)
            if (row->indexNumber == 1)
                CDItem::setTrackTexts (*row, block, textsOf (row->trackNumber, block));
    }
}

std::unique_ptr<ICDText> readCDTextPackFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (CueImageFiles::readWhole (file, largestPackFileBytes, bytes) != CueImageFiles::Read::done)
        return nullptr;
    return decodeCDTextPacks (bytes);
}
